// The link drag: a case (from a card, a panel row, a search hit ...) or a
// problem element or sentry is dragged and dropped on another object. A case
// dropped on a case links the two both ways or unlinks them; a case and an
// element or sentry toggle the case in that element's node list or that
// sentry's watch list; a case dropped on a floating problem label opens the
// problem picker. Every drop that changed something is sent to the peers,
// who replay it with CompleteLinkOperation.
//
// Main (UI) thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/node_ref.h"
#include "storage/object_key.h"

struct InputState;

// Where a drag started (g_linkDragKind and the record's kind).
enum LinkDragKind : int32_t {
  kDragFromNothing = -1,
  kDragFromCard = 1,
  kDragFromBoardManager = 2,
  kDragFromSearch = 4,
  kDragFromTimeline = 5,
  kDragFromElement = 6,       // a problem element is dragged, not a case
  kDragFromSentry = 8,        // a sentry is dragged, not a case
  kDragFromWatchedRow = 9,
  kDragFromAssessment = 10,
};

// The drag record; it travels whole in ADD_LINK events (offset 240).
#pragma pack(push, 1)
struct LinkDragRecord {
  int32_t mode;             // 0: 1 while a drag is active, -1 idle
  int32_t caseFromTarget;   // 4: 1 when the case side was taken from the drop target
  int32_t kind;             // 8: LinkDragKind
  ObjectKey caseKey;        // 12: the dragged case
  NodeRef caseRef;          // 28
  uint64_t linkId;          // 44: the new link's id (LinkAnchor::linkId) in both cases; 0 none
  uint8_t anchoredAtMarker; // 52: 1 when the new link took a map marker here; 0 plain (or an older peer)
  uint8_t unused53[11];
  int32_t sourceRow;        // 64: row of the drag source (search hit, timeline entry)
  ObjectKey targetKey;      // 68: the target case
  NodeRef target;           // 84: a case; {0, problem, element, extra}; {0, list, sentry, -1}; {0, problem, -1, -1}
  uint8_t unused100[24];
  int32_t startX, startY;   // 124: start of the drag line on the screen
  int32_t dropX, dropY;     // 132: drop point relative to the source card (-1 none)
  int32_t anchorX, anchorY; // 140: drop point relative to the target card (-1 none)
  uint8_t unused148[8];
};
#pragma pack(pop)
static_assert(offsetof(LinkDragRecord, caseFromTarget) == 4);
static_assert(offsetof(LinkDragRecord, kind) == 8);
static_assert(offsetof(LinkDragRecord, caseKey) == 12);
static_assert(offsetof(LinkDragRecord, caseRef) == 28);
static_assert(offsetof(LinkDragRecord, linkId) == 44);
static_assert(offsetof(LinkDragRecord, anchoredAtMarker) == 52);
static_assert(offsetof(LinkDragRecord, sourceRow) == 64);
static_assert(offsetof(LinkDragRecord, targetKey) == 68);
static_assert(offsetof(LinkDragRecord, target) == 84);
static_assert(offsetof(LinkDragRecord, startX) == 124);
static_assert(offsetof(LinkDragRecord, dropX) == 132);
static_assert(offsetof(LinkDragRecord, anchorX) == 140);
static_assert(sizeof(LinkDragRecord) == 156);

extern LinkDragRecord g_linkDrag;
extern int32_t g_linkDragKind;        // LinkDragKind; -1 no drag
extern int32_t g_problemPickerOpen;   // 1 while the picker waits for a row, else -1

// The two titles and tags of a drop and the point of the button release.
// The main view holds the label of its drags (the mouse dispatcher sets
// the release point before the drop).
struct LinkLabel {
  int32_t reverseTag = 0;
  int32_t forwardTag = 0;
  char sourceTitle[64] = {};
  char targetTitle[64] = {};
  int32_t releaseX = 0;
  int32_t releaseY = 0;
};


// The drop hint under the mouse (ClassifyLinkDrop).
enum LinkDropHint : int32_t {
  kDropNone = -1,     // no valid target
  kDropSelf = 0,      // the target is the dragged case itself
  kDropLinked = 1,    // linked already: the drop unlinks
  kDropLinkable = 2,
};

enum LinkDropResult : int32_t { kLinkDropOk = 0, kLinkDropSameCase = -1 };

// What a link drop needs of the assessment windows, built above this
// floor. Unset: no such target.
struct LinkDropTargets {
  // An assessment window's hovered node row (region CASE_ASSESSMENT or
  // PROBLEM_ASSESSMENT) when it is a case; false when there is none.
  bool (*assessmentCase)(int32_t region, NodeRef* out) = nullptr;
  // The assessment windows that hold either case recompute.
  void (*refreshAssessments)(const NodeRef& a, const NodeRef& b) = nullptr;
};
extern LinkDropTargets g_linkDropTargets;

// Each call of LinkDropTargets by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(LinkDropTargets) == 2 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const LinkDropTargets& t, Visit&& visit) {
  visit("assessmentCase", t.assessmentCase != nullptr);
  visit("refreshAssessments", t.refreshAssessments != nullptr);
}

// Starts a drag of `kind` from the case at `source` (or, for kinds 6 and
// 8, from the element or sentry `source` names, which becomes the target
// field) with its line starting at (x, y).
void BeginLinkDrag(int32_t kind, const NodeRef& source, int32_t x, int32_t y);
bool LinkDragRunning();
void CancelLinkDrag();

LinkDropHint ClassifyLinkDrop(const InputState& input);
void DropLinkDrag(InputState& input, LinkLabel& label);
LinkDropResult LinkBothWays(LinkLabel& label, const LinkDragRecord& drag);
LinkDropResult ApplyLinkDrop(const LinkDragRecord& drag, int32_t reverseTag, int32_t forwardTag);
// A peer's ADD_LINK record, applied here. A new link reaching a case that
// holds 70 links lands only when it orders before that case's last link,
// which then goes both ways: copies adding at once keep the same links.
// A new link the peer anchored at a map marker lands only while that
// marker is here: a delete of it crossing the link leaves no link on any
// copy, rather than a plain one on some.
LinkDropResult CompleteLinkOperation(const LinkDragRecord& received);

// ADD_LINK with "case to case" or "case to problem" and the record, while
// peers are connected.
void QueueLinkDragEvent(const LinkDragRecord& drag, bool toProblem);
// The shown board's top card collects its problem references again when it
// shows the record's case.
void RecollectTopCardFor(const LinkDragRecord& drag);
