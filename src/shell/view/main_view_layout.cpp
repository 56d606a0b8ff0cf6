// The main view's two resizes, its relayout after a size or skin change,
// and the skin switch.
#include <string>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/shown_board.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/canvas_window.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/resources.h"
#include "shell/bars/bar_panels.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/command_set.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/frame_loop.h"
#include "shell/view/assistant_panels.h"
#include "shell/view/backdrop.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "shell/view/main_view_board.h"
#include "shell/view/peer_list_view.h"
#include "shell/view/skin.h"
#include "storage/workspace_header.h"

// Filled on the first RebuildLayout, when slot 0 is still null, and shared by every panel that
// draws status or turn marks.
PIMAGE g_statusImages[4] = {};
PIMAGE g_turnImages[3] = {};

namespace {

constexpr color_t kCacheFill = 0xFF161418;
constexpr int kStripHeight = 32;

constexpr const char* kStatusImageNames[4] = {"STATUS_NULL", "STATUS_OK", "STATUS_BAD",
                                              "STATUS_BREAK"};
constexpr const char* kTurnImageNames[3] = {"TURN_UP", "TURN_DOWN", "TURN_LINE"};
// The grip per skin value; the set has no grip under the WORKDAY prefix.
constexpr const char* kGripImageNames[kSkinCount] = {"BLACK_RESIZE", "BLACK_RESIZE",
                                                     "STARS_RESIZE", "WHITE_RESIZE"};

// Fill and outline of the 100 x 32 label image, one row per skin column.
struct LabelColours {
  color_t fill, outline;
};
constexpr LabelColours kLabelColours[kSkinCount] = {
    {0xff0f0f0f, 0xff585855}, {0xff0f0f0f, 0xff585855}, {0xff0d1b22, 0xff356a8d},
    {0xfff5f5f5, 0xffcac9cd}};

// A new image painted over its whole area with one colour.
PIMAGE FilledImage(int width, int height, color_t fill) {
  PIMAGE image = newimage(width, height);
  setfillcolor(fill, image);
  bar(0, 0, width, height, image);
  return image;
}

// Board area origin, top bar height and grip: the layout fields both
// resizes set.
void SetLayoutFields(CMainView& view, int width, int height) {
  view.boardLeft = 0;
  view.boardTop = 65;
  g_topBarHeight = 65;
  // The grip sits 16 pixels in from the bottom-right corner: a 1280 x 720 window puts it at (1264,
  // 704).
  g_resizeGrip = {width - 16, height - 16};
}

// The frame image is the window's picture and the canvas the cards draw on.
void PrepareFrameImage(int skin) {
  // Text is drawn with a transparent background; because g_boardCanvas is this same image, the
  // cards draw straight into the window's picture.
  setbkmode(TRANSPARENT, g_frameImage);
  setbkcolor(SkinBackgroundColour(skin), g_frameImage);
  SetFrameImage(g_frameImage);
  g_boardCanvas = g_frameImage;
}

}  // namespace

void CMainView::Resize(int width, int height) {
  SetLayoutFields(*this, width, height);
  // The old frame image is detached before it is freed, so the frame draw never holds a freed
  // image.
  if (g_frameImage) SetFrameImage(nullptr);
  FreeImage(&g_frameImage);
  FreeImage(&fullCache);
  FreeImage(&stripCache);
  const int skin = CurrentSkinColumn();
  // One spare row below the window, as the frame image has always had.
  g_frameImage = newimage(width, height + 1);
  PrepareFrameImage(skin);
  stripCache = FilledImage(width, kStripHeight, kCacheFill);
  fullCache = FilledImage(width, height, kCacheFill);
  // RebuildLayout compares the skin against the still-old g_appliedSkin, so skin images are
  // rebuilt only when the skin really changed; only then is the new skin recorded.
  RebuildLayout(g_workspaceHeader.skin, width);
  g_appliedSkin = g_workspaceHeader.skin;
}

