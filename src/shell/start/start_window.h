// The start window: the program's one window at 1100 x 690, showing the
// start page until a workspace is loaded. main then turns the same window
// into the main window.
#pragma once

#include <functional>
#include <string_view>

#include "platform/image.h"

// The window caption (GBK, NUL-terminated); also drawn by the top bar.
extern char g_windowCaption[264];

// g_windowCaption := caption, and the window shows it.
void SetWindowCaption(std::string_view caption);

// Runs the start window on the main thread. 0 once a workspace has been
// created, opened or joined and loaded whole. Closing the window (or its
// close button) before that ends the process; only when a test has
// replaced that ending does this return, with -1.
int RunStartWindow();

// The ending of a run whose start window was closed before a workspace was
// loaded: the process exits with 0. Tests replace it to watch the close
// (null restores the exit).
void SetStartWindowExit(std::function<void()> exitRun);

// The image the start window is composed in and shows (null before the
// first run). It stays the window image until main sets its own.
PIMAGE StartWindowImage();

// Frees the start page's images (main, once the start window is over).
void FreeStartImages();
