// A peer's change to one stored case: form, picture zoom, markers, title,
// status, content, a link's flags, attributes, named values and the
// automatic status. The case is the one that holds the event's key.
#include <cstring>

#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/map_markers.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_links.h"
#include "board/cases/content_order.h"
#include "board/cases/received_case.h"
#include "board/cases/received_content.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "board/cases/value_sync.h"
#include "board/panels/board_manager.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/timeline_panel.h"
#include "collab/apply_calls.h"
#include "collab/apply_steps.h"
#include "collab/peer_value_sync.h"
#include "platform/coding.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"

namespace {

// Saves a changed case (mode 0) under the store lock; a failure joins the
// failed saves, as a local change's would.
void Save(const NodeRef& ref) { SaveChangedRecordLocked(ref); }

// The shown card of the case, when it shows this very record.
CCaseView* ShownCardHolding(const NodeRef& ref, const CaseRecord* record) {
  CCaseView* card = ShownCardOf(ref);
  return card && card->record == record ? card : nullptr;
}

// A shown card draws its current page again, as it does after the same
// change made here; otherwise it would keep showing the old values until
// something else redraws it.
void RenderShownPage(const NodeRef& ref, const CaseRecord* record) {
  if (CCaseView* card = ShownCardHolding(ref, record)) card->RenderPage(0);
}

ApplyResult Done(StoredChangeResult result) {
  return result == kStoredChangeOk ? kApplyDone : kApplyDropped;
}

// After a marker of the case at `ref` went (the one g_markerPick holds):
// the links of the board's cases anchored at it go too.
void RemovePickedMarkerLinks(const NodeRef& ref) {
  if (ShownCardOf(ref))
    RemoveMarkerLinksOnShownBoard(g_markerPick);
  else
    RemoveMarkerLinksOnBoard(ref);
}

// At a full list the marker takes the last one's place when it orders
// before it, so that copies adding at once keep the same markers.
// A peer that sends no id (and so no order) appends "map_<count here>".
ApplyResult AddMarker(const ChangeEvent& event, const NodeRef& ref) {
  const uint64_t id = ChangeEventMarkerId(event);
  if (MakeRoomForMarker(id, event.x, event.y, ref) == kMarkerOk) RemovePickedMarkerLinks(ref);
  return Done(AddMapMarker(event.x, event.y, ref, id, id != 0 ? event.value : -1));
}

// A marker with an id is the very one the peer deleted; an older peer's
// names it by its point.
ApplyResult DeleteMarker(const ChangeEvent& event, const NodeRef& ref) {
  if (const uint64_t id = ChangeEventMarkerId(event)) {
    if (DeleteMapMarkerById(id, ref) == kMarkerOk) RemovePickedMarkerLinks(ref);
    return kApplyDone;
  }
  if (ShownCardOf(ref)) {
    if (DeleteShownMapMarker(event.x, event.y, ref) == kMarkerOk)
      RemoveMarkerLinksOnShownBoard(g_markerPick);
  } else if (DeleteMapMarkerAt(event.x, event.y, ref) == kMarkerOk) {
    RemoveMarkerLinksOnBoard(ref);
  }
  return kApplyDone;
}

ApplyResult Rename(const ChangeEvent& event, const NodeRef& ref) {
  if (!FieldEnds(event.name, sizeof event.name)) return kApplyDropped;
  RenameCase(event.name, ref);
  RefreshAssessments(ref);
  return kApplyDone;
}

ApplyResult Status(const ChangeEvent& event, const NodeRef& ref) {
  if (SetCaseStatus(event.value & 0xFF, ref, ChangeEventStatusDate(event)) != kStoredChangeOk)
    return kApplyDropped;
  const ObjectKey key = GetCaseRecord(ref)->ownKey;
  RefreshProblemsForCase(key);
  RefreshSelectedProblemForCase(key);
  DrawBoardManagerStatusBar(ref.frame, ref.board);
  RefreshAssessments(ref);
  return kApplyDone;
}

// The link a flag change names: by its key copy and anchor, which stay
// with it when links before it come or go on either copy; an older peer's
// change names it by its index. -1: no such link (any more).
int32_t FlaggedLink(const ChangeEvent& event, const CaseRecord& record) {
  ObjectKey key{};
  uint16_t x = 0, y = 0;
  if (!ChangeEventFlaggedLink(event, &key, &x, &y)) {
    const int32_t link = event.value;
    return link >= 0 && static_cast<uint32_t>(link) < CapAt<uint32_t>(record.linkCount, kLinkSlots) ? link : -1;
  }
  const int32_t code = FindAnchoredLink(&record, key, x, y);
  return code < 0 ? -1 : code - kLinkCode;
}

// Of two copies changing one link's flags at once both keep the same
// change: the later stamp, between equal stamps the greater entry
// (FieldChangeOrdersAfter). The entry keeps the stamp of its last change.
ApplyResult LinkFlags(const ChangeEvent& event, const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  const uint64_t stamp = ChangeEventFieldStamp(event);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const int32_t link = FlaggedLink(event, *record);
    if (link < 0) return kApplyDropped;
    auto* entry = reinterpret_cast<uint8_t*>(&record->links.attributes[link]);
    const int order = std::memcmp(event.name, entry, kLinkFlagStampAt);
    if (!FieldChangeOrdersAfter(stamp, order, coding::GetU64(entry + kLinkFlagStampAt))) return kApplyDropped;
    std::memcpy(entry, event.name, sizeof(LinkAttributes));
    if (stamp != 0) coding::PutU64(entry + kLinkFlagStampAt, stamp);
  }
  RenderShownPage(ref, record);
  RefreshAssessments(ref);
  BuildTimelineLinkCurves();
  Save(ref);
  return kApplyDone;
}

