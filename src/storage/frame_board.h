// Frames and boards: "root.frame" (the frame list), one header per frame
// (its board keys) and one ".frame" file per board (its case keys), held in
// memory in g_frameRoot and g_frameTable while the workspace is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/store_file.h"
#include "storage/utilities.h"

inline constexpr uint32_t kFrameRootSize = 4804;
inline constexpr uint32_t kFrameHeaderSize = 1604;
inline constexpr uint32_t kBoardRecordSize = 24864;
inline constexpr size_t kFrameNameMax = 20;  // bytes of text in a frame name

#pragma pack(push, 1)

struct FrameRoot {
  uint32_t frameCount;                 // 0: at most 20
  char names[kFrameNames][32];         // 4: GBK, unique, at most 20 bytes
  uint8_t unused644[2560];
  ObjectKey headerKeys[kFrameNames];   // 3204: key of each frame's header file (kind 1)
  uint8_t unused3524[1280];
};
static_assert(offsetof(FrameRoot, frameCount) == 0);
static_assert(offsetof(FrameRoot, names) == 4);
static_assert(offsetof(FrameRoot, headerKeys) == 3204);
static_assert(sizeof(FrameRoot) == kFrameRootSize);

struct FrameHeader {
  uint32_t boardCount;                 // 0: board slots in use, at most 80 (room for 100)
  ObjectKey boardKeys[kBoardSlots];    // 4: kind 0x7FF1; exactly 0x8000 = deleted slot
};
static_assert(offsetof(FrameHeader, boardCount) == 0);
static_assert(offsetof(FrameHeader, boardKeys) == 4);
static_assert(sizeof(FrameHeader) == kFrameHeaderSize);

struct BoardRecord {
  uint32_t recordSize;                 // 0: 24864
  uint8_t unused4;
  uint8_t zero5;                       // 5: 0
  uint8_t unused6[14];
  int32_t viewX;                       // 20: view origin when the board was last left
  uint8_t unused24[4];
  int32_t viewY;                       // 28
  uint8_t unused32[248];
  int32_t nodeHeaderA;                 // 280: -1
  int32_t nodeHeaderB;                 // 284: -1
  uint8_t unused288[8];
  ObjectKey ownKey;                    // 296: kind 0x7FF1
  ObjectKey modifiedStamp;             // 312
  char name[32];                       // 328: GBK, NUL-terminated
  uint8_t unused360[22740];
  uint32_t caseCount;                  // 23100: at most 110
  ObjectKey caseKeys[kCaseSlots];      // 23104: slot order; bytes 6..7 the order number 1..n
};
static_assert(offsetof(BoardRecord, recordSize) == 0);
static_assert(offsetof(BoardRecord, zero5) == 5);
static_assert(offsetof(BoardRecord, viewX) == 20);
static_assert(offsetof(BoardRecord, viewY) == 28);
static_assert(offsetof(BoardRecord, nodeHeaderA) == 280);
static_assert(offsetof(BoardRecord, nodeHeaderB) == 284);
static_assert(offsetof(BoardRecord, ownKey) == 296);
static_assert(offsetof(BoardRecord, modifiedStamp) == 312);
static_assert(offsetof(BoardRecord, name) == 328);
static_assert(offsetof(BoardRecord, caseCount) == 23100);
static_assert(offsetof(BoardRecord, caseKeys) == 23104);
static_assert(sizeof(BoardRecord) == kBoardRecordSize);

#pragma pack(pop)

inline constexpr int64_t kBoardCaseCountOffset = 23100;
inline constexpr int64_t kBoardCaseKeysOffset = 23104;
inline constexpr int64_t kBoardNameOffset = 328;

// The frame list and the files held open while the workspace is open
// (store_file.h). Set by CreateFrameRoot / OpenFrameRoot (the loader) and AddFrame.
struct FrameRootState {
  FrameRoot image;
  FileHandle rootStream;                      // "root.frame"
  FileHandle headerStreams[kFrameSlots];      // one per frame header
};

// One frame in memory: its header image and its loaded board records (none
// for a deleted or missing slot). Board files are opened and closed per
// operation, so no board stream is kept.
struct FrameSlot {
  FrameHeader header;
  std::unique_ptr<BoardRecord> boards[kBoardSlots];
};

extern FrameRootState g_frameRoot;
extern FrameSlot g_frameTable[kFrameSlots];

