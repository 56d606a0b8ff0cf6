/*
 * Draws the board's mini-map and handles its input. Each Draw clears a 180 by 70 image to the
 * skin's colour, then adds a dot per shown case whose status filter is on, rings around watched
 * cards, a grey rectangle for the window's part of the board and black corner marks, and lays the
 * four status switches below it. A held press that began on the map pans the board through the
 * panBoard hook; a click on a switch flips its g_statusFilter entry, which switches[] mirrors.
 * Layout reads g_boardManager and g_window at the time of the call.
 */
#include "board/panels/navigator.h"

#include <algorithm>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_skin_image.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/hook_tables.h"
#include "platform/window.h"
#include "storage/product_config.h"

CNavigator* g_navigator = nullptr;
NavigatorHooks g_navigatorHooks;
// Registers the hook table by name during static initialisation, so start-up can check that
// panBoard is set.
[[maybe_unused]] static const bool g_navigatorHooksListed = ListHookTable("g_navigatorHooks", g_navigatorHooks);

namespace {

// Switches are 35 pixels square and placed 47 pixels apart.
constexpr int32_t kSwitchSize = 35;
// Indexed by case status 0..3.
constexpr uint32_t kDotColours[4] = {0xFFBBBBBB, 0xFF00FF00, 0xFFED1C24, 0xFFFFF200};
// Map background per skin, indexed by the skin clamped to 0..3.
constexpr uint32_t kMapBackground[4] = {0xFF262A20, 0xFF181B15, 0xFF0D1B22, 0xFFDEE0E0};

// Per skin, the ring's colour when a pulse starts, the colour it moves to, and how far each
// channel moves per frame.
struct PulseColours {
  float start[3], target[3], step[3];
};
const PulseColours& PulseOf(int skin) {
  static const PulseColours kDark{{137, 78, 137}, {41, 43, 37}, {0.8f, 0.4f, 0.7f}};
  static const PulseColours kStars{{57, 115, 153}, {17, 29, 37}, {0.6f, 0.8f, 1.1f}};
  static const PulseColours kWhite{{30, 132, 210}, {222, 224, 226}, {1.0f, 0.5f, 0.0f}};
  return skin == 3 ? kWhite : (skin == 2 ? kStars : kDark);
}

// Each channel is clamped to 0..255 and packed as opaque 0xAARRGGBB.
uint32_t Rgb(const float c[3]) {
  auto b = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
  return 0xFF000000u | b(c[0]) << 16 | b(c[1]) << 8 | b(c[2]);
}

}  // namespace

// All four statuses start shown, and the ring starts in the current skin's start colour.
CNavigator::CNavigator() {
  Layout();
  for (int i = 0; i < 4; ++i) {
    switches[i] = 1;
    g_statusFilter[i] = 1;
  }
  const PulseColours& p = PulseOf(CurrentSkin());
  std::copy(p.start, p.start + 3, ringColour);
  LoadImages();
}

// The map sits 14 pixels right of the manager's x, at its navigator anchor, or at the origin while
// there is no manager. visibleW and visibleH are the window size minus its margins, scaled down to
// map pixels.
void CNavigator::Layout() {
  const CBoardManager* m = g_boardManager;
  mapX = (m ? m->x : 0) + 14;
  mapY = m ? m->navigatorY() : 0;
  visibleW = static_cast<float>(g_window.width - 65) / kNavigatorScaleX;
  visibleH = static_cast<float>(g_window.height - 55) / kNavigatorScaleY;
  for (int i = 0; i < 4; ++i) switchX[i] = mapX + 1 + 47 * i;
  switchY = mapY + 84;
}

// The map image is made once. The switch images are reloaded only when the skin changes: set 3 for
// skin 3, set 2 for every other skin.
void CNavigator::LoadImages() {
  const int skin = CurrentSkin();
  if (!map_) map_ = std::make_unique<IMAGE>(kMapWidth, kMapHeight);
  if (loadedSkin_ == skin) return;
  loadedSkin_ = skin;
  const int set = skin == 3 ? 3 : 2;
  const char* const names[4][2] = {{"LEFT_SW_NULL_0", "LEFT_SW_NULL_1"},
                                   {"LEFT_SW_GREEN_0", "LEFT_SW_GREEN_1"},
                                   {"LEFT_SW_RED_0", "LEFT_SW_RED_1"},
                                   {"LEFT_SW_YELLOW_0", "LEFT_SW_YELLOW_1"}};
  for (int i = 0; i < 4; ++i)
    for (int on = 0; on < 2; ++on) switchImages_[i][on] = LoadPanelSkinImage(names[i][on], set);
}

