// The left bar record: the icon states of the six panel toggles that the
// tool bar draws, the update badge that the top bar and the popup menu
// draw, and, at its construction, the panels that start visible put back
// into the open-panel stack.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "platform/image.h"

// Toggle / icon index of each panel (the tool bar uses the same indices).
enum LeftBarIcon : int32_t {
  kIconBoardManager = 0,
  kIconRightBar = 1,
  kIconTimeline = 2,
  kIconPeerList = 3,
  kIconSearch = 4,
  kIconAssistant = 5,
};
inline constexpr int kPanelToggleCount = 6;

class CLeftBar {
 public:
  CLeftBar();
  ~CLeftBar();
  CLeftBar(const CLeftBar&) = delete;
  CLeftBar& operator=(const CLeftBar&) = delete;

  // Icon states from the open panels; the assistant's icon keeps its state.
  void OnHover(int x, int y);
  // The same icons brought in step with their open panels, a hovered icon
  // keeping its look: a panel that closes itself from below the shell (the
  // search panel's Esc and close button) leaves its icon behind.
  void FollowShownFlags();

  int32_t iconStates[20] = {};  // 0 off, 1 hovered, 2 its panel is shown
  PIMAGE badge = nullptr;       // "WHITE_LEFT_U_POINT" for every skin
};

// Made by the main view's construction, freed by its teardown.
extern CLeftBar* g_leftBar;

// The workspace header's byte that keeps whether the panel was shown at the
// last close (board manager, right bar, peer list, search panel,
// assistant); null for the other panels.
uint8_t* PanelShownHeaderByte(int32_t panelId);
// The panel of a toggle / icon index (the assistant's for any other index).
int32_t PanelOfLeftBarIcon(int icon);
// The icon of a toggle's panel; -1 for a PanelId that has none.
int LeftBarIconOf(int32_t panelId);
// Sets the icon state of a panel (by PanelId); nothing without a left bar
// or for a panel without an icon.
void SetLeftBarIcon(int panelId, int state);
