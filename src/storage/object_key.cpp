#include "storage/object_key.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "storage/folder_listing.h"
#include "storage/store_file.h"
#include "storage/timeline.h"

std::string g_workspaceRoot;

namespace {

constexpr const char* kFrameFolder = "0\\frame\\";
constexpr const char* kTimelineFolder = "0\\timeline\\";
constexpr const char* kProblemFolder = "0\\problem\\";
constexpr const char* kCaseFolder = "1\\case\\";
constexpr const char* kImageFolder = "1\\img\\";

uint32_t WithoutDeletedFlag(uint32_t kind) { return kind & 0x7FFFu; }

bool IsBoardKind(uint32_t kind) { return kind == 0x7FF1 || kind == 0xFFF1; }
bool IsProblemKind(uint32_t kind) { return kind == 0x7FF3 || kind == 0xFFF3; }

// The base folder of a case or image key's date folders; null for any other
// kind, which has no such folders.
const char* DatedFolderOf(uint32_t kind) {
  if (IsCaseKind(kind)) return kCaseFolder;
  if (IsImageKind(kind)) return kImageFolder;
  if (IsBoardKind(kind) || IsProblemKind(kind)) return kFrameFolder;
  return nullptr;
}

void MakeDirsFor(uint32_t kind, const ObjectKey& key) {
  if (kind == kKindFrameHeader) {
    MakeDirs(g_workspaceRoot + kFrameFolder);
    return;
  }
  if (kind == kKindTimelineMonth) {
    MakeDirs(FormatText("%s%s%04u\\", g_workspaceRoot.c_str(), kTimelineFolder, key.year));
    return;
  }
  // Problems get date folders under the frame folder although their files
  // lie directly in the problem folder; that is where the system puts them.
  const char* base = DatedFolderOf(kind);
  if (!base) return;
  std::string folder = FormatText("%s%s%04u\\%02u\\%02u\\", g_workspaceRoot.c_str(), base,
                                  key.year, key.month, key.day);
  // Nearly always there already: one look instead of a try at every level.
  if (!IsDirectory(folder)) MakeDirs(folder);
}

std::string CasePath(const ObjectKey& key, const char* suffix, const char* extension) {
  return FormatText("%s%s%04u\\%02u\\%02u\\%02u_%02u_%02u_%08X%s%s", g_workspaceRoot.c_str(),
                    kCaseFolder, key.year, key.month, key.day, key.hour, key.minute, key.second,
                    key.serial, suffix, extension);
}

std::string ImagePath(const ObjectKey& key) {
  return FormatText("%s%s%04u\\%02u\\%02u\\%02u_%02u_%02u_%08X.jpg", g_workspaceRoot.c_str(),
                    kImageFolder, key.year, key.month, key.day, key.hour, key.minute, key.second,
                    key.serial);
}

// The body suffix goes only to a live case kind: a deleted (bit 15) case
// kind names its head file whatever the flag.
const char* BodySuffix(uint32_t kind, int body) {
  return (body == 1 && kind >= 101 && kind <= 110) ? "_BODY" : "";
}

}  // namespace

bool IsCaseKind(uint32_t kind) {
  if (kind > 0xFFFF) return false;
  uint32_t k = WithoutDeletedFlag(kind);
  return k >= 101 && k <= 110 && k != 109;
}

bool IsImageKind(uint32_t kind) { return kind == 109 || kind == 0x806D; }

void MakeObjectKey(uint16_t kind, ObjectKey* key) {
  struct tm now = LocalTimeNow();
  key->kind = kind;
  key->anchorKind = 0;
  key->second = static_cast<uint8_t>(now.tm_sec);
  key->serial = 0;
  key->year = static_cast<uint16_t>(now.tm_year + 1900);
  key->month = static_cast<uint8_t>(now.tm_mon + 1);
  key->day = static_cast<uint8_t>(now.tm_mday);
  key->hour = static_cast<uint8_t>(now.tm_hour);
  key->minute = static_cast<uint8_t>(now.tm_min);
}

