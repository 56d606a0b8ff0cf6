// The change events the card and board views queue for the peers. Each
// function builds nothing while no peer is connected; a case event carries
// the case's own key and its real frame.
#pragma once

#include <cstdint>

#include <memory>

#include "collab/change_event.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

class CCaseView;

// An event about a field of the case that a change sets as a whole (a code
// StampedFieldOfCode names): the field's stamp moves on in the record first
// (content_order.h), whether or not a peer is connected, and the event,
// when one is built, carries it. Called as the change is made and before
// the record is saved, so that the files hold the stamp. A status change
// carries the record's status date too: set it first.
std::unique_ptr<ChangeEvent> NewFieldChangeEvent(ChangeEventCode code, const NodeRef& where,
                                                 CaseRecord& record);

// Form and picture changes of a card: TO_NOTE, TO_TITLE ("转 case"),
// TO_PHOTO, TO_MAP ("转图片", value = image slot), ZOOM_IMAGE ("缩放",
// value = direction, with the zoom it led to and the picture slot).
enum class CardFormEvent : uint8_t { kToNote, kToTitle, kToPhoto, kToMap, kZoomImage };
void QueueCardFormEvent(CardFormEvent kind, const CCaseView& view, int32_t value);

// After a picture change (TO_PHOTO, TO_MAP) took its stamp: a change that
// left the zoom without a stamp (a new picture starts at 100 with its zoom
// stamp cleared) is a change of the zoom too, stamped as the picture
// change, and the event (when there is one) carries that zoom, so that
// every copy orders it against a zoom step made at once as it orders two
// steps.
void StampPictureZoom(CaseRecord& record, ChangeEvent* event);

// LINK_FLAGS for link `line` of the record: value = line, its 16-byte
// flag entry at the start of name, the link's key copy and anchor after it
// (by which a peer finds the link whatever its index there) and the flag
// change's stamp.
void FillLinkFlagsEvent(ChangeEvent& event, const CaseRecord& record, int32_t line, uint64_t stamp);

// NEW_BOARD ("新建BOX"): where = what CreateBoard returned, key = the board
// key as CreateBoard completed it, value = the slot argument, name = name.
void QueueNewBoardEvent(const char* name, const NodeRef& made, const ObjectKey& key, int32_t slot);
