// The list elements (named values, map markers, links) that users of this
// copy made during this run, by id. A full list (30 values, 50 markers, 70
// links) keeps the elements that order first on every copy, so when two
// copies add at once the later one goes on the copy that made it; the user
// who made it is then told, naming the card and the element.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "storage/case_record.h"

// An element with this id was made here (a local add, or a value a sync
// here added). 0 is no id and is not kept.
void NoteMadeHere(uint64_t id);
bool MadeHere(uint64_t id);

enum class ListElement { kValue, kMarker, kLink };

// The element `id` of `record`'s full list goes to make room for a peer's:
// when it was made here, a notice (on the main thread) tells the user which
// card lost which element (`name`: the value's or marker's name, or the
// linked case's title). Any thread.
void TellIfMadeHereLeaves(uint64_t id, const CaseRecord& record, ListElement kind, std::string_view name);

// The ids noted, taken out (none is left) or put back (none when null):
// what one copy made, part of the workspace's session
// (workspace_session.h), which holds one made empty.
struct ElementsMadeHere;
std::shared_ptr<ElementsMadeHere> NewElementsMadeHere();
std::shared_ptr<ElementsMadeHere> TakeElementsMadeHere();
void PutElementsMadeHere(std::shared_ptr<ElementsMadeHere> made);