// The loaded board record at (frame, board); null when out of range or not
// loaded.
BoardRecord* GetBoardRecord(int frame, int board);

// Calls visit(ref, record) for every case loaded in the grid on a loaded
// board of the frames "root.frame" lists, in frame, board and slot order.
template <class Visit>
void ForEachLoadedCase(Visit visit) {
  uint32_t frames = CapAt<uint32_t>(g_frameRoot.image.frameCount, kFrameNames);
  for (uint32_t i = 0; i < frames; ++i) {
    for (int j = 0; j < kBoardSlots; ++j) {
      const BoardRecord* board = GetBoardRecord(static_cast<int>(i), j);
      if (!board) continue;
      for (uint32_t k = 0; k < board->caseCount; ++k) {
        NodeRef ref{kNodeCase, static_cast<int32_t>(i), j, static_cast<int32_t>(k)};
        if (CaseRecord* record = GetCaseRecord(ref)) visit(ref, record);
      }
    }
  }
}

// The path of a board's ".frame" file from its frame header's key.
bool BoardFilePath(int frame, int board, std::string* out);

// Counts and names from a file cut to what the records hold: a frame header
// to the boards a frame may hold (g_maxBoardsPerFrame), and every count to
// the entries that hold a key (entry_list.h).
void SanitiseFrameRoot(FrameRoot* root);
void SanitiseFrameHeader(FrameHeader* header);
void SanitiseBoardRecord(BoardRecord* board);

// Empties g_frameRoot (closing its streams) and g_frameTable.
void ClearFrameTables();

// Results of the frame operations. Nothing stores or sends these numbers;
// callers compare names. AddFrame's refusals keep -1..-3.
enum FrameResult : int32_t {
  kFrameOk = 0,
  kFrameListFull = -1,       // 20 frames exist
  kFrameBadName = -2,        // name missing, empty or longer than 20 bytes
  kFrameNameTaken = -3,      // a frame of that name exists
  kFrameRootNotOpen = -4,    // "root.frame" is not open, cannot be opened or created
  kFrameBadIndex = -5,       // a frame index outside the 20 the list holds
  kFrameHeaderNotOpen = -6,  // the frame's header file cannot be opened
  kFrameFileNotCreated = -7, // the frame's header file could not be created
  kFrameRootNotWritten = -8, // "root.frame" could not be rewritten
};

// Results of the board operations. Nothing stores them; the one status that
// travels (a created board's, in the new-board change event) is kBoardOk.
// CreateBoard's frame-full refusal keeps -3, DeleteBoard's last-board one -2.
enum BoardResult : int32_t {
  kBoardOk = 0,
  kBoardOrderRenumbered = 1,   // NormaliseCaseOrder renumbered the cases and saved the board
  kBoardBadRef = -1,           // kind not 0, a frame or board index out of range, no such board,
                               // an argument missing, the frame header not open
  kBoardLastBoard = -2,        // board 0 of frame 0 while that frame has exactly one slot
  kBoardFrameFull = -3,        // the frame holds g_maxBoardsPerFrame slots
  kBoardSlotOutOfRange = -4,   // a given slot outside 0..g_maxBoardsPerFrame-1
  kBoardFileNotCreated = -5,   // the ".frame" file could not be created
  kBoardFrameEmpty = -6,       // the frame has no board slots
  kBoardNotWritten = -7,       // the ".frame" file could not be written
  kBoardFileUnreadable = -8,   // the ".frame" file cannot be opened
  kBoardHeaderNotWritten = -9, // the frame header could not be written (nothing changed)
};

// Creates "0\frame\" and a "root.frame" with no frames, keeping its stream
// (a new workspace). kFrameOk, or kFrameRootNotOpen when the file cannot be
// created.
FrameResult CreateFrameRoot();
// Opens "root.frame" for update, keeps the stream and reads it. kFrameOk,
// or kFrameRootNotOpen.
FrameResult OpenFrameRoot();
// Opens frame i's header for update, keeps the stream and reads it into
// frame slot i. kFrameOk, kFrameBadIndex or kFrameHeaderNotOpen.
FrameResult OpenFrameHeader(int frame);
// Reads board slot j of frame i from its ".frame" file into a new record.
// kBoardOk, kBoardBadRef (bad index) or kBoardFileUnreadable.
BoardResult LoadBoardRecordFile(int frame, int board);

// Index of the frame named exactly so, or kNotFound.
int FindFrameByName(const char* name);

