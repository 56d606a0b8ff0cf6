// Composing the main window: every frame the whole window is drawn, in a
// fixed order of layers, into one window-sized image and copied once.
#pragma once

#include <cstdint>

#include "platform/image.h"

// The image the window is composed in; made by CMainView::Resize (one row
// taller than the window) and shown by the window.
extern PIMAGE g_frameImage;

// Calls the composition makes into pieces built on their own. Each is set
// by its piece; an unset one draws nothing.
struct FrameDrawCalls {
  // The right bar's selected sentry applied to the explorer, once it asked
  // for it; true when it was pending (and has been applied).
  bool (*applyExplorerSentryHighlights)() = nullptr;
  void (*drawExplorer)() = nullptr;               // CRelationExplorer::Draw
  void (*drawTimeline)() = nullptr;               // CTimelinePanel::Draw
  void (*drawProblemLabels)() = nullptr;          // the visible labels, back to front
  void (*drawToolBar)() = nullptr;
  void (*drawModalOverlay)() = nullptr;           // popup menu, else NEWBOX, else rename box
  void (*drawNewBox)() = nullptr;                 // NEWBOX when open (the unlock box)
  void (*drawCasePreview)() = nullptr;            // the Ctrl preview card
  void (*drawProblemPicker)() = nullptr;          // its ten rows while open
  void (*drawLinkDragOverlay)() = nullptr;        // by g_linkDragKind
};
extern FrameDrawCalls g_frameDrawCalls;

// Composes and shows one frame: -1 asks the frame loop to end (the close
// button was released), 0 otherwise.
int DrawMainFrame();

// The reduced composition behind the modal input box: grid, board, panels,
// labels, top bar, and a dark border. -1 as above.
int DrawFrameBehindBox();

// The locked view: clock, date, the unlock box and the top bar. -1 as above.
int DrawLockedView();

// The open panels from the back of the stack to the front, the timeline
// first beneath all of them.
void DrawOpenPanels();
