// The workspace header: the ".tqs" file beside the workspace folder. It keeps
// the workspace's view settings (skin, window size, view-lock password,
// which panels are shown and where) as a scrambled 2,068-byte image, and
// naming it sets the paths of the whole workspace.
//
// While a workspace is open this program holds the lock of its folder (the
// in-use mark the start page probes), from the first open of the header
// until CloseWorkspaceHeader.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/threads.h"

static_assert(std::endian::native == std::endian::little);

inline constexpr size_t kWorkspaceHeaderSize = 2068;
// A container longer than this was not written by this system.
inline constexpr int64_t kWorkspaceHeaderFileMax = 4096;
// Longest workspace folder path, terminator not counted.
inline constexpr size_t kWorkspaceRootMax = 259;

#pragma pack(push, 1)
struct WorkspaceHeader {
  uint8_t zero0[28];
  int32_t exitMark28;          // 28: 0 at every exit; no reader
  int32_t exitMark32;          // 32: 4 at every exit; no reader
  int32_t exitMark36;          // 36: 1 at every exit; no reader
  int32_t exitFrame;           // 40: frame of the board shown at exit (the main view writes 0)
  int32_t exitBoard;           // 44: board shown at exit; frame 0's current board at start
  int32_t codePage;            // 48: 2052, set again at every open
  uint8_t skin;                // 52: SkinIndex, 2 (STARS_) or 3 (WHITE_) after opening
  int32_t selectedProblem;     // 53: problem selected in the right bar, -1 none
  uint8_t zero57[24];
  uint8_t zero81;
  uint16_t windowWidth;        // 82: at least 900 after opening
  uint16_t windowHeight;       // 84: at least 600 after opening
  uint8_t zero86;
  uint8_t boardManagerShown;   // 87: bit 0
  uint8_t assistantShown;      // 88
  uint8_t searchShown;         // 89
  uint8_t zero90[156];
  char viewLockPassword[32];   // 246: GBK, NUL-terminated; empty = no lock
  int32_t unread278[4];        // 278: 77, 67, 77, 482; no reader
  int32_t searchX;             // 294: 99999 = not placed yet
  int32_t searchY;             // 298
  uint16_t unread302[4];       // 302: 208, 400, 208, 400; no reader
  uint16_t searchWidth;        // 310
  uint16_t searchHeight;       // 312
  uint8_t peerListShown;       // 314
  int32_t peerListX;           // 315: 99999 = not placed yet
  int32_t peerListY;           // 319
  uint16_t peerListWidth;      // 323
  uint16_t peerListHeight;     // 325
  uint8_t rightBarShown;       // 327: bit 0
  int32_t unread328;           // 328: 300; no reader
  int32_t unread332;           // 332: 67; no reader
  uint16_t rightBarWidth;      // 336: set by the right bar
  uint16_t rightBarHeight;     // 338: set by the right bar
  uint8_t zero340[1728];
};
#pragma pack(pop)
static_assert(offsetof(WorkspaceHeader, zero0) == 0);
static_assert(offsetof(WorkspaceHeader, exitMark28) == 28);
static_assert(offsetof(WorkspaceHeader, exitMark32) == 32);
static_assert(offsetof(WorkspaceHeader, exitMark36) == 36);
static_assert(offsetof(WorkspaceHeader, exitFrame) == 40);
static_assert(offsetof(WorkspaceHeader, exitBoard) == 44);
static_assert(offsetof(WorkspaceHeader, codePage) == 48);
static_assert(offsetof(WorkspaceHeader, skin) == 52);
static_assert(offsetof(WorkspaceHeader, selectedProblem) == 53);
static_assert(offsetof(WorkspaceHeader, zero57) == 57);
static_assert(offsetof(WorkspaceHeader, zero81) == 81);
static_assert(offsetof(WorkspaceHeader, windowWidth) == 82);
static_assert(offsetof(WorkspaceHeader, windowHeight) == 84);
static_assert(offsetof(WorkspaceHeader, zero86) == 86);
static_assert(offsetof(WorkspaceHeader, boardManagerShown) == 87);
static_assert(offsetof(WorkspaceHeader, assistantShown) == 88);
static_assert(offsetof(WorkspaceHeader, searchShown) == 89);
static_assert(offsetof(WorkspaceHeader, zero90) == 90);
static_assert(offsetof(WorkspaceHeader, viewLockPassword) == 246);
static_assert(offsetof(WorkspaceHeader, unread278) == 278);
static_assert(offsetof(WorkspaceHeader, searchX) == 294);
static_assert(offsetof(WorkspaceHeader, searchY) == 298);
static_assert(offsetof(WorkspaceHeader, unread302) == 302);
static_assert(offsetof(WorkspaceHeader, searchWidth) == 310);
static_assert(offsetof(WorkspaceHeader, searchHeight) == 312);
static_assert(offsetof(WorkspaceHeader, peerListShown) == 314);
static_assert(offsetof(WorkspaceHeader, peerListX) == 315);
static_assert(offsetof(WorkspaceHeader, peerListY) == 319);
static_assert(offsetof(WorkspaceHeader, peerListWidth) == 323);
static_assert(offsetof(WorkspaceHeader, peerListHeight) == 325);
static_assert(offsetof(WorkspaceHeader, rightBarShown) == 327);
static_assert(offsetof(WorkspaceHeader, unread328) == 328);
static_assert(offsetof(WorkspaceHeader, unread332) == 332);
static_assert(offsetof(WorkspaceHeader, rightBarWidth) == 336);
static_assert(offsetof(WorkspaceHeader, rightBarHeight) == 338);
static_assert(offsetof(WorkspaceHeader, zero340) == 340);
static_assert(sizeof(WorkspaceHeader) == kWorkspaceHeaderSize);

