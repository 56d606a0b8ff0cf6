#include "shell/bars/left_bar.h"

#include "board/panels/panel_stack.h"
#include "board/state/view_state.h"
#include "storage/workspace_header.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"

CLeftBar* g_leftBar = nullptr;

namespace {

constexpr int32_t kPanelOfIcon[kPanelToggleCount] = {BOARD_MANAGER, RIGHT_BAR, TIMELINE,
                                                     PEER_LIST,     SEARCH,    ASSISTANT};
// The panels a workspace reopens, in the order they go into the stack.
constexpr int32_t kRestoreOrder[] = {BOARD_MANAGER, SEARCH, PEER_LIST, RIGHT_BAR, ASSISTANT};

}  // namespace

uint8_t* PanelShownHeaderByte(int32_t panelId) {
  WorkspaceHeader& h = g_workspaceHeader;
  switch (panelId) {
    case BOARD_MANAGER: return &h.boardManagerShown;
    case RIGHT_BAR: return &h.rightBarShown;
    case PEER_LIST: return &h.peerListShown;
    case SEARCH: return &h.searchShown;
    case ASSISTANT: return &h.assistantShown;
    default: return nullptr;
  }
}

int32_t PanelOfLeftBarIcon(int icon) {
  return kPanelOfIcon[icon >= 0 && icon < kPanelToggleCount ? icon : kIconAssistant];
}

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
  // The panels the workspace was closed with go back on the stack, in a
  // fixed order that becomes the drawing order (only bit 0 of a header
  // byte counts).
  for (int32_t id : kRestoreOrder) {
    if (*PanelShownHeaderByte(id) & 1) OpenPanel(id);
  }
}

CLeftBar::~CLeftBar() { FreeImage(&badge); }

namespace {

// The icons that follow their panel; the assistant's keeps the state the
// tool bar gives it.
constexpr int kFollowingIcons[] = {kIconBoardManager, kIconRightBar, kIconTimeline, kIconPeerList,
                                   kIconSearch};

}  // namespace

void CLeftBar::FollowShownFlags() {
  for (int icon : kFollowingIcons) {
    const bool open = PanelIsOpen(kPanelOfIcon[icon]);
    int32_t& state = iconStates[icon];
    if (open && state == 0) state = 2;
    else if (!open && state == 2) state = 0;
  }
}

void CLeftBar::OnHover(int, int) {
  for (int icon : kFollowingIcons) iconStates[icon] = PanelIsOpen(kPanelOfIcon[icon]) ? 2 : 0;
}
