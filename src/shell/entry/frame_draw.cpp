// The frame composition: DrawMainFrame and its reduced and locked variants.
#include "shell/entry/frame_draw.h"

#include <algorithm>
#include <cstdio>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/cards/card_reference_lines.h"
#include "board/cards/case_preview.h"
#include "board/panels/panel_stack.h"
#include "board/panels/problem_picker.h"
#include "board/state/app_state.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "shell/bars/bar_panels.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/command_set.h"
#include "shell/entry/frame_loop.h"
#include "shell/input/input_routing.h"
#include "shell/view/assistant_panels.h"
#include "shell/view/backdrop.h"
#include "shell/view/board_draw.h"
#include "shell/view/board_grid.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "shell/view/peer_list_view.h"
#include "shell/view/problem_labels.h"
#include "shell/view/skin.h"
#include "storage/object_key.h"
#include "storage/product_config.h"
#include "storage/utilities.h"

PIMAGE g_frameImage = nullptr;

namespace {

constexpr color_t kFrameBorder[kSkinCount] = {0xFF1651AA, 0xFF1651AA, 0xFF0D1B22, 0xFFD0D1D2};
constexpr color_t kReducedFrameBorder = 0xFF32322E;
constexpr color_t kResizeOutline[kSkinCount] = {0xFF5A5B51, 0xFF5A5B51, 0xFF366B8F,
                                                0xFFCAC9CD};
constexpr color_t kSelectionBar = ArgbColor(255, 168, 0, 0);
constexpr color_t kClockText = 0xFFFCFCFC;
constexpr int kDepthAlpha = 95;
constexpr int kExplorerBackdropAlpha[kSkinCount] = {160, 192, 160, 95};

constexpr const char* kWeekdays[8] = {"", "星期一", "星期二", "星期三", "星期四",
                                      "星期五", "星期六", "星期日"};

// The top bar's close button was pressed and the left button has just been
// released over it: the frame loop ends without showing this frame. The
// request and the click are used up here: when the end must wait for the
// user's answer, the frames that ask are drawn, and neither the request
// nor a hover pass that still sees the release may end them again.
bool CloseReleased() {
  if (g_closeRequested != -1 || !g_mainView) return false;
  const mouse_msg& m = g_mainView->lastMouse;
  if (m.msg != mouse_msg_up || !m.is_left()) return false;
  g_closeRequested = 0;
  // Pressed on the button, the program ends only when the button also goes
  // up over it; a release elsewhere cancels the request.
  if (!CloseReleasedOverButton(m.x, m.y)) return false;
  g_mainView->input.leftReleased = 0;
  return true;
}

void DrawGrip() {
  if (!g_mainView) return;
  putimage_alphatransparent(nullptr, g_mainView->gripImages[CurrentSkinColumn()], g_resizeGrip.x,
                            g_resizeGrip.y, 0xFF000000, 255);
}

void DrawFrameBorder(color_t colour) {
  const int w = g_window.width, h = g_window.height;
  setlinestyle(SOLID_LINE, 1);
  setcolor(colour);
  line(0, 0, w - 1, 0);
  line(0, 0, 0, h);
  line(w - 1, 0, w - 1, h);
  line(0, h - 1, w, h - 1);
}

// While the grip is dragged: the grid, the top bar, the size and the grip.
void DrawGripDragFrame(const InputState& input) {
  DrawBoardGrid();
  DrawTopBar(input);
  char size[32];
  std::snprintf(size, sizeof size, "%d x %d", g_window.width, g_window.height);
  setfont(45, 0, "Tahoma");
  setcolor(ArgbColor(255, 0, 0, 0));
  outtextxy(g_window.width / 2 - textwidth(size) / 2, g_window.height / 2 - textheight(size) / 2,
            size);
  setcolor(kResizeOutline[CurrentSkinColumn()]);
  rectangle(0, 0, g_window.width, g_window.height);
  DrawGrip();
}

void DrawBoardLayer(const InputState& input, int ctrl) {
  DrawBoardGrid();
  BlurBackdropStep(/*explorer=*/false);
  PIMAGE backdrop = g_mainView ? g_mainView->backdrop : nullptr;
  if (IsOptionOn(OptionSwitch::DEPTH_EFFECT) && backdrop)
    putimage_alphablend(nullptr, backdrop, g_backdropOffsetX, g_backdropOffsetY, kDepthAlpha);
  DrawBoard(input, ctrl);
}

// [x0, x1) x [y0, y1) of the frame in its background colour, within its
// drawing limit.
void ClearFrameRect(IMAGE& f, int x0, int y0, int x1, int y1) {
  if (f.limit.on) {
    x0 = std::max(x0, f.limit.left);
    y0 = std::max(y0, f.limit.top);
    x1 = std::min(x1, f.limit.right);
    y1 = std::min(y1, f.limit.bottom);
  }
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, f.width());
  y1 = std::min(y1, f.height());
  for (int y = y0; y < y1 && x0 < x1; ++y) std::fill(f.row(y) + x0, f.row(y) + x1, f.bkcolor);
}