void CMainView::Relayout(int width, int height) {
  SetLayoutFields(*this, width, height);
  // The light path keeps the frame image and only resizes it: the caches and the panels are left
  // as they were.
  if (!g_frameImage) g_frameImage = newimage(width, height);
  else resize(g_frameImage, width, height);
  const int skin = CurrentSkinColumn();
  setfillcolor(SkinBackgroundColour(skin), g_frameImage);
  PrepareFrameImage(skin);
}

void CMainView::RebuildLayout(int skin, int width) {
  const bool skinChanged = skin != g_appliedSkin;
  // Only slot 0 is checked, so status and turn images are loaded together, once.
  if (!g_statusImages[0]) {
    for (int i = 0; i < 4; ++i) LoadSkinImage(&g_statusImages[i], kStatusImageNames[i]);
    for (int i = 0; i < 3; ++i) LoadSkinImage(&g_turnImages[i], kTurnImageNames[i]);
  }
  // All four grips are loaded at once, so a later skin switch only picks another entry and loads
  // nothing.
  if (!gripImages[0])
    for (int i = 0; i < kSkinCount; ++i) LoadSkinImage(&gripImages[i], kGripImageNames[i]);
  if (skinChanged) {
    LoadSkinImages();
    LoadCardIcons();
    BuildRulers();
  }
  // SkinColumn maps the skin to its row in the label colour table.
  const LabelColours& label = kLabelColours[SkinColumn(skin)];
  FreeImage(&labelImage);
  labelImage = FilledImage(100, 32, label.fill);
  setcolor(label.outline, labelImage);
  rectangle(0, 0, 100, 32, labelImage);

  LayoutPeerListPanel(skinChanged);
  LayoutBoardPanels(skinChanged);
  LayoutBarPanels();
  LayoutAssistantPanels(skinChanged);
  LayoutCommandSet(skinChanged);
  RelayoutAssessmentWindows(skinChanged);
  RelayoutExplorer(skinChanged);
  // Card frames and the backdrop follow a skin change only, after the panels have taken the new
  // skin.
  if (skinChanged) {
    RebuildCardFrames();
    RepaintBackdropAfterSkinChange(&g_explorerState);
  }
  if (g_topBar) g_topBar->Layout(width);
  LoadTopBarImages();
  LayoutToolBarForCurrentTab();
  if (g_toolBar) g_toolBar->LoadImages();
  // The frame image is left as the drawing target after the image loading above.
  settarget(g_frameImage);
}

void ResizeMainView(int width, int height) {
  // Before the view is published there is nothing to resize.
  if (!g_mainView) return;
  g_mainView->Resize(width, height);
  setbkcolor(SkinBackgroundColour(CurrentSkinColumn()), g_frameImage);
  RelayoutNewBox(width, height);
}

void RelayoutMainView(int width, int height) {
  if (g_mainView) g_mainView->Relayout(width, height);
}

void SetSkin(int skin) {
  // Only the four skins have a background colour.
  if (skin < 0 || skin >= kSkinCount) return;
  setbkcolor(SkinBackgroundColour(skin), g_frameImage);
  // While a board is still loading, or when the skin is already the header's, only the background
  // colour changes: skin 2 at 40% loaded sets the colour and returns.
  if (g_boardLoadProgress < 100.0f || skin == g_workspaceHeader.skin) return;
  EditWorkspaceHeader([skin](WorkspaceHeader& h) { h.skin = static_cast<uint8_t>(skin); });
  g_pulseOwner = -1;
  SaveWorkspaceHeader();
  setfillcolor(SkinBackgroundColour(skin), g_frameImage);
  // The header is saved first; RebuildLayout then sees the skin differ from g_appliedSkin and
  // rebuilds the skin images before the new skin is recorded.
  if (g_mainView) g_mainView->RebuildLayout(skin, g_window.width);
  g_appliedSkin = skin;
}

void SetWorkspacePassword(const char* text) {
  EditWorkspaceHeader([text](WorkspaceHeader& h) {
    // A null text is stored as an empty string, and the copy is cut to the field's size.
    GbkCopyToField(h.viewLockPassword, sizeof h.viewLockPassword, text ? text : "");
  });
  SaveWorkspaceHeader();
}
