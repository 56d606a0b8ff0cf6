#include "shell/start/start_window.h"

#include <cstdlib>
#include <memory>

#include "platform/canvas_window.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "shell/bars/ticker.h"
#include "shell/entry/frame_redraw.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/start/start_page.h"

char g_windowCaption[264] = {};

namespace {

constexpr int kWindowFlags = INIT_NOBORDER | INIT_RENDERMANUAL | INIT_NOFORCEEXIT;  // 25
constexpr double kStartFrameRate = 240;
// How often the page at rest looks for news of other threads (a join's
// reports, workspaces found on the LAN); an event wakes it at once.
constexpr double kStartRestRate = 30;

std::function<void()>& ExitRun() {
  static std::function<void()> exitRun;
  return exitRun;
}

PIMAGE& WindowImage() {
  static PIMAGE image = nullptr;
  return image;
}

// The process ends here; a test's replacement returns instead. The
// errands end first, so that none runs while the process takes its globals
// apart.
void EndRun() {
  if (ExitRun()) {
    ExitRun()();
    return;
  }
  StopProgramThreads();
  std::exit(0);
}

}  // namespace

void SetWindowCaption(std::string_view caption) {
  GbkCopyToField(g_windowCaption, sizeof g_windowCaption, caption);
  setcaption(g_windowCaption);
}

void SetStartWindowExit(std::function<void()> exitRun) { ExitRun() = std::move(exitRun); }

PIMAGE StartWindowImage() { return WindowImage(); }

void FreeStartImages() {
  if (g_startPage) g_startPage->FreeStartImages();
}

int RunStartWindow() {
  StartTickerThread();
  g_startLoad.Reset();

  // Centred on the screen, not on the work area.
  int screenW = 0, screenH = 0;
  GetScreenSize(&screenW, &screenH);
  const int x = screenW / 2 - StartPage::kWidth / 2;
  const int y = screenH / 2 - StartPage::kHeight / 2;

  GbkCopyToField(g_windowCaption, sizeof g_windowCaption, "起始页 - Tessaly");
  setinitmode(kWindowFlags, x, y);
  initgraph(StartPage::kWidth, StartPage::kHeight, kWindowFlags);
  SetWindowPos(getHWnd(), x, y);
  setcaption(g_windowCaption);

  PIMAGE& frame = WindowImage();
  if (!frame) frame = newimage(StartPage::kWidth, StartPage::kHeight);
  else resize(frame, StartPage::kWidth, StartPage::kHeight);
  SetFrameImage(frame);

  if (!g_startPage) {
    g_startPage = std::make_unique<StartPage>(x, y);
  } else {
    g_startPage->windowX = x;
    g_startPage->windowY = y;
    g_startPage->closeRequested = false;
    g_startPage->LoadStartImages();
  }
  // Borderless, as initgraph made it; the desktop can still minimise it.
  setbkmode(TRANSPARENT, frame);

  ForgetStartFrame();
  while (is_run()) {
    if (g_startLoad.finished) return 0;
    g_startLoad.FollowJoinStatus();
    if (StartWindowAtRest()) {
      delay_fps(kStartRestRate, false);
      continue;
    }
    const bool input = mousemsg() || kbmsg();
    g_startPage->Step();
    if (g_startPage->closeRequested) break;
    // A frame that would show the same as the last is not composed.
    const bool compose = StartFrameNeedsDrawing(input);
    if (compose) {
      cleardevice(frame);
      g_startPage->DrawStartPage(frame);
      NoteStartFrameComposed();
    }
    delay_fps(kStartFrameRate, compose);
  }
  if (g_startLoad.finished) return 0;
  EndRun();
  return -1;
}
