#include "storage/workspace_header.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/workspace_lock.h"
#include "storage/object_key.h"
#include "storage/repair_backup.h"
#include "storage/scrambled_file.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/temporary_sweep.h"
#include "storage/workspace_load.h"

WorkspaceHeader g_workspaceHeader;
CriticalSection g_workspaceHeaderLock;
std::string g_workspaceFilePath;

WorkspaceHeader CopyWorkspaceHeader() {
  CriticalSectionGuard guard(g_workspaceHeaderLock);
  return g_workspaceHeader;
}

namespace {

constexpr int32_t kCodePageGbk = 2052;
constexpr uint8_t kSkinStars = 2;
constexpr uint8_t kSkinWhite = 3;
constexpr uint16_t kMinWindowWidth = 900;
constexpr uint16_t kMinWindowHeight = 600;

// The hold on the open workspace's folder. It stands where the system kept
// the header's stream open: that open stream was its in-use mark.
struct HeldWorkspace {
  std::mutex lock;
  WorkspaceLock folderLock;
  std::string folder;  // the folder folderLock holds
};

HeldWorkspace& Held() {
  static HeldWorkspace held;
  return held;
}

// The folder itself, without the separator that ends g_workspaceRoot.
std::string WorkspaceFolder() {
  std::string_view root = g_workspaceRoot;
  if (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.remove_suffix(1);
  return std::string(root);
}

// Byte offset of the last "." in the file name part of a GBK path, or npos
// when the name has none or nothing before it. Walked a character at a
// time: a backslash can be the second byte of a two-byte character, and
// such a byte separates nothing.
size_t LastDotOfFileName(std::string_view path) {
  size_t nameStart = 0;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < path.size(); i += GbkCharLength(path, i)) {
    char c = path[i];
    if (c == '\\' || c == '/') {
      nameStart = i + 1;
      dot = std::string_view::npos;
    } else if (c == '.') {
      dot = i;
    }
  }
  return dot == nameStart ? std::string_view::npos : dot;
}

// Set by each open: its header file held no header.
std::atomic<bool> g_headerFoundDamaged{false};

// A header file that holds no header (emptied or cut short by a power cut,
// or not a header container at all), or none at all beside a workspace
// that holds its stores, opens with the defaults; they replace it once its
// original (if any) is kept in the repair set, so that the next open does
// not find it again. The user must hear that the settings and the
// view-lock password are gone even if this open goes no further: that is
// on disk before the header is replaced.
void MendDamagedHeader(bool lost) {
  if (!BackUpBeforeRepair(g_workspaceFilePath) || !RememberUntoldRepair(kUntoldHeaderReset) ||
      SaveWorkspaceHeader() != kHeaderOk)
    return;
  NoteRepair(lost ? "工作区设置文件丢失，已按默认设置新建（视图锁密码已清除）"
                  : "工作区设置文件损坏，已换成默认设置（视图锁密码已清除）",
             g_workspaceFilePath);
}

// Whether the workspace folder holds its stores: a workspace made before,
// not one being opened for the first time.
bool WorkspaceHoldsStores() {
  return IsDirectory(g_workspaceRoot + "0") || IsDirectory(g_workspaceRoot + "1");
}

}  // namespace

bool HeaderFoundDamaged() { return g_headerFoundDamaged; }

std::string_view WorkspaceFolderOfHeader(std::string_view headerPath) {
  size_t dot = LastDotOfFileName(headerPath);
  return dot == std::string_view::npos ? std::string_view() : headerPath.substr(0, dot);
}

void SetWorkspaceHeaderDefaults(WorkspaceHeader* h) {
  std::memset(h, 0, sizeof *h);
  h->exitMark28 = 0;
  h->exitMark32 = 4;
  h->exitMark36 = 1;
  h->codePage = kCodePageGbk;
  h->skin = 0;
  h->selectedProblem = -1;
  h->windowWidth = 1600;
  h->windowHeight = 900;
  h->boardManagerShown = 1;
  h->assistantShown = 0;
  h->searchShown = 0;
  const int32_t unread278[4] = {77, 67, 77, 482};
  std::memcpy(h->unread278, unread278, sizeof unread278);
  h->searchX = 99999;
  h->searchY = 167;
  const uint16_t unread302[4] = {208, 400, 208, 400};
  std::memcpy(h->unread302, unread302, sizeof unread302);
  h->searchWidth = 244;
  h->searchHeight = 300;
  h->peerListShown = 0;
  h->peerListX = 99999;
  h->peerListY = 67;
  h->peerListWidth = 200;
  h->peerListHeight = 280;
  h->rightBarShown = 1;
  h->unread328 = 300;
  h->unread332 = 67;
  h->rightBarWidth = 0;
  h->rightBarHeight = 0;
}

