/*
 * Registers the peer list as a panel set and fills the collaboration call points. The set's
 * create, layout, free and draw callbacks own the single g_peerListPanel. After each creation,
 * layout, drag or release, the panel's rectangle is copied into g_panelTable so the shared hit
 * testing sees it. Input reaches the panel through a PanelInput entry that free clears before
 * deleting the panel.
 */
#include "shell/entry/collaboration_wiring.h"

#include "board/panels/panel_input.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/change_event_queue.h"
#include "collab/collab_calls.h"
#include "collab/discovered_workspaces.h"
#include "collab/peer_list_panel.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"
#include "platform/gbk.h"
#include "shell/bars/left_bar.h"
#include "shell/commands/workspace_file_dialog.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/bars/top_bar.h"
#include "shell/entry/program_entry.h"
#include "shell/start/start_window.h"
#include "shell/view/main_view.h"
#include "shell/view/panel_sets.h"
#include "shell/view/skin.h"
#include "shell/view/user_notice.h"
#include "storage/workspace_header.h"

namespace {

constexpr const char* kHostLostText =
    "与主机的协作连接已断开（主机已关闭或重新启动）。之后的修改只保存在本机，不会再同步给主机。";

PeerListLook CurrentLook() {
  PeerListLook look;
  look.skin = CurrentSkinColumn();
  look.prefix = SkinPrefix(look.skin);
  look.background = SkinBackgroundColour(look.skin);
  // The white skin gets dark text, and every other skin gets light text.
  look.text = look.skin == SKIN_WHITE ? 0xFF202020 : 0xFFE8E8E8;
  return look;
}

void ClosePeerList() {
  g_peerListOpen = 0;
  SetLeftBarIcon(PEER_LIST, 0);
  ClosePanel(PEER_LIST);
  RestoreFocus();
}

void PublishPeerListRect() {
  const CPeerListPanel* p = g_peerListPanel;
  // Keeps the open flag already in the table and rewrites only the id and the edges.
  g_panelTable[PEER_LIST] = {g_panelTable[PEER_LIST].open, PEER_LIST, p->x, p->y, p->x + p->w,
                             p->y + p->h};
}

PanelInput PeerListInput() {
  PanelInput in;
  in.onMouse = [](int x, int y) {
    if (!g_peerListPanel) return;
    // A hover with x = -1 never counts as a release. When OnHover returns true, the list closes
    // and the workspace header saves it as not shown.
    if (g_peerListPanel->OnHover(x, y, x != -1 && g_leftReleased == 1)) {
      ClosePeerList();
      g_workspaceHeader.peerListShown = 0;
      SaveWorkspaceHeader();
    }
  };
  in.onEscClose = [] {
    if (g_peerListPanel) g_peerListPanel->closeHovered = false;
  };
  in.onDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    // Only kDragStep events reach the panel; any other event is refused with 0. A drag the panel
    // takes claims g_dragRegion for the peer list.
    if (!g_peerListPanel || event != kDragStep) return 0;
    int taken = g_peerListPanel->OnDrag(m.x, m.y, dx, dy);
    if (taken) g_dragRegion = PEER_LIST;
    PublishPeerListRect();
    return taken;
  };
  in.onRelease = [](int x, int y) {
    if (!g_peerListPanel) return;
    g_peerListPanel->OnRelease(x, y);
    PublishPeerListRect();
  };
  in.onWheel = [](int delta) {
    // Any wheel delta is reduced to a single step; 240 becomes 1, and -120 becomes -1.
    if (g_peerListPanel) g_peerListPanel->OnWheel(delta > 0 ? 1 : -1);
  };
  return in;
}

void InstallPeerListPanel() {
  PanelSet set;
  set.create = [] {
    // Deleting first lets create run again without leaking the previous panel.
    delete g_peerListPanel;
    g_peerListPanel = new CPeerListPanel(g_windowWidth, g_windowHeight, CurrentLook());
    PublishPeerListRect();
    g_panelInput[PEER_LIST] = PeerListInput();
    if (g_peerListOpen) OpenPanel(PEER_LIST);
  };
  set.layout = [](bool skinChanged) {
    if (!g_peerListPanel) return;
    g_peerListPanel->SetWindowSize(g_windowWidth, g_windowHeight);
    g_peerListPanel->MoveTo(g_peerListPanel->x, g_peerListPanel->y);
    g_peerListPanel->Layout();
    if (skinChanged) g_peerListPanel->SetLook(CurrentLook());
    PublishPeerListRect();
  };
  set.free = [] {
    // The input entry is cleared before the panel is deleted, so input routed afterwards has no
    // callbacks to reach the freed panel.
    g_panelInput[PEER_LIST] = {};
    delete g_peerListPanel;
    g_peerListPanel = nullptr;
  };
  set.draw = [](int32_t id) {
    // Returns false for any other id, and true for the peer list even when no panel exists.
    if (id != PEER_LIST) return false;
    if (g_peerListPanel)
      g_peerListPanel->Draw(g_frameImage, g_openPanels.count > 0 && g_openPanels.ids[0] == PEER_LIST);
    return true;
  };
  RegisterPanelSet(set);
}

}  // namespace

void PrepareCollaboration() {
  ClearPeerTable();
  ClearDiscoveredWorkspaces();
  g_joinWorkspaceFolder = g_defaultWorkspaceFolder;
  // Outgoing change events go to SendChangeToPeers from here on.
  SetChangeEventSender(SendChangeToPeers);
}

void InstallCollaboration() {
  InstallPeerListPanel();
  g_collabCalls.startWorkspaceLoad = StartLoadWorkspace;
  // The join runs on its own thread: only the text is set here, the window
  // shows it when the main window opens.
  g_collabCalls.setWindowCaption = [](std::string_view caption) {
    GbkCopyToField(g_windowCaption, sizeof g_windowCaption, caption);
  };
  g_collabCalls.hostLost = [] {
    if (g_topBar) g_topBar->collabState = 0;
    ShowNotice(kHostLostText);
  };
}
