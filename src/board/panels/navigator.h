// The navigator: the mini-map of the whole board in the lower part of the
// board manager, with one dot per card, the window's rectangle, a pulse
// around a watched front card, and the four status filter switches
// (g_statusFilter). One object, made by the main view, reached through
// g_navigator. Main (UI) thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/image.h"

struct InputState;

inline constexpr int32_t kMapWidth = 180;
inline constexpr int32_t kMapHeight = 70;

class CNavigator {
 public:
  CNavigator();
  CNavigator(const CNavigator&) = delete;
  CNavigator& operator=(const CNavigator&) = delete;

  // Under the board manager (its x + 14, its navigator anchor).
  void Layout();
  void LoadImages();
  void Draw(PIMAGE target);
  // The pointer over the navigator; `held` the button held. A press on the
  // map (held) pans the board there; a click on a switch flips it and is
  // consumed.
  void OnClick(InputState& input, int held, int32_t x, int32_t y);
  bool Contains(int32_t x, int32_t y) const;
  // The board origin that a map point asks for, before the pan clamps it.
  void OriginFor(int32_t x, int32_t y, int32_t* originX, int32_t* originY) const;

  int32_t mapX = 0, mapY = 0;
  float visibleW = 0, visibleH = 0;
  int32_t switchX[4] = {};
  int32_t switchY = 0;
  int32_t switches[4] = {1, 1, 1, 1};
  float ringRadius = 0;
  float ringColour[3] = {};

 private:
  void StepPulse();
  // The dots of the shown cards and the rings of watched ones into the
  // map; with no map only the front card's pulse moves on.
  void DrawDots(IMAGE* map);
  // Whether the map and its switches lie wholly outside target's limit.
  bool OutsideLimit(PCIMAGE target) const;
  std::unique_ptr<IMAGE> map_;
  std::unique_ptr<IMAGE> switchImages_[4][2];
  int loadedSkin_ = -1;
};

// Set by the main view's construction, cleared at its end.
extern CNavigator* g_navigator;

// The navigator is made and shown (only frame 0 shows it) and holds the
// point; a left drag there belongs to it, not to the board.
bool NavigatorContains(int32_t x, int32_t y);

// Flips one status switch of the navigator and its g_statusFilter entry.
void ToggleStatusFilter(int status);

// Calls the navigator makes into the shell. Unset: nothing.
struct NavigatorHooks {
  void (*panBoard)(int32_t dx, int32_t dy) = nullptr;  // CMainView::PanBoard
};
extern NavigatorHooks g_navigatorHooks;

// Each call of NavigatorHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(NavigatorHooks) == 1 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const NavigatorHooks& t, Visit&& visit) {
  visit("panBoard", t.panBoard != nullptr);
}
