/*
 * Holds the command captions, the single popup menu, and the check that an object a menu or box
 * was built on is still the same one. The constructor and ResetCommandCaptions copy the constant
 * captions into the writable table. MenuTarget's factories record an object's place together with
 * its key; StillThere later looks that place up again and compares keys, so a peer's deletion or
 * move makes it false. The routing functions reach g_autoMenu only while it exists and
 * g_autoMenuVisible is 0, and Close sets the flag back to -1.
 */
#include "shell/commands/auto_menu.h"

#include <cstring>

#include "board/cases/case_links.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/commands/command_targets.h"
#include "shell/view/main_view.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"

char g_commandCaptions[kCommandCount][kCaptionSize] = {};
CAutoMenu* g_autoMenu = nullptr;
// Starts hidden (-1); only 0 counts as shown.
std::atomic<int32_t> g_autoMenuVisible{-1};

namespace {

// Entry i is the caption of command number i, so this order must match AutoMenuCommand.
constexpr const char* kCaptions[kCommandCount] = {
    "新建白板(N)...", "删除(X)", "改名(R)...", "新建便签(N)...", "删除(X)", "剪切便签", "粘贴便签", "锁定(L)", "设置密码",
    "修改密码", "调整窗口大小", "显示内容", "隐藏内容", "复制(Y)", "剪切(T)", "粘贴(P)", "转为地图", "转为照片", "转为便签", "放大",
    "缩小", "添加坐标", "删除坐标", "置底", "置底并锁定", "取消置底锁定", "固定", "取消固定", "良好", "严重", "警告", "搁置", "预览",
    "关闭", "复制链接", "在此新建「白板」", "导出图片", "开启协作服务", "关闭协作服务", "新建问题(N)...", "删除(X)", "修改描述(R)",
    "修改描述(R)", "取消状态", "Ok", "Bad", "Stop", "悬浮(Q)", "取消悬浮(Q)", "删除关联(X)", "关联(A)", "关联(A)",
    "梳理(S)...", "梳理(S)...", "粘贴图片", "粘贴文件（快捷方式）", "新建便签并粘贴...", "跳转(J)", "独立编辑", "白板预览(E)",
    "新建「节点」", "删除「节点」(X)", "新建「任务」", "在此新建「任务」", "删除「任务」(X)", "无", "人", "物", "事件", "普通", "注意",
    "关注", "重要", "要命", "松散关系", "紧密关系", "评估(D)...", "评估(D)...", "新建岗哨(N)...", "删除(X)", "修改描述(R)",
    "重新投放", "任务", "简单", "困难", "无法完成", "未知", "了解", "存疑", "添加资源(N)...", "改名(R)...", "清空(C)",
    "同步到记忆", "同步到当前白板", "删除(X)", "改值(M)...", "改叠加值(K)...", "自动状态预留", "评估...", "紧凑模式(Q)",
    "间隔模式(W)", "状态分类(E)", "关于 Tessaly (A)", "检查更新", "行动派", "理想派", "复制全部", "新建助手(N)", "删除(X)",
    "删除(X)", "交付助手...", "交付助手...", "交付助手...",
};

// Compares every byte of the two keys.
bool SameKey(const ObjectKey& a, const ObjectKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The key problem or sentry `index` is known by now: a problem's own key, a
// sentry's key in the root (its record keeps none). False when none is
// listed there.
bool ListedKey(MenuTarget::Kind kind, int32_t index, ObjectKey* key) {
  if (kind == MenuTarget::Kind::kProblem) {
    const ProblemRecord* p = GetProblemRecord(index);
    if (p) *key = p->ownKey;
    return p != nullptr;
  }
  // A sentry's key lives in the root table under the same index, and is read only once its record
  // exists.
  if (!GetSentryRecord(index)) return false;
  *key = g_sentryTable.root.keys[index];
  return true;
}

// A problem's ref names its node kind; a sentry's keeps kind 0.
MenuTarget OfListed(MenuTarget::Kind kind, int32_t index) {
  MenuTarget t;
  // When no key is found, kind stays kNone, and StillThere answers true for that.
  if (!ListedKey(kind, index, &t.key)) return t;
  t.kind = kind;
  // The index goes into the ref's second member, which StillThere reads back as ref.frame.
  t.ref = {kind == MenuTarget::Kind::kProblem ? kNodeProblem : 0, index, -1, -1};
  return t;
}

}  // namespace

void ResetCommandCaptions() {
  for (int i = 0; i < kCommandCount; ++i) {
    // Clearing first leaves no tail of a longer caption that was written earlier. strncpy with
    // kCaptionSize - 1 keeps the last byte NUL even for a caption of 63 bytes or more.
    std::memset(g_commandCaptions[i], 0, kCaptionSize);
    std::strncpy(g_commandCaptions[i], kCaptions[i], kCaptionSize - 1);
  }
}

// ---- what the menu acts on ----

MenuTarget MenuTarget::OfCase(const NodeRef& ref) {
  MenuTarget t;
  // The lock is held across both the lookup and the key read, so both come from the store in one
  // state.
  CriticalSectionGuard guard(g_caseStoreLock);
  // A ref of any other kind gives an empty target.
  const CaseRecord* r = ref.kind == kNodeCase ? GetCaseRecord(ref) : nullptr;
  if (!r) return t;
  t.kind = Kind::kCase;
  t.ref = ref;
  t.key = r->ownKey;
  return t;
}

MenuTarget MenuTarget::OfProblem(int32_t index) { return OfListed(Kind::kProblem, index); }

MenuTarget MenuTarget::OfSentry(int32_t index) { return OfListed(Kind::kSentry, index); }

MenuTarget MenuTarget::OfBoard(int32_t board) {
  MenuTarget t;
  // Boards are looked up in frame 0, which is also the frame ref records.
  const BoardRecord* b = GetBoardRecord(0, board);
  if (!b) return t;
  t.kind = Kind::kBoard;
  t.ref = {0, 0, board, 0};
  t.key = b->ownKey;
  return t;
}

bool MenuTarget::StillThere() const {
  switch (kind) {
    case Kind::kNone:
      return true;
    case Kind::kCase: {
      CriticalSectionGuard guard(g_caseStoreLock);
      const CaseRecord* r = GetCaseRecord(ref);
      return r && SameCaseKey(r->ownKey, key);
    }
    case Kind::kProblem:
    case Kind::kSentry: {
      ObjectKey listed;
      // The index was stored in ref.frame by OfListed.
      return ListedKey(kind, ref.frame, &listed) && SameKey(listed, key);
    }
    case Kind::kBoard: {
      const BoardRecord* b = GetBoardRecord(0, ref.board);
      return b && SameKey(b->ownKey, key);
    }
  }
  // Reached only by a kind the switch does not name, which counts as gone.
  return false;
}

// ---- the object ----

CAutoMenu::CAutoMenu() {
  ResetCommandCaptions();
  BuildRowImages();
}

CAutoMenu::~CAutoMenu() { FreeImages(); }

int32_t CAutoMenu::HitTest(int32_t x, int32_t y) const {
  // A point on an edge counts as outside.
  return x > left && x < right && y > top && y < bottom ? 0 : -1;
}

void CAutoMenu::Close(InputState& input) {
  // The menu is only shown on the published view, whose mouse state goes
  // back to idle with it.
  if (g_mainView) g_mainView->mouseState = MouseState::IDLE;
  // Clearing these in the shared input means later handlers see no left press or release.
  input.leftReleased = 0;
  input.leftDown = 0;
  // Coordinates of -1 name a point on no button, so the bars let go of their pressed buttons.
  if (region == REGION_TOP_BAR) TopBarOnMouse(input, 0, -1, -1);
  ToolBarOnMouse(input, -1, -1);
  g_autoMenuVisible = -1;
}

void CreateAutoMenu() {
  // A second call keeps the existing menu and only hides it.
  if (!g_autoMenu) g_autoMenu = new CAutoMenu();
  g_autoMenuVisible = -1;
}

void FreeAutoMenu() {
  // Deleting a null pointer does nothing, so freeing twice is harmless; the menu is also marked
  // hidden so no routing reaches it.
  delete g_autoMenu;
  g_autoMenu = nullptr;
  g_autoMenuVisible = -1;
}

int32_t BuildAutoMenu(int32_t region, int32_t x, int32_t y, int32_t kind) {
  return g_autoMenu ? g_autoMenu->Build(region, x, y, kind) : -1;
}

// ---- as the input routing reaches it ----

bool AutoMenuShown() { return g_autoMenu && g_autoMenuVisible.load() == 0; }

bool AutoMenuOfTopBar() { return AutoMenuShown() && g_autoMenu->region == REGION_TOP_BAR; }

void AutoMenuOnKey(InputState& input, KeyCode key) {
  if (AutoMenuShown()) g_autoMenu->OnKey(input, key);
}

void AutoMenuOnMouse(InputState& input, int32_t x, int32_t y) {
  if (AutoMenuShown()) g_autoMenu->OnMouse(input, x, y);
}

bool AutoMenuContains(int32_t x, int32_t y) { return AutoMenuShown() && g_autoMenu->HitTest(x, y) == 0; }

void OpenAutoMenu(int32_t region, int32_t x, int32_t y) {
  // Kind -1 asks for the menu itself, and the default command Build returns is dropped.
  if (g_autoMenu) g_autoMenu->Build(region, x, y, -1);
}

void CloseAutoMenu(InputState& input) {
  if (AutoMenuShown()) g_autoMenu->Close(input);
}