void MakeModifiedStamp(const ObjectKey& own, ObjectKey* stamp) {
  MakeObjectKey(own.kind, stamp);
  stamp->serial = own.serial;
}

int64_t ObjectTimeKey(const ObjectKey& key) {
  return static_cast<int64_t>(key.year) * 10000000000LL + static_cast<int64_t>(key.month) * 100000000LL +
         static_cast<int64_t>(key.day) * 1000000LL + static_cast<int64_t>(key.hour) * 10000LL +
         static_cast<int64_t>(key.minute) * 100LL + key.second;
}

bool SameObjectKey(const ObjectKey& a, const ObjectKey& b) {
  return a.serial == b.serial && a.second == b.second && a.minute == b.minute &&
         a.hour == b.hour && a.day == b.day && a.month == b.month && a.year == b.year;
}

void MakeObjectDirs(const ObjectKey& key) { MakeDirsFor(key.kind, key); }

PathResult ObjectKeyToFilePath(uint32_t kind, std::string* out, const ObjectKey* key, int body) {
  if (!out) return kPathNoBuffer;
  if (!key) return kPathNoKey;
  const ObjectKey& k = *key;
  const char* root = g_workspaceRoot.c_str();
  if (kind == kKindFrameHeader) {
    *out = FormatText("%s%s%04u_%02u_%02u_%02u%02u%02u_%08X", root, kFrameFolder, k.year, k.month,
                      k.day, k.hour, k.minute, k.second, k.serial);
  } else if (IsCaseKind(kind)) {
    *out = CasePath(k, BodySuffix(kind, body), ".case");
  } else if (IsImageKind(kind)) {
    *out = ImagePath(k);
  } else if (kind == kKindTimelineMonth) {
    *out = FormatText("%s%s%04u\\%02u.timeline", root, kTimelineFolder, k.year, k.month);
  } else if (IsBoardKind(kind)) {
    *out = FormatText("%s%s%04u\\%02u\\%02u\\%02u_%02u_%02u_%08X.frame", root, kFrameFolder, k.year,
                      k.month, k.day, k.hour, k.minute, k.second, k.serial);
  } else if (IsProblemKind(kind)) {
    *out = FormatText("%s%s%04u_%02u_%02u_%02u_%02u_%02u_%08X.problem", root, kProblemFolder, k.year,
                      k.month, k.day, k.hour, k.minute, k.second, k.serial);
  } else {
    out->clear();
    return kPathNoRule;
  }
  return kPathBuilt;
}

PathResult ObjectKeyToPath(uint32_t kind, std::string* out, const ObjectKey* key, int body) {
  if (out && key && (IsCaseKind(kind) || IsImageKind(kind))) MakeDirsFor(kind, *key);
  return ObjectKeyToFilePath(kind, out, key, body);
}

PathResult ObjectKeyToLoadPath(uint32_t kind, std::string* out, const ObjectKey* key, int body) {
  if (!out) return kPathNoBuffer;
  if (!key) return kPathNoKey;
  // Reading makes no folders: a key damaged in a board file would leave
  // folders of dates no case was ever made on.
  if (IsCaseKind(kind)) {
    *out = CasePath(*key, BodySuffix(kind, body), ".case");
    std::string pending = out->substr(0, out->size() - 5) + ".pass";
    if (!ListedPathExists(pending)) return kPathBuilt;
    // Never replaces a ".case" that exists: then the pending file stays
    // where it is and the existing record is read.
    ListedRenameNoReplace(pending, *out);
    return kPathPendingAdopted;
  }
  if (kind == kKindFrameHeader || kind == kKindTimelineMonth || IsBoardKind(kind) ||
      IsImageKind(kind))
    return ObjectKeyToFilePath(kind, out, key, body);
  out->clear();
  return kPathNoRule;
}

bool KeyDateInRange(const ObjectKey& key) {
  return key.year < kTimelineYears && key.month >= 1 && key.month <= 12 && key.day <= 31 &&
         key.hour <= 23 && key.minute <= 59 && key.second <= 59;
}
