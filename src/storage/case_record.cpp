/*
 * Turns stored codes into GBK captions, fills new case records, makes records read from files or
 * peers usable, and applies the automatic status. InitCaseRecord zeroes a record and hands it to
 * FillZeroedCaseRecord. ApplyAutoStatus takes today's date and passes it to ApplyAutoStatusOn,
 * which changes the status and writes the record back to its ".case" file.
 */
#include "storage/case_record.h"

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/gbk.h"
#include "storage/store_file.h"

const char* CaseStatusCaption(int status) {
  static const char* const kCaptions[] = {"搁置", "良好", "严重", "警告"};
  // The range check comes before the lookup, so a code such as 4 or -1 gives "" and never reads
  // past the table.
  return status >= 0 && status < 4 ? kCaptions[status] : "";
}

const char* NodeTypeCaption(int nodeType) {
  switch (nodeType) {
    case NODE_NONE: return "无";
    case NODE_OBJECT: return "物";
    case NODE_PERSON: return "人";
    case NODE_EVENT: return "事件";
    case NODE_TASK: return "任务";
    default: return "";
  }
}

const char* ImportanceCaption(int importance) {
  static const char* const kCaptions[] = {"普通", "注意", "关注", "重要", "要命"};
  return importance >= 0 && importance < 5 ? kCaptions[importance] : "";
}

const char* DifficultyCaption(int difficulty) {
  static const char* const kCaptions[] = {"简单", "困难", "无法完成"};
  return difficulty >= 0 && difficulty < 3 ? kCaptions[difficulty] : "";
}

const char* CognitionCaption(int cognition) {
  static const char* const kCaptions[] = {"未知", "了解", "存疑"};
  return cognition >= 0 && cognition < 3 ? kCaptions[cognition] : "";
}

const char* ClosenessCaption(int closeness) {
  return closeness == 0 ? "松散关系" : closeness == 1 ? "紧密关系" : "";
}

CaseResult InitCaseRecord(CaseRecord* record, const char* title, const ObjectKey* key) {
  if (!record || !title || !key) return kCaseBadRef;
  // Zeroing all 65,536 bytes first matters: FillZeroedCaseRecord writes only the non-zero fields,
  // so on a reused record the old data would survive.
  std::memset(record, 0, sizeof *record);
  return FillZeroedCaseRecord(record, title, key);
}

CaseResult FillZeroedCaseRecord(CaseRecord* record, const char* title, const ObjectKey* key) {
  if (!record || !title || !key) return kCaseBadRef;
  record->recordSize = kCaseRecordSize;
  record->formatByte = 1;
  record->nodeHeaderA = -1;
  record->nodeHeaderB = -1;
  record->ownKey = *key;
  record->modifiedStamp = *key;
  GbkCopyToField(record->title, sizeof record->title, title);
  return kCaseOk;
}

namespace {
// The size comes from the array type, so the last byte of each fixed field becomes NUL even when
// the source filled the field completely.
template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}
}  // namespace

void SanitiseCaseRecord(CaseRecord* record) {
  if (!record) return;
  // The counts are cut before any loop uses them as bounds, so later walks over values, markers
  // and links stay inside their arrays.
  record->valueCount = CapAt<uint16_t>(record->valueCount, kNamedValues);
  record->markerCount = CapAt<uint16_t>(record->markerCount, kMapMarkers);
  record->linkCount = CapAt<uint32_t>(record->linkCount, kLinkSlots);
  Terminate(record->title);
  for (auto& name : record->valueNames) Terminate(name);
  for (auto& marker : record->markers) Terminate(marker.name);
  // Every content slot is terminated, free or not, since no count limits the contents.
  for (auto& slot : record->contents) {
    Terminate(slot.title);
    Terminate(slot.target);
  }
  record->bodyLinkWord = 0;
}

void SanitiseCaseBody(CaseBody* body) {
  if (body) body->text[kCaseBodySize - 1] = '\0';
}

int32_t TodayAsNumber() {
  struct tm now = LocalTimeNow();
  // Year * 10000 + month * 100 + day makes the numbers compare in calendar order, which the < and
  // >= tests of ApplyAutoStatusOn rely on.
  return (now.tm_year + 1900) * 10000 + (now.tm_mon + 1) * 100 + now.tm_mday;
}

CaseResult ApplyAutoStatusOn(CaseRecord* record, int32_t today) {
  if (!record) return kCaseOk;
  // A date equal to today is not yet due.
  if (record->autoStatusDate == 0 || record->autoStatusDate >= today) return kCaseOk;
  if (record->statusChangeDate >= today) return kCaseOk;
  if (record->autoStatusTarget == record->status) return kCaseOk;
  // Targets are 0..3; a stray value from a file still lands inside the
  // status set rather than in a byte no caption table covers.
  int32_t status = record->autoStatusTarget % 4;
  if (status < 0) status += 4;
  // The status stays changed in memory even when the write below fails.
  record->status = static_cast<uint8_t>(status);
  std::string path;
  if (ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, 0) != kPathBuilt ||
      !ReplaceFileWith(path, record, sizeof *record))
    return kCaseRecordNotWritten;
  return kCaseOk;
}

CaseResult ApplyAutoStatus(CaseRecord* record) {
  return ApplyAutoStatusOn(record, TodayAsNumber());
}
