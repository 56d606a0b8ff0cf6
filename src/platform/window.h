// The program's one top-level window, in the shape its code was written
// for: setinitmode/initgraph create (or re-create) it, delay_fps shows the
// composed frame and paces the loop, and a few window-management calls stand
// in for the desktop's (position, minimise, maximise, foreground).
//
// Two backends, chosen once per process (video_mode.h): SDL2, or headless,
// which has no window, keeps the same state in memory and paces frames by a
// virtual clock without sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum InitFlag : int { INIT_NOBORDER = 0x1, INIT_RENDERMANUAL = 0x8, INIT_NOFORCEEXIT = 0x10 };

// Opaque handle of the current window: non-zero while one exists, and new
// for every window generation.
using WindowHandle = uintptr_t;

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The pixels the window shows: straight 0xAARRGGBB, alpha ignored.
struct FramePixels {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // pixels per row
  // The part that differs from the frame shown before; empty: all of it.
  ScreenRect changed{};
};

// ---- creation ----
void setinitmode(int flags, int x, int y);  // position of the next initgraph
void initgraph(int width, int height, int flags);
void closegraph();
WindowHandle getHWnd();
bool is_run();                               // false once the window was closed
// Takes back the user's close of the window (the program asked and the user
// chose to stay): is_run() is true again.
void CancelWindowClose();
void setcaption(const char* gbkCaption);

// ---- frames ----
// Sets what delay_fps shows (the window image of the canvas).
void SetWindowFrameSource(FramePixels (*source)());
// Shows the frame, reads the desktop's events into the input queues and
// waits until the next frame is due at fps frames per second (6..240).
// Between frames it sleeps until an event or the frame's time; the events
// that arrive meanwhile are queued at once.
void delay_fps(double fps);
// The same pacing for a frame that was not composed again: the window keeps
// what it shows, and nothing is copied. Such a frame ends early when the
// desktop sends an event, and the next one is due at once. Headless, it
// sleeps its time for real (composed frames run on the virtual clock alone).
void delay_fps(double fps, bool present);
// Runs `act` at the end of every paced frame, resting ones included, on the
// thread that paces them: a test acts there as the desktop would between
// two frames (input, a window closed, the program told to stop). An empty
// one acts no more.
void SetBetweenFrames(std::function<void()> act);

// ---- drawing on demand ----
// Something the window shows has changed, or moves on by itself in the next
// frame (an animation not yet at rest): the next frame is composed. Any
// thread; every desktop event raises it too.
void RequestRedraw();
// Takes the request (the frame loops, before composing).
bool TakeRedrawRequest();
// Whether a request waits, leaving it raised (a part's request included).
bool RedrawRequested();
// Only [left, right) x [top, bottom) of the window changes in the next
// frame (a movement that stays inside it); requests add up. Main thread.
void RequestRedrawPart(int left, int top, int right, int bottom);
// Takes the parts asked for since the last call: false when none.
bool TakeRedrawPart(ScreenRect* part);
// The next frame shown differs from the last one only inside part: the
// window copies that part alone. Forgotten once the frame is shown.
void PresentOnlyPart(const ScreenRect& part);
// Every frame composed whether or not anything changed, as a yardstick:
// TESSALY_REDRAW=always, or set by a test.
bool RedrawEveryFrame();
void SetRedrawEveryFrame(bool always);
// Milliseconds of the clock delay_fps paces by (virtual when headless).
uint32_t FrameClock();

// ---- placement and state ----
// Asks the desktop to move the window and returns at once: a window
// manager may grant the move a while later, or not at all.
void movewindow(int x, int y, bool redraw = true);
// One step of dragging the window by its own point (x, y): the window is
// asked to go where that point lies under the pointer now, and
// (*windowX, *windowY) get that place. The pointer's place on the screen
// decides, not a message's place in the window, so moves the desktop
// grants late neither hold the caller up nor add up.
void DragWindowByPoint(int x, int y, int32_t* windowX, int32_t* windowY);
// Gives the current window a new client size in place: the same window,
// its position, the pointer capture of a held button and the queued input
// stay (a re-created window would lose all three).
void resizewindow(int width, int height);
enum ShowCommand : int { SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3, SW_RESTORE = 9 };
void ShowWindow(WindowHandle window, int command);
bool SetWindowPos(WindowHandle window, int x, int y);  // keeps the size
void GetWindowPosition(int* x, int* y);
void SwitchToThisWindow(WindowHandle window);
WindowHandle GetForegroundWindow();  // our handle while we have the focus, else 0
bool IsIconic(WindowHandle window);
bool IsZoomed(WindowHandle window);
ScreenRect GetWorkArea();                // usable desktop bounds
// Width and height of the work area (the screen less the task bars and
// panels): right - left and bottom - top of GetWorkArea. A null pointer is
// skipped.
void GetWorkAreaSize(int32_t* width, int32_t* height);
void GetScreenSize(int* width, int* height);

namespace headless_window {
// Headless mode only: what the window would show and how it stands.
struct State {
  bool open = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string caption;  // GBK
  bool minimized = false, maximized = false, foreground = true;
  uint32_t framesShown = 0;     // frames paced, composed or not
  uint32_t framesComposed = 0;  // of them, frames whose pixels were handed over
  uint64_t clockMs = 0;
};
State Get();
// The last frame shown (width * height pixels, row by row).
std::vector<uint32_t> LastFrame();
void SetScreen(int width, int height, ScreenRect workArea);
void SetForeground(bool foreground);
void CloseByUser();  // as if the user closed the window
// Runs `act` each time an open window closes, on the closing thread and
// before the close returns; it must not call the window. An empty one acts
// no more.
void SetOnClose(std::function<void()> act);
}  // namespace headless_window
