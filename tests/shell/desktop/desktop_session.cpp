#include "desktop_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "frame_steps.h"
#include "platform/clipboard.h"
#include "virtual_display.h"

// Leaks inside the X and SDL libraries are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libSDL2\nleak:libxcb\nleak:libdbus\nleak:libGLX\nleak:libLLVM\n"
         "leak:dri\n";
}

VirtualDisplay* g_desktopServer = nullptr;

namespace {

// Frames a test waits for the desktop at most: an upper bound that a loaded
// machine meets (each frame waits for the X server and the window manager).
constexpr int kFrameBound = 6000;

}  // namespace

bool FramesUntil(const std::function<bool()>& done) {
  for (int i = 0; i < kFrameBound; ++i) {
    if (done()) return true;
    RunFrames(1);
  }
  return done();
}

int RunDesktopTests(int argc, char** argv, const std::vector<const char*>& tools) {
  ::setenv("TESSALY_NET", "loopback", 1);
  ::unsetenv("TESSALY_VIDEO");  // these programs want the real window
  ::testing::InitGoogleTest(&argc, argv);
  bool installed = VirtualDisplay::Installed();
  for (const char* tool : tools) installed = installed && ::access(tool, X_OK) == 0;
  VirtualDisplay server;
  if (installed && server.Start("1920x1080x24")) g_desktopServer = &server;
  const int result = RUN_ALL_TESTS();
  StopClipboardWatcher();  // before its server goes
  server.Stop();
  g_desktopServer = nullptr;
  return result;
}
