// The rings of cards watched by the active sentry: a steady ring around
// every watched card and one growing pulse at a time, handed from card to
// card in drawing order.
#include <algorithm>

#include "board/cards/card_palette.h"
#include "board/cards/case_view.h"
#include "board/state/view_state.h"
#include "platform/draw.h"
#include "platform/window.h"
#include "storage/product_config.h"

namespace {

// The pacing before a workspace header has set a rate.
constexpr int32_t kDefaultFrameRate = 30;

uint8_t Channel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

void CCaseView::DrawWatchPulse(int32_t orderIndex) {
  if (watched != 1) return;
  const CardPalette& p = CurrentPalette();
  const int w = FormWidth(), h = FormHeight();
  const int cx = x + w / 2, cy = y + h / 2;
  const int r0 = std::max(w, h);
  // The steady ring marks every watched card; on the top card it is doubled in
  // a lighter shade.
  setcolor(ArgbColor(255, p.pulseRed, p.pulseGreen, p.pulseBlue));
  circle(cx, cy, r0);
  if (IsTopCard()) {
    setcolor(ArgbColor(255, Channel(p.pulseRed + 30.0f), Channel(p.pulseGreen + 30.0f),
                       Channel(p.pulseBlue + 30.0f)));
    circle(cx, cy + 1, r0);
  }
  // One card pulses at a time: when none does, this one takes the pulse over.
  if (g_pulseOwner == -1) {
    g_pulseOwner = orderIndex;
    pulseRadius = 1;
    pulseRed = p.pulseRed;
    pulseGreen = p.pulseGreen;
    pulseBlue = p.pulseBlue;
  }
  if (g_pulseOwner != orderIndex) return;
  RequestRedraw();  // the ring grows frame by frame
  const int radius = static_cast<int>(pulseRadius);
  setcolor(ArgbColor(255, Channel(pulseRed), Channel(pulseGreen), Channel(pulseBlue)));
  circle(cx, cy, radius);
  circle(cx + 1, cy + 1, radius);
  if (radius - 70 > 0) circle(cx, cy, radius - 70);
  // The colour fades at the same speed whatever the frame rate.
  const int32_t rate = g_frameRate > 0 ? g_frameRate.load() : kDefaultFrameRate;
  const float k = static_cast<float>(60 / rate);
  if (CurrentSkin() == kSkinStars) {
    if (pulseRed >= 39) pulseRed -= 0.1f * k;
    if (pulseGreen >= 51) pulseGreen -= 0.3f * k;
    if (pulseBlue >= 56) pulseBlue -= 0.425f * k;
  } else {
    if (pulseRed < 249) pulseRed += 1.0f * k;
    if (pulseGreen < 249) pulseGreen += 0.58f * k;
    if (pulseBlue < 249) pulseBlue += 0.3f * k;
  }
  // High performance draws about twice the frames, so the ring grows about half
  // as much per frame. Once it has left the window, the next watched card in
  // drawing order takes the pulse over on the next frame.
  if (pulseRadius < static_cast<float>(g_window.width / 2 + 300))
    pulseRadius += IsOptionOn(OptionSwitch::HIGH_PERFORMANCE) ? 4.5f : 8.6f;
  else
    g_pulseOwner = -1;
}