// The new frame's index, or a refusal: kFrameListFull, kFrameBadName,
// kFrameNameTaken, kFrameRootNotOpen, kFrameFileNotCreated,
// kFrameRootNotWritten. The header file is made first (under a serial no
// other file holds) and "root.frame" lists the frame only once it exists
// whole; on a refusal nothing is left on disk. A frame list the disk
// refuses later leaves the frame noted (below).
int AddFrame(const char* name);

// Fills a new board record: zero, size, -1 pair, own key and stamp := key,
// name cut to its field. kBoardOk, or kBoardBadRef when an argument is
// missing.
BoardResult InitBoardRecord(BoardRecord* record, const char* name, const ObjectKey* key);

// Creates a board in slot `slot` of `frame`, or with -1 in the first deleted
// slot or a new one. {kBoardOk, {0, frame, new slot, 0}}; on a refusal
// nothing changes and ref is {0, frame, slot, 0}: kBoardBadRef (bad frame,
// key or name, or the frame header is not open), kBoardFrameFull (slot -1
// and the frame already holds g_maxBoardsPerFrame slots),
// kBoardSlotOutOfRange, kBoardFileNotCreated, kBoardHeaderNotWritten. The
// key gets a new serial under which no ".frame" file exists yet (written
// back), and the header lists the board only once its file is whole. kBoardOk
// says both were handed to the writer: one the disk refuses later leaves
// the board noted (below), and cases put on it meanwhile are listed when it
// is made.
RefResult<BoardResult> CreateBoard(const char* name, ObjectKey* key, int slot, int frame);

// Writes a new name (cut to 31 bytes on a character boundary) into the
// board's file and saves the board. kBoardOk; kBoardBadRef (kind not 0 or
// no such board); the SaveBoardRecord result when the save fails.
BoardResult RenameBoard(const char* name, const NodeRef& board);

// Marks a board slot deleted. kBoardOk; kBoardLastBoard; kBoardFrameEmpty;
// kBoardBadRef (a frame or board index outside the 100 slots of the
// tables); kBoardHeaderNotWritten (the board stays). The board's file and
// its case list stay as they are. kBoardOk says the header was handed to
// the writer: one the disk refuses later leaves the frame noted (below),
// its header written again from memory.
BoardResult DeleteBoard(const NodeRef& board);

// Restamps the board and rewrites its ".frame" file (a board whose creation
// the disk refused is made whole again, below). kBoardOk; kBoardBadRef
// (kind not 0 or no such board); kBoardFrameEmpty; kBoardNotWritten.
BoardResult SaveBoardRecord(const NodeRef& board);

// A board or frame whose creation the disk refused after it stood in memory
// (its ".frame" file, the header that lists it, or the frame list), or a
// frame whose header the disk refused as a board was deleted, is noted
// (unmade_objects.h) until it is made again from memory: SaveBoardRecord
// makes such a board whole (its file made or replaced, its frame's header
// written again), as RemakeUnmadeFramesAndBoardsLocked does for every one.

// Whether this loaded board is noted so: its file, or the header listing
// it, may be missing on the disk; its making writes its case list.
bool BoardIsUnmade(int frame, int board);

// Makes every noted board and frame that is still there again, under
// g_caseStoreLock, which it takes: a board's file, then its frame's header;
// a frame's header, then "root.frame"; then each noted timeline month
// (RemakeUnmadeTimelineMonthsLocked). One deleted or let go of since
// leaves the list. Main thread (it reads the frame tables the main thread
// changes). The number handed to the writer (whether they land is heard
// later, and a refusal notes them again).
int RemakeUnmadeFramesAndBoardsLocked();

// Re-reads the records and bodies of a board's cases from their files, in
// place: a record already loaded keeps its address, so readers never hold a
// freed record. A case whose files cannot be opened keeps what it had.
// kBoardOk, or kBoardBadRef when the kind is not 0 or there is no such
// board.
BoardResult ReloadBoardCases(const NodeRef& board);

// kBoardOk when the order numbers are a permutation of 1..n;
// kBoardOrderRenumbered when they were renumbered 1..n in slot order and the
// board saved; kBoardBadRef for a kind other than 0 or no such board; the
// SaveBoardRecord result when the renumbered board could not be saved.
BoardResult NormaliseCaseOrder(const NodeRef& board);

// Whether the order numbers of a board's cases are a permutation of 1..n.
bool CaseOrderIsPermutation(const BoardRecord& board);
