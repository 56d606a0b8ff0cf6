#include "updater/progress_window.h"

#include <algorithm>
#include <cstdio>

#include "platform/blit.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/stop_request.h"
#include "platform/text.h"
#include "platform/video_mode.h"
#include "platform/window.h"
#include "updater/status_texts.h"

namespace {

constexpr color_t kBackgroundFill = 0xff151515;
constexpr color_t kTrackFill = 0xff272727;
constexpr color_t kTextColour = 0xfffcfcfc;
constexpr color_t kBarColour = 0xff00a800;
constexpr int kTrackX = 30, kTrackY = 120, kTrackHeight = 30;

}  // namespace

void InitProgressWindow(ProgressWindow* window, UpdaterSession& session) {
  window->background = std::make_unique<IMAGE>();
  window->background->Reset(kProgressWindowWidth, kProgressWindowHeight, kBackgroundFill);
  window->track = std::make_unique<IMAGE>();
  window->track->Reset(400, kTrackHeight, kTrackFill);
  session.SetStatus(kStatusConnecting);
  session.progress.store(0);
}

void DrawProgressWindow(PIMAGE target, const ProgressWindow& window, const std::string& status,
                        int progress) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%d%%", progress);
  cleardevice(target);
  putimage(target, 0, 0, window.background.get());
  putimage(target, kTrackX, kTrackY, window.track.get());
  setcolor(kTextColour, target);
  setfont(-16, 0, "微软雅黑", target);
  outtextxy(30, 45, status, target);
  setfont(-13, 0, "微软雅黑", target);
  outtextxy(445, 125, percent, target);
  if (progress > 0) {
    // The count only grows to 100, where the bar fills the track exactly.
    int end = kTrackX + 4 * std::min(progress, 100);
    setcolor(kBarColour, target);
    for (int y = kTrackY; y < kTrackY + kTrackHeight; ++y) line(kTrackX, y, end, y, target);
  }
}

bool ProgressWindowRuns(const UpdaterSession& session) {
  if (!is_run() || StopRequested()) return false;
  // Without a desktop no one can close the window: the run ends with its work.
  return !HeadlessVideo() || session.uiState.load() != -1;
}

void RunProgressWindow(const ProgressWindow& window, UpdaterSession& session) {
  SwitchToThisWindow(getHWnd());
  for (; ProgressWindowRuns(session); delay_fps(30)) {
    while (kbmsg()) getkey();
    while (mousemsg()) getmouse();
    DrawProgressWindow(nullptr, window, session.Status(), session.progress.load());
    // The headless frame clock is virtual and never waits: the loop waits
    // here instead of spinning a processor.
    if (HeadlessVideo()) Sleep(1000 / 30);
  }
  session.uiState.store(-1);
}
