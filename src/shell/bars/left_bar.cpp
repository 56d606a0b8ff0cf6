#include "shell/bars/left_bar.h"

#include "board/panels/panel_stack.h"
#include "board/state/view_state.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"

CLeftBar* g_leftBar = nullptr;

namespace {

constexpr int32_t kPanelOfIcon[kPanelToggleCount] = {BOARD_MANAGER, RIGHT_BAR, TIMELINE,
                                                     PEER_LIST,     SEARCH,    ASSISTANT};
// The panels a workspace reopens, in the order they go into the stack.
constexpr int32_t kRestoreOrder[] = {BOARD_MANAGER, SEARCH, PEER_LIST, RIGHT_BAR, ASSISTANT};

}  // namespace

int LeftBarIconOf(int32_t panelId) {
  for (int i = 0; i < kPanelToggleCount; ++i)
    if (kPanelOfIcon[i] == panelId) return i;
  return -1;
}

void SetLeftBarIcon(int panelId, int state) {
  const int icon = LeftBarIconOf(panelId);
  if (g_leftBar && icon >= 0) g_leftBar->iconStates[icon] = state;
}

CLeftBar::CLeftBar() {
  LoadSkinImage(&badge, "WHITE_LEFT_U_POINT");
  // A panel's constructor marks its record open from its shown flag; the
  // stack is filled here, in a fixed order that becomes the drawing order.
  for (int32_t id : kRestoreOrder) {
    if (g_panelTable[id].open) OpenPanel(id);
  }
}

CLeftBar::~CLeftBar() { FreeImage(&badge); }

namespace {

// The shown flag of each icon that follows one; the assistant's does not
// (its panel also opens from commands that leave the flag alone).
uint8_t* ShownFlagOfIcon(int icon) {
  switch (icon) {
    case kIconBoardManager: return &g_panelOpen.boardManager;
    case kIconRightBar: return &g_panelOpen.rightBar;
    case kIconTimeline: return &g_panelOpen.timeline;
    case kIconPeerList: return &g_panelOpen.peerList;
    case kIconSearch: return &g_panelOpen.search;
    default: return nullptr;
  }
}

}  // namespace

void CLeftBar::FollowShownFlags() {
  for (int icon = 0; icon < kPanelToggleCount; ++icon) {
    const uint8_t* shown = ShownFlagOfIcon(icon);
    if (!shown) continue;
    int32_t& state = iconStates[icon];
    if (*shown == 1 && state == 0) state = 2;
    else if (*shown != 1 && state == 2) state = 0;
  }
}

void CLeftBar::OnHover(int, int) {
  for (int icon : {kIconSearch, kIconBoardManager, kIconRightBar, kIconTimeline, kIconPeerList})
    iconStates[icon] = 0;
  if (g_panelOpen.search == 1) iconStates[kIconSearch] = 2;
  if (g_panelOpen.timeline == 1) iconStates[kIconTimeline] = 2;
  if (g_panelOpen.peerList == 1) iconStates[kIconPeerList] = 2;
  if (g_panelOpen.boardManager == 1) iconStates[kIconBoardManager] = 2;
  if (g_panelOpen.rightBar == 1) iconStates[kIconRightBar] = 2;
}
