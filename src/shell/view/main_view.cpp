/*
 * Builds and tears down the main view. The constructor resets the panel stack and input, makes the
 * tool and top bars, picks and loads the shown board, creates every panel group, sizes the frame
 * image through Resize, then opens the timeline and, for a new workspace, adds a first note card.
 * The destructor stops the hover thread, stores the board state in the header, frees the panel
 * groups and then the view's images, detaching the frame image before freeing it. It also draws
 * the status dot images.
 */
#include "shell/view/main_view.h"

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/cases/case_lifecycle.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/canvas_window.h"
#include "platform/draw.h"
#include "shell/bars/bar_panels.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/command_set.h"
#include "shell/commands/commands.h"
#include "shell/entry/frame_draw.h"
#include "shell/view/assistant_panels.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view_board.h"
#include "shell/view/peer_list_view.h"
#include "shell/view/skin.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"

CMainView* g_mainView = nullptr;



namespace {

constexpr color_t kStatusDotColours[4] = {0xFF626262, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};
constexpr color_t kAccentDotColour = 0xFF5300A6;

// A 10 x 10 image filled black, with a circle of radius 5 at its centre flood-filled in the
// colour, so the corners stay black.
PIMAGE MakeDot(color_t colour) {
  PIMAGE dot = newimage(10, 10);
  setfillcolor(0xFF000000, dot);
  bar(0, 0, 10, 10, dot);
  setcolor(colour, dot);
  circle(5, 5, 5, dot);
  setfillcolor(colour, dot);
  floodfill(5, 5, colour, dot);
  return dot;
}

}  // namespace

// Each slot's previous image is deleted before the new one is stored, so a repeated call replaces
// the dots instead of leaking them.
void CMainView::DrawStatusDots() {
  for (int s = 0; s < 4; ++s) {
    delimage(g_statusDotImages[s]);
    g_statusDotImages[s] = MakeDot(kStatusDotColours[s]);
  }
  delimage(g_accentDotImage);
  g_accentDotImage = MakeDot(kAccentDotColour);
}

CMainView::CMainView(int width, int height) {
  g_window.width = width;
  g_window.height = height;
  // The panel stack and input are reset before any panel exists, because panel creation below
  // already hides the card preview through this input.
  ResetPanelStack(input);
  ResetInputState(input);
  delete g_toolBar;
  g_toolBar = new CToolBar();
  delete g_topBar;
  g_topBar = new CTopBar();

  g_pulseOwner = -1;
  // Resize detaches and frees only a non-null frame image, so with null here its first call just
  // makes a fresh one.
  g_frameImage = nullptr;
  // This view's own skin images (rulers, grips) are made by its first layout.
  g_appliedSkin = -1;
  InitSkinTable();

  // The shown board is chosen before the panels are made, so LoadShownBoard further down loads
  // that board.
  ResetCurrentBoard();
  g_topBar->skin = g_workspaceHeader.skin;
  LoadSkinImages();
  LoadCardIcons();
  CreatePeerListPanel();
  CreateBoardPanels(input);
  CreateAssistantPanels();
  CreateCommandSet();
  CreateAssessmentWindows();
  CreateRelationExplorer();
  CreateBarPanels();

  // Loading comes after every panel exists; it also pans by (0, 0), which pulls the board origin
  // back inside its bounds.
  LoadShownBoard(*this);

  // A non-empty lock password in the header starts the view locked, with the unlock box open.
  if (g_workspaceHeader.viewLockPassword[0] != '\0') {
    input.viewLocked = 1;
    OpenBox(BOX_UNLOCK, -1, -1);
  } else {
    input.viewLocked = 0;
  }

  // With g_appliedSkin at -1, RebuildLayout inside Resize sees any skin 0..3 as changed, so the
  // first layout builds the rulers, skin images and card frames.
  Resize(width, height);
  DrawStatusDots();

  // The timeline is made after Resize, so its Layout already sees the window size.
  CreateTimelinePanel();
  OpenPanel(TIMELINE);
  SetLeftBarIcon(TIMELINE, 2);
  SelectFrontCaseOnTimeline();

  // exchange(0) reads and clears the flag in one step, so the first note is added only once per
  // set flag.
  if (g_newWorkspace.exchange(0) == 1) {
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    // The board manager drew its bars before the note existed.
    // The new card's focus goes through the hook to the published view; this
    // view is not published yet, so it takes the focus here.
    const int32_t region = NewCase("第一个便签", &key, kKindCaseNote);
    // A negative region means no card was made: focus and the status bar are then left alone.
    if (region >= 0) {
      SetFocusRegion(input, region);
      DrawBoardManagerStatusBar(0, ShownBoard());
    }
  }

  PaintProblemBackdrop();
  ApplyFirstSentry();
  LayoutToolBarForCurrentTab();
}

CMainView::~CMainView() {
  // Its thread ends before anything of the view goes.
  hoverDwell.Stop();
  // This runs while the board's views are still loaded, since it unloads them itself and writes
  // their positions back.
  SaveBoardStateToHeader();
  FreeAssistantPanels();
  FreeBarPanels();
  FreeBoardPanels(input);
  FreePeerListPanel();
  FreeCommandSet();
  FreeAssessmentWindows();
  FreeRelationExplorer();
  FreeImage(&fullCache);
  FreeImage(&stripCache);
  FreeImage(&backdrop);
  FreeImage(&rulerH);
  FreeImage(&rulerV);
  FreeImage(&rulerCorner);
  FreeImage(&labelImage);
  for (PIMAGE& grip : gripImages) FreeImage(&grip);
  // The frame image is detached before it is freed, and g_boardCanvas is cleared because it points
  // at the same image.
  if (g_frameImage) {
    SetFrameImage(nullptr);
    FreeImage(&g_frameImage);
    g_boardCanvas = nullptr;
  }
}
