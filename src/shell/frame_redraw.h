// When the frame loops compose a frame. Both windows run their steps (input,
// tasks, peers' changes, hover) every frame at their pace as before, but
// compose and show a frame only when something it shows may have changed:
// a desktop event or input message, a redraw request (main-thread tasks,
// animations not yet at rest, a window re-created), a value other threads
// change (load progress, peers, the update offer, the answer stream), the
// caret's turn while a caret is shown, the locked view's minute. For a
// second after input the frames keep coming, so hover fades and other
// short movements the input starts run their course unchanged.
#pragma once

#include <cstdint>

// The main window. MainFrameNeedsDrawing takes the redraw request and is
// asked once per frame before composing; `input` says that this frame took
// a mouse or key message or a received change. A composed frame is
// followed by NoteMainFrameComposed.
bool MainFrameNeedsDrawing(bool input);
void NoteMainFrameComposed();
// The next frame is composed whatever happened (a new loop entry).
void ForgetMainFrame();

// The start window, the same way.
bool StartFrameNeedsDrawing(bool input);
void NoteStartFrameComposed();
void ForgetStartFrame();