bool CNavigator::Contains(int32_t x, int32_t y) const {
  // Inclusive bounds: 181 pixels wide and 121 tall, covering the map and the switches 84 pixels
  // below it (down to 119).
  return mapX <= x && x <= mapX + kMapWidth && mapY <= y && y <= mapY + 120;
}

// The map's left edge asks for origin x 3840, and each pixel to the right lowers it by
// kNavigatorScaleX; y is measured from 5 pixels below the map's top and lowers origin y by
// kNavigatorScaleY per pixel.
void CNavigator::OriginFor(int32_t x, int32_t y, int32_t* originX, int32_t* originY) const {
  *originX = 3840 - static_cast<int32_t>(static_cast<float>(x - mapX) * kNavigatorScaleX);
  *originY = 2160 - static_cast<int32_t>(static_cast<float>(y - mapY - 5) * kNavigatorScaleY);
}

void CNavigator::OnClick(InputState& input, int held, int32_t x, int32_t y) {
  PointerFrame p = PointerAt(input, x, y);
  p.held = held == 1;
  // The map follows a button pressed on it, not a drag that crosses it.
  const Rect map = AreaFrom(mapX, mapY, kMapWidth + 1, kMapHeight + 1);
  // PressedIn requires the press itself to have started on the map.
  if (map.Contains(x, y) && p.held && p.PressedIn(map)) {
    int32_t ox = 0, oy = 0;
    OriginFor(x, y, &ox, &oy);
    if (g_navigatorHooks.panBoard) {
      // The hook takes a movement, so the target origin is passed as its difference from the
      // current one.
      g_navigatorHooks.panBoard(ox - g_boardView.originX, oy - g_boardView.originY);
      g_navigatorHooks.panBoard(0, 0);  // the pan clamps the origin
    }
    return;
  }
  for (int i = 0; i < 4; ++i) {
    // The hit area starts one pixel above the switch image and is two pixels taller than it.
    if (ClickedOn({switchX[i], switchY - 1, kSwitchSize, kSwitchSize + 2}, p)) {
      ToggleStatusFilter(i);
      switches[i] = g_statusFilter[i];
      input.leftReleased = 0;  // one flip per click
      return;
    }
  }
}

// Frame 0 is the only frame that shows the navigator, so in any other frame the point is never the
// navigator's.
bool NavigatorContains(int32_t x, int32_t y) {
  return g_navigator && g_currentFrame == 0 && g_navigator->Contains(x, y);
}

// Statuses outside 0..3 are ignored.
void ToggleStatusFilter(int status) {
  if (status < 0 || status > 3) return;
  g_statusFilter[status] = g_statusFilter[status] ? 0 : 1;
  if (g_navigator) g_navigator->switches[status] = g_statusFilter[status];
}

// Each channel steps toward its target and stops there, falling below skin 3 and rising in skin 3.
// The radius grows by 0.7 per call, or 0.4 with HIGH_PERFORMANCE on. At 130 the radius restarts at
// 1 and the colour at the start colour, so a normal cycle takes 185 calls.
void CNavigator::StepPulse() {
  RequestRedraw();  // the ring grows frame by frame
  const int skin = CurrentSkin();
  const PulseColours& p = PulseOf(skin);
  for (int k = 0; k < 3; ++k) {
    // Below skin 3 the colour falls to its target, in skin 3 it rises.
    ringColour[k] = skin == 3 ? std::min(ringColour[k] + p.step[k], p.target[k])
                              : std::max(ringColour[k] - p.step[k], p.target[k]);
  }
  ringRadius += IsOptionOn(OptionSwitch::HIGH_PERFORMANCE) ? 0.4f : 0.7f;
  if (ringRadius >= 130) {
    ringRadius = 1;
    std::copy(p.start, p.start + 3, ringColour);
  }
}