// The open workspace's header image. Written by the workspace-load thread
// (open), the UI thread (settings) and the join thread (the host's copy);
// the collaboration server copies it for a joining peer, who receives and
// stores these 2,068 bytes as they stand. Every write takes
// g_workspaceHeaderLock (EditWorkspaceHeader), and so does every read on a
// thread that does not write it (CopyWorkspaceHeader); the UI thread reads
// its own settings directly, as no other thread writes the image while the
// workspace is shown.
extern WorkspaceHeader g_workspaceHeader;
// Guards g_workspaceHeader. Nothing else is locked or waited for while it is
// held, so any thread may take it at any time.
extern CriticalSection g_workspaceHeaderLock;

// Changes the header image under its lock: edit(g_workspaceHeader).
template <typename Edit>
void EditWorkspaceHeader(Edit&& edit) {
  CriticalSectionGuard guard(g_workspaceHeaderLock);
  edit(g_workspaceHeader);
}

// A copy of the header image, taken under its lock.
WorkspaceHeader CopyWorkspaceHeader();

// Full path of the header file; set by SetWorkspacePath.
extern std::string g_workspaceFilePath;

// Results of the header operations. Nothing stores or sends these numbers;
// callers compare names.
enum HeaderResult : int32_t {
  kHeaderOk = 0,
  kHeaderBadPath = -1,     // no path set, or one that cannot name a workspace folder
  kHeaderInUse = -2,       // another holder has the workspace open
  kHeaderNotWritten = -3,  // the header file could not be written (the old one stays)
};

// Fills an image with the values of a new workspace (skin byte 0, which
// opens as 3).
void SetWorkspaceHeaderDefaults(WorkspaceHeader* header);

// The corrections made at every open: skin AND 3 with 0 and 1 read as 3,
// window at least 900 x 600, code page 2052, password terminated in its
// field.
void NormaliseWorkspaceHeader(WorkspaceHeader* header);

// The workspace folder of a header path: the path up to the last "." of its
// file name, without a separator. Empty when the file name holds no "." or
// nothing before it (no workspace opens from such a path).
std::string_view WorkspaceFolderOfHeader(std::string_view headerPath);

// g_workspaceRoot := the path up to its last "." plus a separator;
// g_workspaceFilePath := the path; the root folder is created. kHeaderOk;
// kHeaderBadPath when no path is given, the file name holds no "." (the
// root would be the header file's own name), the root is 260 bytes or
// longer, or its folder cannot be created.
HeaderResult SetWorkspacePath(const char* path);

// Takes the lock of the workspace folder unless this program holds it
// already. False when the folder is missing or another holder has the
// workspace open. The loader and the repair pass take it too, so nothing
// writes a workspace that is open elsewhere.
bool HoldWorkspaceLock();

// The frame pacing and autosave period a newly opened workspace runs with.
// The header code only says what they are; the shell applies them to the
// main view's pacing (ApplyHeaderPacing).
struct HeaderPacing {
  int32_t baseFrameRate = 30;
  int32_t frameRate = 30;
  int32_t autosavePeriod = 1;            // seconds
  int32_t noThrottleSecondsOnUpdate = 20;  // while a newer version is known
};

// Opens the header. Holding the workspace, it first starts the open's
// repair set, removes the temporaries killed writers left
// (temporary_sweep.h) and mends the store's lists that a cut file left
// unreadable (MendCutStoreLists). A missing file is created with the
// defaults; then the file is read and unscrambled into g_workspaceHeader,
// which is normalised, and *pacing (when given) receives the pacing for a
// newly opened workspace. A file that cannot be read, is longer than 4,096
// bytes or is not a header container (empty, cut short) leaves the defaults
// in the image; such a file, and a missing one beside a workspace folder
// that holds the stores ("0" or "1"), is damage: its original (if any) is
// kept in the repair set, the mend is listed among those the user must be
// told of (UntoldRepairs, kept on disk until told: the view-lock password
// and every setting are gone), the defaults replace it and the mend is
// noted; HeaderFoundDamaged says so until the next open. A file that cannot
// be read at all stays as it is. kHeaderOk; kHeaderBadPath when no path is
// set; kHeaderInUse when another holder has the workspace open (nothing is
// read or written, *pacing untouched).
HeaderResult OpenWorkspaceHeader(HeaderPacing* pacing = nullptr);

// Whether the last OpenWorkspaceHeader found a header file holding no
// header, or none beside the stores, and opened with the defaults.
bool HeaderFoundDamaged();

// Scrambles a copy of g_workspaceHeader and replaces the header file whole: the new
// content is written beside it and renamed over it, so a crash leaves the
// old header or the new one. kHeaderOk; kHeaderBadPath when no path is set;
// kHeaderNotWritten (the old file stays).
HeaderResult SaveWorkspaceHeader();

// Ends this program's hold on the open workspace (at exit, and before the
// updater starts).
void CloseWorkspaceHeader();