// The frame cleared where the picture copied to its corner next will not
// cover it (all of it when the viewport moves or cuts that copy).
void ClearFrameAround(PCIMAGE picture) {
  const auto covers = [](const IMAGE::Viewport& v, int w, int h) {
    return v.left == 0 && v.top == 0 && (!v.clip || (v.right >= w && v.bottom >= h));
  };
  if (!picture || !g_frameImage || !covers(g_frameImage->viewport, g_frameImage->width(), g_frameImage->height())) {
    cleardevice(g_frameImage);
    return;
  }
  IMAGE& f = *g_frameImage;
  const int w = picture->width(), h = picture->height();
  ClearFrameRect(f, w, 0, f.width(), f.height());
  ClearFrameRect(f, 0, h, std::min(w, f.width()), f.height());
}

// The backdrop dimmed over the cleared frame is the same picture every
// frame until the backdrop changes: it is copied over the frame, not
// blended again, and what it covers needs no clearing first.
void DrawExplorerLayer() {
  BlurBackdropStep(/*explorer=*/true);
  PCIMAGE shown = ExplorerBackdropOver(getbkcolor(g_frameImage), kExplorerBackdropAlpha[CurrentSkinColumn()]);
  ClearFrameAround(shown);
  if (shown) putimage(0, 0, shown);
  if (g_relationExplorer) g_relationExplorer->Draw();
}

// The Ctrl+click selection: a short dark-red bar per selected card.
void DrawSelectionBars() {
  if (!g_mainView) return;
  const int n = std::min(g_mainView->multiSelect.count, MultiSelect::kCapacity);
  setcolor(kSelectionBar);
  for (int i = 0; i < n; ++i) {
    const int x = 77 + 52 * i;
    for (int y = 83; y <= 86; ++y) line(x, y, x + 40, y);
  }
}

}  // namespace

void DrawOpenPanels(const InputState& input) {
  if (FindOpenPanel(TIMELINE) >= 0) DrawTimelinePanel();
  for (int i = g_openPanels.count - 1; i >= 0; --i) {
    const int32_t id = g_openPanels.ids[i];
    if (id == TIMELINE) continue;
    if (id == BOARD_MANAGER && g_currentFrame != 0) continue;
    if (id == CASE_ASSESSMENT) DrawCaseAssessment();
    else if (id == PROBLEM_ASSESSMENT) DrawProblemAssessment();
    else if (!DrawBoardPanel(input, id) && !DrawBarPanel(id) && !DrawAssistantPanel(id))
      DrawPeerListPanel(id);
  }
}

int DrawMainFrame(InputState& input) {
  settarget(g_frameImage);
  ApplyPendingExplorerSentryMarks();
  const int ctrl = input.ctrlHeld ? 1 : 0;
  if (input.dragRegion == kDragGrip) {
    cleardevice(g_frameImage);
    DrawGripDragFrame(input);
    return 0;
  }
  if (input.viewLocked == 1) {
    cleardevice(g_frameImage);
    return DrawLockedView(input);
  }

  if (!ExplorerIsOpen()) {
    cleardevice(g_frameImage);
    DrawBoardLayer(input, ctrl);
  } else {
    DrawExplorerLayer();
  }
  if (g_mainView) g_mainView->DrawRulers();
  DrawOpenPanels(input);
  DrawProblemLabels();
  DrawTopBar(input);
  DrawToolBar();
  DrawSelectionBars();
  DrawModalOverlay();
  if (CloseReleased()) return -1;
  CreatePendingCardViews(input);
  if (ctrl) DrawCasePreview(input);
  DrawGrip();
  if (g_window.keepPosition != 0) DrawFrameBorder(kFrameBorder[CurrentSkinColumn()]);
  DrawProblemPicker(nullptr);
  DrawLinkDragOverlay(input, nullptr);
  // The window shows g_frameImage itself: nothing is left to copy.
  return 0;
}

int DrawFrameBehindBox(InputState& input) {
  settarget(g_frameImage);
  cleardevice(g_frameImage);
  DrawBoardGrid();
  DrawBoard(input, input.ctrlHeld ? 1 : 0);
  DrawOpenPanels(input);
  DrawProblemLabels();
  DrawTopBar(input);
  if (CloseReleased()) return -1;
  CreatePendingCardViews(input);
  DrawFrameBorder(kReducedFrameBorder);
  return 0;
}

int DrawLockedView(const InputState& input) {
  ObjectKey now{};
  MakeObjectKey(kKindDateStamp, &now);
  settarget(g_frameImage);
  if (g_mainView) putimage(0, 0, g_mainView->fullCache);
  setcolor(kClockText);
  char text[64];
  std::snprintf(text, sizeof text, "%d:%02d", now.hour, now.minute);
  setfont(90, 0, "Consolas");
  outtextxy(50, 110, text);
  int weekday = DayOfWeek(now.year, now.month, now.day);
  if (weekday < 1 || weekday > 7) weekday = 0;
  std::snprintf(text, sizeof text, "%d月%d日, %s", now.month, now.day, kWeekdays[weekday]);
  setfont(-48, 0, "Consolas");
  outtextxy(50, 210, text);
  DrawNewBox();
  DrawTopBar(input);
  return CloseReleased() ? -1 : 0;
}
