#include "collab/full_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collab/change_event_builders.h"
#include "collab/collab_net.h"
#include "collab/collab_settings.h"
#include "collab/peer_table.h"
#include "collab/socket_transfer.h"
#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"

namespace {

bool SendItem(int fd, const ObjectKey& key, const void* data, uint32_t size) {
  StreamItemHead head{key, size};
  return SendAll(fd, &head, sizeof head) == 0 &&
         SendBulk(fd, data, static_cast<int32_t>(size)) == 0;
}

uint64_t KeyId(const ObjectKey& key) {
  return static_cast<uint64_t>(ObjectTimeKey(key)) * 65536u + key.serial;
}

// Reads at most `size` bytes of a file into `buffer`: the count read, or -1
// when the file cannot be opened or read, or is longer than `size`.
int64_t ReadFileInto(const std::string& path, uint8_t* buffer, size_t size) {
  // A save still queued is sent as it will be on the disk, without waiting
  // for the writer.
  std::string queued;
  switch (QueuedStoreContent(OsPath(path), &queued)) {
    case QueuedFile::kContent:
      if (queued.size() > size) return -1;
      std::memcpy(buffer, queued.data(), queued.size());
      return static_cast<int64_t>(queued.size());
    case QueuedFile::kRemoved: return -1;
    case QueuedFile::kNothing: break;
  }
  int fd = OpenFd(path, O_RDONLY);
  if (fd < 0) return -1;
  size_t done = 0;
  bool ok = true;
  for (;;) {
    // One byte past the room tells a longer file from one that fits exactly.
    uint8_t probe = 0;
    bool full = done == size;
    ssize_t n = full ? ::read(fd, &probe, 1) : ::read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || full) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok ? static_cast<int64_t>(done) : -1;
}

// A case's head and body files as one item, sent with one call; skipped
// (true) when the head cannot be read. A missing body travels as three line
// feeds. Reading makes no folders: paths are built only.
bool SendCase(int fd, const ObjectKey& key, std::set<uint64_t>* sent, std::vector<uint8_t>* buffer) {
  if (!sent->insert(KeyId(key)).second) return true;
  std::string headPath, bodyPath;
  StreamItemHead item{key, kCaseItemSize};
  // Every byte is written below: the buffer of the last case is not cleared
  // first (on a whole workspace that is as many bytes again as are sent).
  buffer->resize(sizeof item + kCaseItemSize);
  uint8_t* head = buffer->data() + sizeof item;
  uint8_t* body = head + 65536;
  if (ObjectKeyToFilePath(key.kind, &headPath, &key, 0) != kPathBuilt ||
      ReadFileInto(headPath, head, 65536) != 65536)
    return true;
  const int64_t bodyRead = ObjectKeyToFilePath(key.kind, &bodyPath, &key, 1) == kPathBuilt
                               ? ReadFileInto(bodyPath, body, 65536)
                               : -1;
  if (bodyRead < 0) {
    std::memset(body, 0, 65536);
    std::memcpy(body, "\n\n\n", 3);
  } else {
    std::memset(body + bodyRead, 0, 65536 - static_cast<size_t>(bodyRead));  // a short body
  }
  std::memcpy(buffer->data(), &item, sizeof item);
  return SendBulk(fd, buffer->data(), static_cast<int32_t>(buffer->size())) == 0;
}

bool SendImage(int fd, const ObjectKey& key) {
  std::string path, bytes;
  if (ObjectKeyToFilePath(kKindCaseImage, &path, &key, 0) != kPathBuilt ||
      !ReadStoreFile(path, &bytes, CollabImageCap()) || bytes.empty())
    return true;
  return SendItem(fd, key, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool SendMonths(int fd, std::set<uint64_t>* sent, std::vector<uint8_t>* buffer) {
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
          ok = SendCase(fd, entry, sent, buffer);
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
bool SendBoards(int fd, std::set<uint64_t>* sent, std::vector<uint8_t>* buffer) {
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
        if (IsCaseKind(caseKey.kind) && !SendCase(fd, caseKey, sent, buffer)) return false;
      }
    }
  }
  return true;
}

// The items, the end mark and the peer table.
bool SendStreamItems(int fd) {
  std::set<uint64_t> sent;
  std::vector<uint8_t> buffer;
  if (!SendMonths(fd, &sent, &buffer) || !SendBoards(fd, &sent, &buffer)) return false;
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
  SetCollabCork(fd, true);
  bool ok = SendStreamItems(fd);
  SetCollabCork(fd, false);
  return ok;
}
