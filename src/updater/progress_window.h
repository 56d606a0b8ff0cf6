// The updater's 500 x 200 progress window: a dark background, the status
// text, a 400 x 30 track with a green bar growing 4 pixels per percent, and
// the percent text. It stays until the user closes it (or a stop signal
// comes); without a desktop, until the worker has finished.
#pragma once

#include <memory>
#include <string>

#include "platform/image.h"
#include "updater/updater_session.h"

constexpr int kProgressWindowWidth = 500;
constexpr int kProgressWindowHeight = 200;

struct ProgressWindow {
  std::unique_ptr<IMAGE> background;  // 500 x 200
  std::unique_ptr<IMAGE> track;       // 400 x 30
};

// The images, the status text "正在连接更新服务器……", progress 0.
void InitProgressWindow(ProgressWindow* window, UpdaterSession& session);

// One frame into target: background at (0, 0), track at (30, 120), the
// status text at (30, 45) and the percent text at (445, 125), and for a
// count above 0 the bar from x = 30 to 30 + 4 count over y = 120..149.
void DrawProgressWindow(PIMAGE target, const ProgressWindow& window, const std::string& status,
                        int progress);

// Whether the window loop goes on: the window is open and no stop signal
// came; headless, also until the worker has finished (UI state -1).
bool ProgressWindowRuns(const UpdaterSession& session);

// Brings the window to the front and draws it at 30 frames per second while
// ProgressWindowRuns; then sets the UI state to -1.
void RunProgressWindow(const ProgressWindow& window, UpdaterSession& session);