void NormaliseWorkspaceHeader(WorkspaceHeader* h) {
  uint8_t skin = h->skin & 3;
  h->skin = skin < kSkinStars ? kSkinWhite : skin;
  if (h->windowWidth < kMinWindowWidth) h->windowWidth = kMinWindowWidth;
  if (h->windowHeight < kMinWindowHeight) h->windowHeight = kMinWindowHeight;
  h->codePage = kCodePageGbk;
  h->viewLockPassword[sizeof h->viewLockPassword - 1] = '\0';
}

HeaderResult SetWorkspacePath(const char* path) {
  if (!path || path[0] == '\0') return kHeaderBadPath;
  std::string_view folder = WorkspaceFolderOfHeader(path);
  if (folder.empty()) return kHeaderBadPath;
  if (folder.size() + 1 > kWorkspaceRootMax) return kHeaderBadPath;  // the root and its separator
  g_workspaceRoot.assign(folder);
  g_workspaceRoot += '\\';
  g_workspaceFilePath.assign(path);
  return MakeDirs(g_workspaceRoot) ? kHeaderOk : kHeaderBadPath;
}

bool HoldWorkspaceLock() {
  HeldWorkspace& held = Held();
  std::lock_guard guard(held.lock);
  std::string folder = WorkspaceFolder();
  if (folder.empty()) return false;
  if (held.folderLock.held() && held.folder == folder) return true;
  // Another workspace's hold ends when this program turns to a new one.
  held.folderLock.Release();
  held.folder.clear();
  if (!held.folderLock.Acquire(folder)) return false;
  held.folder = folder;
  return true;
}

HeaderResult OpenWorkspaceHeader(HeaderPacing* pacing) {
  if (g_workspaceFilePath.empty()) return kHeaderBadPath;
  if (!HoldWorkspaceLock()) return kHeaderInUse;
  // What this open mends goes into one set, the header's own mend first.
  BeginRepairSet();
  // The temporaries of writes still being made are no leftovers.
  FinishStoreWrites();
  SweepStoreTemporaries();

  // A header lost beside the stores it belongs to took the settings and
  // the view-lock password with it: mended and told as a damaged one. A new
  // workspace simply has none yet.
  const bool lost = !StoreFileExists(g_workspaceFilePath) && WorkspaceHoldsStores();
  if (!lost && !StoreFileExists(g_workspaceFilePath)) {
    EditWorkspaceHeader([](WorkspaceHeader& h) { SetWorkspaceHeaderDefaults(&h); });
    SaveWorkspaceHeader();
  }

  // Whatever the file holds, the image starts from the defaults: a header
  // that cannot be read must not leave another workspace's settings behind.
  WorkspaceHeader image;
  SetWorkspaceHeaderDefaults(&image);
  int64_t length = StoreFileLength(g_workspaceFilePath);
  const bool whole = length >= 0 && length <= kWorkspaceHeaderFileMax &&
                     ReadScrambledFile(g_workspaceFilePath, &image, sizeof image) ==
                         kScrambledFileOk;  // the image only on success
  NormaliseWorkspaceHeader(&image);
  EditWorkspaceHeader([&image](WorkspaceHeader& h) { h = image; });

  if (pacing) *pacing = HeaderPacing{};
  g_headerFoundDamaged = lost || (!whole && length >= 0);
  if (g_headerFoundDamaged) MendDamagedHeader(lost);
  // Before any loader reads a list that a cut file would keep it from reading.
  MendCutStoreLists();
  return kHeaderOk;
}

HeaderResult SaveWorkspaceHeader() {
  if (g_workspaceFilePath.empty()) return kHeaderBadPath;
  const WorkspaceHeader image = CopyWorkspaceHeader();
  // Panels and board switches save it from the main thread.
  return WriteScrambledFile(g_workspaceFilePath, &image, sizeof image, ScrambledWrite::kQueued)
             ? kHeaderOk
             : kHeaderNotWritten;
}

void CloseWorkspaceHeader() {
  FinishStoreWrites();  // the last saves on the disk before the hold ends
  HeldWorkspace& held = Held();
  std::lock_guard guard(held.lock);
  held.folderLock.Release();
  held.folder.clear();
}
