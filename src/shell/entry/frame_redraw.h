// When the frame loops compose a frame, and when they rest. A frame is
// composed only when something it shows may have changed: a desktop event
// or input message, a redraw request (main-thread tasks, animations not yet
// at rest, a window re-created), a value other threads change (load
// progress, peers, the update offer, the answer stream), the caret's turn
// while a caret is shown, the locked view's minute. For a second after
// input the frames keep coming, so hover fades and other short movements
// the input starts run their course unchanged.
//
// Once a frame has composed nothing and nothing has changed since, the
// loops rest: they skip their input and hover steps too (which would find
// nothing new) and only look again at their pace, or at once when the
// desktop sends an event. Held buttons and modifier keys keep the steps
// running, since they act every frame while held.
#pragma once

#include <cstdint>

#include "platform/window.h"

class CMainView;

// The main window. MainFrameNeedsDrawing takes the redraw requests and is
// asked once per frame before composing with the main view (its input
// state and its long press); `input` says that this frame took a mouse or
// key message or a received change. When only a part of the window was
// asked for (a movement that stays inside it, RequestRedrawPart) and
// nothing else calls for the whole, *part is that part, else it is empty:
// the frame is composed whole. A composed frame is followed by
// NoteMainFrameComposed.
bool MainFrameNeedsDrawing(const CMainView& view, bool input, ScreenRect* part = nullptr);
void NoteMainFrameComposed();
// Whether this frame may skip its steps: the last frame composed nothing
// and nothing would differ now. Takes nothing.
bool MainWindowAtRest(const CMainView& view);
// The next frame is composed whatever happened (a new loop entry).
void ForgetMainFrame();

// The start window, the same way.
bool StartFrameNeedsDrawing(bool input);
void NoteStartFrameComposed();
bool StartWindowAtRest();
void ForgetStartFrame();