// Walks the views from last to first, so lower indexes are drawn over higher ones. Views with no
// record, with a status above 3 or with their status filtered out are skipped. A watched top card
// gets a fixed 10-pixel ring, the growing ring and a second ring 13 pixels inside it, and advances
// the pulse; any other watched card gets a dark 10-pixel ring. Each dot is 3 by 3 pixels. With a
// null map nothing is drawn, but the pulse still advances.
void CNavigator::DrawDots(IMAGE* m) {
  if (g_boardLoadProgress.load() < 100) return;
  const int skin = CurrentSkin();
  // Clamped so that g_caseViews is never read past kCaseSlots or at a negative count.
  const int32_t views = std::clamp<int32_t>(g_caseViewCount, 0, kCaseSlots);
  for (int32_t s = views - 1; s >= 0; --s) {
    const CCaseView* view = g_caseViews[s];
    if (!view || !view->record) continue;
    const int status = view->record->status;
    if (status > 3 || !StatusShown(status)) continue;
    const int32_t d = view->navDotX, e = view->navDotY;
    if (view->watched == 1) {
      if (view->IsTopCard()) {
        if (m) {
          setcolor(Rgb(PulseOf(skin).start), m);
          circle(d, e, 10, m);
          setcolor(Rgb(ringColour), m);
          circle(d, e, static_cast<int>(ringRadius), m);
          if (ringRadius > 13) circle(d, e, static_cast<int>(ringRadius) - 13, m);
        }
        StepPulse();
      } else if (m) {
        setcolor(0xFF22445B, m);
        circle(d, e, 10, m);
      }
    }
    if (!m) continue;
    setfillcolor(kDotColours[status], m);
    bar(d, e, d + 2, e + 2, m);
  }
}

// The tested area is the map joined with every loaded switch image at its position.
bool CNavigator::OutsideLimit(PCIMAGE target) const {
  int32_t right = mapX + kMapWidth, bottom = mapY + kMapHeight;
  for (int i = 0; i < 4; ++i)
    for (const auto& image : switchImages_[i]) {
      if (!image) continue;
      right = std::max(right, switchX[i] + image->width());
      bottom = std::max(bottom, switchY + image->height());
    }
  return OutsideDrawingLimit(target, mapX, mapY, right, bottom);
}

void CNavigator::Draw(PIMAGE target) {
  if (!target) return;
  LoadImages();
  // Outside the part of the frame composed again the map is not built, but
  // the pulse moves on as it would have.
  if (OutsideLimit(target)) {
    DrawDots(nullptr);
    return;
  }
  const int skin = CurrentSkin();
  IMAGE& m = *map_;
  const uint32_t background = kMapBackground[std::clamp(skin, 0, 3)];
  // The map is rebuilt from a blank background on every drawn frame.
  for (int y = 0; y < kMapHeight; ++y) std::fill(m.row(y), m.row(y) + kMapWidth, background);
  DrawDots(&m);
  // Origin x 3840 puts the rectangle at map x 0; origin x 0 puts it at 3840 / 42 = 91. Origin y is
  // first reduced by the top bar's height and then divided by 61.
  const int32_t x0 = (3840 - g_boardView.originX) / 42;
  const int32_t y0 = (2160 - g_boardView.originY - g_topBarHeight) / 61;
  setcolor(0xFF7F7F7F, &m);
  rectangle(x0, y0, static_cast<int>(static_cast<float>(x0) + visibleW), static_cast<int>(static_cast<float>(y0) + visibleH),
            &m);
  setcolor(0xFF000000, &m);
  const int marks[8][4] = {{0, 0, 3, 0},       {0, 0, 0, 3},       {177, 0, 179, 0},   {179, 0, 179, 3},
                           {0, 67, 0, 69},     {0, 69, 3, 69},     {177, 69, 179, 69}, {179, 67, 179, 70}};
  for (const auto& l : marks) line(l[0], l[1], l[2], l[3], &m);
  putimage_alphatransparent(target, &m, mapX, mapY, 0xFF000000, 255);
  // Each switch shows its on image while its filter is set.
  for (int i = 0; i < 4; ++i) putimage(target, switchX[i], switchY, switchImages_[i][switches[i] ? 1 : 0].get());
}