ApplyResult Attributes(const ChangeEvent& event, const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    // Node type, importance, difficulty, cognition and the eight bytes after.
    std::memcpy(reinterpret_cast<uint8_t*>(record) + offsetof(CaseRecord, nodeType), event.name,
                offsetof(CaseRecord, nodeHeaderA) - offsetof(CaseRecord, nodeType));
  }
  RenderShownPage(ref, record);
  RefreshAssessments(ref);
  Save(ref);
  return kApplyDone;
}

// A value's 16-byte name from the event's text at 12, cut on a character
// boundary so that it always ends inside its field.
void CopyValueName(char (&field)[16], const ChangeEvent& event) {
  const size_t length = strnlen(event.text, kChangeValueNameSize);
  GbkCopyToField(field, sizeof field, std::string_view(event.text, length));
}

// The value a peer's change is about: by its id when the change carries
// one (-1 when no value here has it: deleted here), else by the index.
int32_t ValueOfChange(const ChangeEvent& event, const CaseRecord& record) {
  if (const uint64_t id = ChangeEventValueId(event)) return FindValueById(record, id);
  const int32_t v = event.value;
  return v >= 0 && v < CapAt<int32_t>(record.valueCount, kNamedValues) ? v : -1;
}

// An edit sets a value's number and its name with its stacked entry; each
// part lands only when it orders after that part's last change here, so
// that of two edits made at once on two copies both keep the same, and a
// value sync crossing an edit (which copies names and entries alone) ends
// alike on every copy. A sync's edit sets the name and entry alone: the
// number it carries is the sender's, for a peer that lands it.
ApplyResult EditValue(const ChangeEvent& event, const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  const auto* payload = reinterpret_cast<const uint8_t*>(event.name);
  char name[16] = {};
  CopyValueName(name, event);
  const int32_t value = coding::GetI32(payload + kChangeNamedValueAt);
  OverlayValue entry{};
  std::memcpy(&entry, payload + kChangeStackedEntryAt, kChangeStackedEntrySize);
  const uint64_t stamp = ChangeEventFieldStamp(event);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const int32_t v = ValueOfChange(event, *record);
    if (v < 0) return kApplyDropped;
    const bool number =
        !ChangeEventValueNameOnly(event) &&
        FieldChangeOrdersAfter(stamp, CompareValueNumber(*record, v, value), record->valueOrder[v].changed);
    const bool named = LandValueName(*record, v, name, entry, stamp);
    if (!number && !named) return kApplyDropped;
    if (number) {
      record->values[v] = value;
      if (stamp != 0) record->valueOrder[v].changed = stamp;
    }
    SaveChangedRecordWithLockHeld(ref);
  }
  RenderShownPage(ref, record);
  RefreshAssessments(ref);
  return kApplyDone;
}

// A value with an id goes where the ids' order puts it, the same place on
// every copy; at a full list it takes the place of the last value when it
// orders before it, so that copies adding at once keep the same values.
// One without an id (a peer that sends none) is appended, as before, and
// a full list takes none.
ApplyResult AddValue(const ChangeEvent& event, const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  const uint16_t n = record->valueCount;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    if (const uint64_t id = ChangeEventValueId(event)) {
      char name[16] = {};
      CopyValueName(name, event);
      if (!InsertNamedValue(*record, name, id)) return kApplyDone;  // orders after a full list
    } else if (n >= kNamedValues) {
      return kApplyDone;  // full: nothing changes
    } else {
      CopyValueName(record->valueNames[n], event);
      record->values[n] = 0;
      record->overlayValues[n].amount = 0;
      record->valueOrder[n] = NamedValueOrder{};
      record->valueNameStamps[n] = 0;
      record->valueCount = static_cast<uint16_t>(n + 1);
    }
  }
  RefreshValuePages();
  RefreshAssessments(ref);
  Save(ref);
  return kApplyDone;
}

