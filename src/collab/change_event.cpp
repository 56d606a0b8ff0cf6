/*
 * Classifies change codes, matches event keys against case keys, and reads and writes the optional
 * fields a change event carries in its move bytes and name bytes. Each optional-field reader
 * returns its value only when the event bears the ordered mark. Otherwise it returns zero or
 * false, so an unmarked event reads as carrying none of them. The setters write unconditionally,
 * so a sender must also mark the event ordered for the values to be read back. MOVE_CASE events
 * never count as ordered, because their move record fills those bytes.
 */
#include "collab/change_event.h"

#include <algorithm>
#include <cstring>

#include "platform/coding.h"

// Codes outside the first-to-last range, and the one unused code inside it, are dropped by the
// applier before anything is checked.
bool IsApplicableChangeCode(uint32_t code) {
  return code >= kFirstChangeCode && code <= kLastChangeCode && code != kUnusedChangeCode;
}

// Besides made and deleted cases, this relies on the case codes lying in two contiguous runs of
// the code numbering, from TO_NOTE to CASE_CONTENT and from LINK_FLAGS to AUTO_STATUS.
bool IsCaseChangeCode(uint32_t code) {
  switch (code) {
    case NEW_CASE:
    case DELETE_CASE:
      return true;
    default:
      return (code >= TO_NOTE && code <= CASE_CONTENT) ||
             (code >= LINK_FLAGS && code <= AUTO_STATUS);
  }
}

void SetChangeEventFieldStamp(ChangeEvent& event, uint64_t stamp) {
  coding::PutU64(event.move + kChangeFieldStampAt, stamp);
}

uint64_t ChangeEventFieldStamp(const ChangeEvent& event) {
  return ChangeEventOrdered(event) ? coding::GetU64(event.move + kChangeFieldStampAt) : 0;
}

uint64_t ChangeEventMarkerId(const ChangeEvent& event) {
  return ChangeEventOrdered(event) ? coding::GetU64(event.move + kChangeMarkerIdAt) : 0;
}

int32_t ChangeEventImageZoom(const ChangeEvent& event) {
  return ChangeEventOrdered(event) ? coding::GetI32(event.move + kChangeImageZoomAt) : 0;
}

// The key and its two anchor halves come from the name bytes at fixed offsets. On an unordered
// event, key, x and y are left as the caller passed them. The result is true only when the copied
// key has some nonzero byte.
bool ChangeEventFlaggedLink(const ChangeEvent& event, ObjectKey* key, uint16_t* x, uint16_t* y) {
  if (!ChangeEventOrdered(event)) return false;
  const auto* payload = reinterpret_cast<const uint8_t*>(event.name);
  std::memcpy(key, payload + kChangeLinkKeyAt, sizeof *key);
  *x = coding::GetU16(payload + kChangeLinkAnchorAt);
  *y = coding::GetU16(payload + kChangeLinkAnchorAt + 2);
  const auto* bytes = reinterpret_cast<const uint8_t*>(key);
  return std::any_of(bytes, bytes + sizeof *key, [](uint8_t b) { return b != 0; });
}

void SetChangeEventValueId(ChangeEvent& event, uint64_t id) { coding::PutU64(event.move + kChangeValueIdAt, id); }

uint64_t ChangeEventValueId(const ChangeEvent& event) {
  return ChangeEventOrdered(event) ? coding::GetU64(event.move + kChangeValueIdAt) : 0;
}

void SetChangeEventValueNameOnly(ChangeEvent& event) { coding::PutU32(event.move + kChangeValueNameOnlyAt, 1); }

bool ChangeEventValueNameOnly(const ChangeEvent& event) {
  return ChangeEventOrdered(event) && coding::GetU32(event.move + kChangeValueNameOnlyAt) != 0;
}

void SetChangeEventStatusDate(ChangeEvent& event, int32_t date) {
  coding::PutI32(event.move + kChangeStatusDateAt, date);
}

