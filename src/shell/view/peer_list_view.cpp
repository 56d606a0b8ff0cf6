/*
 * Keeps the peer list panel in g_peerListPanel and ties it to the panel stack, the left bar and
 * the workspace header. After each create, layout, drag and release, the panel's rectangle is
 * published to the stack with PlacePanel, so the stack always holds its current place. Closing it
 * with its own button or with Esc writes peerListShown 0 and saves, so the next start opens
 * without it.
 */
#include "shell/view/peer_list_view.h"

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/peer_list_panel.h"
#include "shell/bars/left_bar.h"
#include "shell/entry/frame_draw.h"
#include "shell/view/skin.h"
#include "storage/workspace_header.h"

namespace {

// The look follows the current skin; only the text colour is chosen here, with one value for the
// white skin and another for the rest.
PeerListLook CurrentLook() {
  PeerListLook look;
  look.skin = CurrentSkinColumn();
  look.prefix = SkinPrefix(look.skin);
  look.background = SkinBackgroundColour(look.skin);
  look.text = look.skin == SKIN_WHITE ? 0xFF202020 : 0xFFE8E8E8;
  return look;
}

void ClosePeerList(InputState& input) {
  SetLeftBarIcon(PEER_LIST, 0);
  ClosePanel(PEER_LIST);
  RestoreFocus(input);
}

// Reads the panel without a null check; every caller has checked it or has just made it.
void PublishPeerListRect() {
  const CPeerListPanel* p = g_peerListPanel;
  PlacePanel(PEER_LIST, p->x, p->y, p->w, p->h);
}

}  // namespace

void CreatePeerListPanel() {
  delete g_peerListPanel;
  g_peerListPanel = new CPeerListPanel(g_window.width, g_window.height, CurrentLook());
  PublishPeerListRect();  // the left bar stacks it when the header says so
}

void LayoutPeerListPanel(bool skinChanged) {
  if (!g_peerListPanel) return;
  g_peerListPanel->SetWindowSize(g_window.width, g_window.height);
  g_peerListPanel->MoveTo(g_peerListPanel->x, g_peerListPanel->y);
  g_peerListPanel->Layout();
  if (skinChanged) g_peerListPanel->SetLook(CurrentLook());
  PublishPeerListRect();
}

void FreePeerListPanel() {
  delete g_peerListPanel;
  g_peerListPanel = nullptr;
}

bool DrawPeerListPanel(int32_t id) {
  if (id != PEER_LIST) return false;
  // The second argument is true when PEER_LIST is the first entry of the open-panel stack; the id
  // counts as handled even when the panel is not made.
  if (g_peerListPanel) g_peerListPanel->Draw(g_frameImage, g_openPanels.count > 0 && g_openPanels.ids[0] == PEER_LIST);
  return true;
}

void PeerListOnMouse(InputState& input, const PointerFrame& pointer) {
  if (!g_peerListPanel) return;
  // A true result from OnHover closes the list, turns off its left bar icon, restores focus and
  // saves the list as hidden.
  if (g_peerListPanel->OnHover(pointer)) {
    ClosePeerList(input);
    EditWorkspaceHeader([](WorkspaceHeader& h) { h.peerListShown = 0; });
    SaveWorkspaceHeader();
  }
}

void PeerListOnEscClose() {
  if (g_peerListPanel) g_peerListPanel->closeHovered = false;
  // Closed is closed: the workspace opens without it next time, as after
  // its close button.
  EditWorkspaceHeader([](WorkspaceHeader& h) { h.peerListShown = 0; });
  SaveWorkspaceHeader();
}

int PeerListOnDrag(InputState& input, const mouse_msg& m, int dx, int dy, DragEvent event) {
  if (!g_peerListPanel) return 0;
  const int taken = g_peerListPanel->OnDrag(m.x, m.y, dx, dy, event);
  // Taking the drag sets dragRegion, so the drag's later events come back to this panel.
  if (taken) input.dragRegion = PEER_LIST;
  PublishPeerListRect();
  return taken;
}

void PeerListOnRelease(int x, int y) {
  if (!g_peerListPanel) return;
  g_peerListPanel->OnRelease(x, y);
  PublishPeerListRect();
}

void PeerListOnWheel(int delta) {
  // The wheel moves the list a single step whichever the size of the delta; a delta of 0 counts as
  // -1.
  if (g_peerListPanel) g_peerListPanel->OnWheel(delta > 0 ? 1 : -1);
}