ApplyResult DeleteValue(const ChangeEvent& event, const NodeRef& ref) {
  if (IsValueSyncCarrier(event)) return ApplySyncCarrier(event);
  CaseRecord* record = GetCaseRecord(ref);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const int32_t v = ValueOfChange(event, *record);
    if (v < 0) return kApplyDone;  // no such value (or deleted here too): nothing changes
    RemoveNamedValue(*record, v);
  }
  RefreshValuePages();
  RefreshAssessments(ref);
  Save(ref);
  return kApplyDone;
}

ApplyResult AutoStatus(const ChangeEvent& event, const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    record->autoStatusTarget = event.x;
    record->autoStatusDate = event.y;
  }
  Save(ref);
  return kApplyDone;
}

// The sign of the value a change of a whole field carries against the
// field here, for two changes stamped alike.
int CompareFieldValue(const ChangeEvent& event, const CaseRecord& record, int32_t field) {
  const auto sign = [](auto a, auto b) { return a < b ? -1 : a > b ? 1 : 0; };
  switch (field) {
    case kStampedStatus: {
      if (int c = sign(event.value & 0xFF, static_cast<int32_t>(record.status))) return c;
      const int32_t date = ChangeEventStatusDate(event);
      return date == 0 ? 0 : sign(date, record.statusChangeDate);
    }
    case kStampedTitle: return std::strncmp(event.name, record.title, sizeof event.name);
    case kStampedAttributes:
      return std::memcmp(event.name, reinterpret_cast<const uint8_t*>(&record) + offsetof(CaseRecord, nodeType),
                         offsetof(CaseRecord, nodeHeaderA) - offsetof(CaseRecord, nodeType));
    case kStampedAutoStatus: {
      if (int c = sign(event.x, record.autoStatusTarget)) return c;
      return sign(event.y, record.autoStatusDate);
    }
    case kStampedZoom: {
      const int32_t zoom = ChangeEventImageZoom(event);
      return sign(zoom, record.pictureZoom == 0 ? 100 : static_cast<int32_t>(record.pictureZoom));
    }
    case kStampedForm: {
      const int32_t form = event.code == TO_NOTE    ? FORM_NOTE
                           : event.code == TO_TITLE ? FORM_TITLE
                           : event.code == TO_PHOTO ? FORM_PHOTO
                                                    : FORM_MAP;
      const bool picture = form == FORM_PHOTO || form == FORM_MAP;
      const int32_t own = record.form & 3;
      const bool ownPicture = own == FORM_PHOTO || own == FORM_MAP;
      if (int c = sign(form, own)) return c;
      return sign(picture ? event.value : 0, ownPicture ? static_cast<int32_t>(record.pictureSlot) : 0);
    }
    default: return 1;
  }
}

// A change of a whole field lands only when it orders after the field's
// last change here (content_order.h): of two made at once on two copies,
// both keep the same. The field takes the change's stamp as it lands; a
// change the case refuses leaves the stamp as it was.
ApplyResult ApplyFieldChange(const ChangeEvent& event, const NodeRef& ref, int32_t field,
                             ApplyResult (*apply)(const ChangeEvent&, const NodeRef&)) {
  CaseRecord* record = GetCaseRecord(ref);
  const uint64_t stamp = ChangeEventFieldStamp(event);
  uint64_t before = 0;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    before = record->fieldStamps[field];
    if (!FieldChangeOrdersAfter(stamp, CompareFieldValue(event, *record, field), before))
      return kApplyDropped;
    if (stamp != 0) record->fieldStamps[field] = stamp;
  }
  const ApplyResult result = apply(event, ref);
  if (result != kApplyDone) {
    CriticalSectionGuard guard(g_caseStoreLock);
    record->fieldStamps[field] = before;
  }
  return result;
}

// A step with the zoom it led to sets that zoom, whichever picture the
// case shows: the zoom lands by its own order alone, so that a picture
// change crossing it leaves every copy with the same zoom. An older peer's
// step goes by its direction.
ApplyResult ImageZoom(const ChangeEvent& event, const NodeRef& ref) {
  const int32_t zoom = ChangeEventImageZoom(event);
  if (zoom == 0) return Done(StepCaseImageZoom(event.value, ref));
  return Done(SetCaseImageZoom(zoom, ref));
}