int32_t ChangeEventStatusDate(const ChangeEvent& event) {
  return ChangeEventOrdered(event) ? coding::GetI32(event.move + kChangeStatusDateAt) : 0;
}

void MarkChangeEventOrdered(ChangeEvent& event) {
  if (event.code == MOVE_CASE) return;  // its move record fills the bytes
  coding::PutU64(event.move + kChangeOrderedMarkAt, kChangeOrderedMark);
}

// The MOVE_CASE check comes first so that a move record whose bytes happen to equal the mark is
// still read as unordered.
bool ChangeEventOrdered(const ChangeEvent& event) {
  return event.code != MOVE_CASE && coding::GetU64(event.move + kChangeOrderedMarkAt) == kChangeOrderedMark;
}

// The four form conversions share one stamped field. A result of -1 means the code stamps no
// field.
int32_t StampedFieldOfCode(uint32_t code) {
  switch (code) {
    case CASE_STATUS: return kStampedStatus;
    case RENAME_CASE: return kStampedTitle;
    case CASE_ATTRIBUTES: return kStampedAttributes;
    case AUTO_STATUS: return kStampedAutoStatus;
    case TO_NOTE:
    case TO_TITLE:
    case TO_PHOTO:
    case TO_MAP: return kStampedForm;
    case ZOOM_IMAGE: return kStampedZoom;
    default: return -1;
  }
}

bool CarriesCaseData(uint32_t code) { return code == NEW_CASE || code == CASE_CONTENT; }

const char* const kLinkToProblemText = "case to problem";

// Codes without a label here get an empty string.
const char* ChangeEventText(uint32_t code) {
  switch (code) {
    case NEW_CASE: return "新建 case";
    case DELETE_CASE: return "删除 case";
    case NEW_BOARD: return "新建BOX";
    case DELETE_BOARD: return "删除白板";
    case RENAME_BOARD: return "改名白板";
    case ADD_LINK: return "case to case";
    case SEND_IMAGE: return "发送 JPG";
    case TO_NOTE:
    case TO_TITLE: return "转 case";
    case TO_PHOTO:
    case TO_MAP: return "转图片";
    case ZOOM_IMAGE: return "缩放";
    case ADD_MARKER: return "添加位标";
    case DELETE_MARKER: return "删除位标";
    case RENAME_CASE: return "改名 case";
    case CASE_STATUS: return "改变 case 状态";
    case CASE_CONTENT: return "更新 case 内容";
    case LINK_FLAGS: return "改变 case 关联属性";
    case CASE_ATTRIBUTES: return "改变 case 属性";
    case AUTO_STATUS: return "改变 case 自动状态";
    default: return "";  // problems, sentries, zoom, values, syncs, moves
  }
}

// Only the serial and the time part of the two keys are compared, so any other bytes in the keys
// may differ.
bool EventKeyMatches(const ChangeEvent& event, const ObjectKey& own) {
  return event.key.serial == own.serial && ObjectTimeKey(event.key) == ObjectTimeKey(own);
}

// An all-zero key counts as not given.
bool EventKeyGiven(const ChangeEvent& event) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&event.key);
  return std::any_of(bytes, bytes + sizeof event.key, [](uint8_t b) { return b != 0; });
}

bool CaseKeyMayBeOmitted(uint32_t code) {
  switch (code) {
    case RENAME_CASE:
    case CASE_STATUS:
    case LINK_FLAGS:
    case CASE_ATTRIBUTES:
    case EDIT_VALUE:
    case ADD_VALUE:
    case DELETE_VALUE:
    case SYNC_LINKED_VALUES:
    case SYNC_BOARD_VALUES:
    case AUTO_STATUS: return true;
    default: return false;
  }
}

// Keys are listed for every code that cannot omit one. An omittable code lists its key only when
// the event is ordered. For example, an unordered RENAME_CASE is unlisted, so FindEventCase takes
// the case at the event's slot.
bool EventKeyListed(const ChangeEvent& event) {
  return !CaseKeyMayBeOmitted(event.code) || ChangeEventOrdered(event);
}
