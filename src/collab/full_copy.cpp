#include "collab/full_copy.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collab/change_event_builders.h"
#include "collab/collab_settings.h"
#include "collab/peer_table.h"
#include "collab/socket_transfer.h"
#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/timeline.h"

namespace {

bool SendItem(int fd, const ObjectKey& key, const void* data, uint32_t size) {
  StreamItemHead head{key, size};
  return SendAll(fd, &head, sizeof head) == 0 &&
         SendAll(fd, data, static_cast<int32_t>(size)) == 0;
}

uint64_t KeyId(const ObjectKey& key) {
  return static_cast<uint64_t>(ObjectTimeKey(key)) * 65536u + key.serial;
}

// A case's head and body files as one item; skipped (true) when the head
// cannot be read. A missing body travels as three line feeds.
bool SendCase(int fd, const ObjectKey& key, std::set<uint64_t>* sent) {
  if (!sent->insert(KeyId(key)).second) return true;
  std::string head, body;
  std::string headPath, bodyPath;
  if (ObjectKeyToPath(key.kind, &headPath, &key, 0) != kPathBuilt ||
      !ReadWholeFile(headPath, &head, 65536) || head.size() != 65536)
    return true;
  if (ObjectKeyToPath(key.kind, &bodyPath, &key, 1) != kPathBuilt ||
      !ReadWholeFile(bodyPath, &body, 65536))
    body = "\n\n\n";
  body.resize(65536, '\0');
  StreamItemHead item{key, kCaseItemSize};
  return SendAll(fd, &item, sizeof item) == 0 && SendAll(fd, head.data(), 65536) == 0 &&
         SendAll(fd, body.data(), 65536) == 0;
}

bool SendImage(int fd, const ObjectKey& key) {
  std::string path, bytes;
  if (ObjectKeyToPath(kKindCaseImage, &path, &key, 0) != kPathBuilt ||
      !ReadWholeFile(path, &bytes, CollabImageCap()) || bytes.empty())
    return true;
  return SendItem(fd, key, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool SendMonths(int fd, std::set<uint64_t>* sent) {
  ObjectKey now{};
  MakeObjectKey(kKindDateStamp, &now);
  auto block = std::make_unique<TimelineMonth>();
  for (int year = 2017; year <= now.year && year < kTimelineYears; ++year) {
    if (!g_timelineIndex.root.yearFlags[year]) continue;
    for (int month = 1; month <= 12; ++month) {
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        const TimelineMonth* loaded = GetTimelineMonth(year, month);
        if (!loaded) {
          if (year * 100 + month > now.year * 100 + now.month) return true;
          continue;
        }
        *block = *loaded;
      }
      ObjectKey key{};
      key.kind = kKindTimelineMonth;
      key.year = static_cast<uint16_t>(year);
      key.month = static_cast<uint8_t>(month);
      if (!SendItem(fd, key, block.get(), kTimelineMonthSize)) return false;
      uint32_t count = CapAt<uint32_t>(block->entryCount, kTimelineEntries);
      for (uint32_t i = 0; i < count; ++i) {
        const ObjectKey entry = block->entries[i];
        bool ok = true;
        if (IsCaseKind(entry.kind) && !(entry.kind & kKindDeletedFlag))
          ok = SendCase(fd, entry, sent);
        else if (entry.kind == kKindCaseImage)
          ok = SendImage(fd, entry);
        if (!ok) return false;
      }
    }
  }
  return true;
}

// The boards, which the months do not index, and the cases they list that
// the months missed.
bool SendBoards(int fd, std::set<uint64_t>* sent) {
  auto record = std::make_unique<BoardRecord>();
  uint32_t frames = CapAt<uint32_t>(g_frameRoot.image.frameCount, kFrameNames);
  for (uint32_t f = 0; f < frames; ++f) {
    for (int b = 0; b < kBoardSlots; ++b) {
      ObjectKey key{};
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        const BoardRecord* loaded = GetBoardRecord(static_cast<int>(f), b);
        if (!loaded) continue;
        *record = *loaded;
        key = g_frameTable[f].header.boardKeys[b];
      }
      key.kind = kKindBoard;
      if (!SendItem(fd, key, record.get(), kBoardRecordSize)) return false;
      uint32_t count = CapAt<uint32_t>(record->caseCount, kCaseSlots);
      for (uint32_t i = 0; i < count; ++i) {
        ObjectKey caseKey = record->caseKeys[i];
        caseKey.order = 0;
        caseKey.tag = 0;
        caseKey.anchorKind = 0;
        if (IsCaseKind(caseKey.kind) && !SendCase(fd, caseKey, sent)) return false;
      }
    }
  }
  return true;
}

}  // namespace

int64_t ObjectFileSize(uint32_t kind) {
  if (kind == kKindFrameHeader) return kFrameHeaderSize;
  if (IsCaseKind(kind)) return 65536;
  if (IsImageKind(kind)) return 0;
  if (kind == kKindTimelineMonth) return kTimelineMonthSize;
  if (kind == kKindBoard || kind == 0xFFF1) return kBoardRecordSize;
  return -1;
}

bool SendFullStream(int fd) {
  std::set<uint64_t> sent;
  if (!SendMonths(fd, &sent) || !SendBoards(fd, &sent)) return false;
  StreamItemHead end{};
  if (SendAll(fd, &end, sizeof end) != 0) return false;
  std::vector<PeerRecord> table = CopyPeerTable();
  std::vector<PeerRecord> wire(g_peerCapacity);
  for (size_t i = 0; i < table.size(); ++i) {
    wire[i] = table[i];
    wire[i].socket = 0;
  }
  uint32_t counts[2] = {static_cast<uint32_t>(table.size()), kPeerTableSize};
  return SendAll(fd, counts, sizeof counts) == 0 &&
         SendAll(fd, wire.data(), static_cast<int32_t>(kPeerTableSize)) == 0;
}