ApplyResult ApplyWholeField(const ChangeEvent& event, const NodeRef& ref) {
  switch (event.code) {
    case TO_NOTE: return Done(SetCaseNoteForm(ref));
    case TO_TITLE: return Done(SetCaseTitleForm(ref));
    case TO_PHOTO: return Done(SetCasePhotoForm(event.value, ref));
    case TO_MAP: return Done(SetCaseMapForm(event.value, ref));
    case RENAME_CASE: return Rename(event, ref);
    case CASE_STATUS: return Status(event, ref);
    case CASE_ATTRIBUTES: return Attributes(event, ref);
    case AUTO_STATUS: return AutoStatus(event, ref);
    case ZOOM_IMAGE: return ImageZoom(event, ref);
    default: return kApplyDropped;
  }
}

// A picture change from a copy that stamps its changes is two changes: the
// form and picture, in the form's order, and the zoom it set along with it
// (carried, 0 none), in the zoom's order, whether or not the form landed.
// The reset to 100 that showing a new picture makes here is taken back, as
// only what the change carries may change the zoom: otherwise a zoom step
// crossing picture changes ends differently on the copies. An older peer's
// change resets the zoom as before.
ApplyResult PictureChange(const ChangeEvent& event, const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  int32_t zoomBefore = 0;
  uint64_t zoomStampBefore = 0;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    zoomBefore = record->pictureZoom;
    zoomStampBefore = record->fieldStamps[kStampedZoom];
  }
  const ApplyResult form = ApplyFieldChange(event, ref, kStampedForm, ApplyWholeField);
  const uint64_t stamp = ChangeEventFieldStamp(event);
  if (stamp == 0) return form;
  const int32_t carried = ChangeEventImageZoom(event);
  const auto zoomOf = [](int32_t z) { return z == 0 ? 100 : z; };
  const int order = (carried > zoomOf(zoomBefore)) - (carried < zoomOf(zoomBefore));
  const bool zoomLands = IsPictureZoom(carried) && FieldChangeOrdersAfter(stamp, order, zoomStampBefore);
  int32_t zoom = zoomLands ? carried : zoomBefore;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    record->fieldStamps[kStampedZoom] = zoomLands ? stamp : zoomStampBefore;
    // The picture is shown at the zoom the record holds now; another zoom
    // is set, and the picture shown again, below.
    if (zoomOf(zoom) == zoomOf(record->pictureZoom)) {
      record->pictureZoom = static_cast<uint8_t>(zoom);
      zoom = 0;
    }
  }
  if (zoom != 0) SetCaseImageZoom(zoom, ref);
  if (form != kApplyDone && !zoomLands) return form;
  Save(ref);
  return kApplyDone;
}

}  // namespace

ApplyResult ApplyCaseChange(const IncomingChange& change, const NodeRef& ref) {
  const ChangeEvent& event = change.event;
  if (event.code == TO_PHOTO || event.code == TO_MAP) return PictureChange(event, ref);
  if (const int32_t field = StampedFieldOfCode(event.code); field >= 0)
    return ApplyFieldChange(event, ref, field, ApplyWholeField);
  switch (event.code) {
    case ADD_MARKER: return AddMarker(event, ref);
    case DELETE_MARKER: return DeleteMarker(event, ref);
    case LINK_FLAGS: return LinkFlags(event, ref);
    case EDIT_VALUE: return EditValue(event, ref);
    case ADD_VALUE: return AddValue(event, ref);
    case DELETE_VALUE: return DeleteValue(event, ref);
    default: return kApplyDropped;
  }
}

ApplyResult ApplyCaseContent(const IncomingChange& change, const NodeRef& ref) {
  if (change.data.size() != static_cast<size_t>(kChangeCaseDataSize)) return kApplyDropped;
  const auto* received = reinterpret_cast<const CaseRecord*>(change.data.data());
  const CaseRecord* record = GetCaseRecord(ref);
  // The content keeps naming the same case: another key would make this
  // case's saves land in another case's files.
  if (!ReceivedCaseIsSound(*received) || received->ownKey.kind != record->ownKey.kind ||
      !SameCaseKey(received->ownKey, record->ownKey))
    return kApplyDropped;
  const auto* receivedBody = reinterpret_cast<const CaseBody*>(change.data.data() + kCaseRecordSize);
  // What a version says of itself beyond the listed fields is read only
  // from a copy of this program.
  const bool ordered = ChangeEventOrdered(change.event);
  const ReceivedContent content{*received, *receivedBody, ordered, ordered && ContentEventRecordOnly(change.event),
                                ordered ? ContentEventAncestry(change.event) : ContentAncestry{}, change.from};
  switch (LandReceivedContent(ref, content)) {
    case ContentLanding::kLanded: return kApplyDone;
    case ContentLanding::kMerging: return kApplyWaiting;
    case ContentLanding::kDeciding:
    case ContentLanding::kKeptBack:
    case ContentLanding::kGone: break;
  }
  return kApplyDropped;
}
