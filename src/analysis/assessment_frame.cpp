// The window around the report: geometry, skin images and per-frame drawing.
#include <algorithm>
#include <string>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "analysis/report_layout.h"
#include "board/panels/panel_stack.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace {

// One colour set per skin; Colours() picks index 1 for the white skin.
struct FrameColours {
  color_t header, border, page, tabText, selectedTabText, tabCorner, minimisedTitle, title;
};
// The title beside the tabs stands on the header: light grey on the dark
// header, the minimised title's near-black on the light one (light grey
// there is barely readable).
constexpr FrameColours kFrameColours[2] = {
    {0xff172931, 0xff356a8d, 0xff0d1b22, 0xfffcfcfc, 0xfff5f5f5, 0xff1b313b, 0xfffcfcfc, 0xffc8c9ca},  // STARS
    {0xffeaeced, 0xffcac9cd, 0xfffcfcfc, 0xff000000, 0xff000000, 0xfff3f4f5, 0xff010101, 0xff010101},  // WHITE
};

const FrameColours& Colours() { return kFrameColours[AssessmentWhiteSkin() ? 1 : 0]; }

// Layout puts the close button 46 px and the minimise button 91 px from the right edge, so the two
// 45 px buttons sit 1 px from the edge and from each other.
constexpr int kButtonW = 45, kButtonH = 20;
// Indexes into buttons in the order LoadImages loads "UPDATE_MIN_", "UPDATE_MAX_", "UPDATE_NO_".
enum Button { kMinimise = 0, kRestore = 1, kClose = 2 };

// The size passed to newimage is raised to at least 1, so a zero or negative window size still
// yields an image.
ImagePtr Filled(int w, int h, color_t colour) {
  ImagePtr image(newimage(w > 0 ? w : 1, h > 0 ? h : 1));
  setfillcolor(colour, image.get());
  bar(0, 0, w, h, image.get());
  return image;
}

// The result of getimage is not checked; a missing name leaves the image returned by newimage().
ImagePtr LoadNamed(const std::string& name) {
  ImagePtr image(newimage());
  getimage(image.get(), "IMGS", name.c_str());
  return image;
}

// Slot 1 holds the hover face, slot 0 the normal one; a null target draws straight onto the
// screen.
void PutButton(const ImagePtr (&images)[2], bool hovered, int x, int y) {
  PutKeyed(nullptr, images[hovered ? 1 : 0].get(), x, y);
}

}  // namespace

// When minimised, the buttons sit at the right end of the title bar, and the panel is given the
// bar's 32 px height instead of the window's size. Tabs run left to right from x 12 with 2 px
// gaps.
void CAssessmentWindow::Layout() {
  const int w = minimised ? titleWidth : width;
  closeButton = Rect{x + w - 46, y + 1, kButtonW, kButtonH};
  minimiseButton = Rect{x + w - 91, y + 1, kButtonW, kButtonH};
  int tx = 12;
  for (int i = 0; i < kAssessmentTabs; ++i) {
    tabX[i] = tx;
    tx += tabWidth[i] + 2;
  }
  PlacePanel(traits.panelId, x, y, minimised ? titleWidth : width, minimised ? 32 : height);
}

void CAssessmentWindow::ClampPosition(int32_t px, int32_t py) {
  const int d = minimised ? titleWidth : width;
  if (px + d < 60) px = 80 - d;
  else if (px + 50 >= g_window.width) px = g_window.width - 50;
  // Both title buttons, at the right end, stay inside the main window where
  // the pointer reaches them, wherever the window was dropped.
  constexpr int kButtonsSpan = 91;  // from the minimise button's left to the right end
  px = std::max(std::min(px, g_window.width - d), kButtonsSpan - d);
  // A top above 130 is set to 112; a window whose top 48 px reach past the bottom is set 30 px
  // above it.
  if (py < 130) py = 112;
  else if (py + 48 > g_window.height) py = g_window.height - 30;
  x = px;
  y = py;
  // The move origin follows the clamped position, so the next drag starts from where the window
  // really is.
  moveStartX = x;
  moveStartY = y;
  Layout();
}

void CAssessmentWindow::FitInMainWindow() {
  // Below the top bar and the tool bar (65 px each), which are drawn over
  // the panels: the title buttons stay in sight.
  constexpr int kTop = 130;
  // The height room is at least 100 px and the width room at least 1 px. This keeps both clamp
  // ranges from having a low end above the high end.
  const int roomW = std::max<int>(g_window.width, 1), roomH = std::max<int>(g_window.height - kTop, 100);
  const int w = std::min(wantedWidth, roomW), h = std::min(wantedHeight, roomH);
  const bool resized = w != width || h != height;
  width = w;
  height = h;
  x = std::clamp<int32_t>(x, 0, roomW - width);
  y = std::clamp<int32_t>(y, kTop, kTop + roomH - height);
  moveStartX = x;
  moveStartY = y;
  // Recorded so that RelayoutAssessmentWindows can tell a new main window size from any other
  // relayout.
  fittedToWidth = g_window.width;
  fittedToHeight = g_window.height;
  Layout();
  if (resized) frameImage.reset();  // the next frame makes the images of the new size
}

// The 32 px high bar shown while minimised. The 8 px corner pieces sit at x 0 and titleWidth-8,
// and at y 0 and 24.
void CAssessmentWindow::BuildTitleBar() {
  const FrameColours& c = Colours();
  titleBar = Filled(titleWidth, 32, c.header);
  setcolor(c.border, titleBar.get());
  rectangle(0, 0, titleWidth, 32, titleBar.get());
  PIMAGE t = titleBar.get();
  // The shell's frame corners: the menu margins, then the card margins below.
  PutKeyed(t, g_skinTable.menuCorners[0].get(), 0, 0);
  PutKeyed(t, g_skinTable.menuCorners[1].get(), 0, 24);
  PutKeyed(t, g_skinTable.menuCorners[2].get(), titleWidth - 8, 0);
  PutKeyed(t, g_skinTable.menuCorners[3].get(), titleWidth - 8, 24);
}

// Reads width and height, so FitInMainWindow or ClampPosition has to have set them first. Every
// skin-dependent image is rebuilt here, including the title bar.
void CAssessmentWindow::LoadImages() {
  const bool white = AssessmentWhiteSkin();
  const FrameColours& c = Colours();
  const std::string prefix = white ? "WHITE_" : "STARS_";
  blackListPull = LoadNamed("BLACK_LIST_PULL");
  const char* names[3] = {"UPDATE_MIN_", "UPDATE_MAX_", "UPDATE_NO_"};
  for (int b = 0; b < 3; ++b)
    for (int h = 0; h < 2; ++h) buttons[b][h] = LoadNamed(prefix + names[b] + std::to_string(h));

  for (int i = 0; i < kAssessmentTabs; ++i)
    for (int s = 0; s < 2; ++s) {
      // State 1 uses the selected text colour and corner pixels. Draw shows it for a hovered tab;
      // the current tab is marked by its underline instead.
      ImagePtr tab = Filled(tabWidth[i], tabHeight[i], c.header);
      setbkmode(TRANSPARENT, tab.get());
      setfont(13, 0, "微软雅黑", tab.get());
      setcolor(s ? c.selectedTabText : c.tabText, tab.get());
      outtextxy(10, 3, kAssessmentTabLabels[i], tab.get());
      if (s) {
        putpixel(0, 0, c.tabCorner, tab.get());
        putpixel(tabWidth[i] - 1, 0, c.tabCorner, tab.get());
      }
      tabImages[i][s] = std::move(tab);
    }

  // A 58 px header band over the page colour; the bottom corners use the margin pieces, which are
  // 7 px wide, not the 8 px menu ones.
  frameImage = Filled(width, height, c.page);
  PIMAGE f = frameImage.get();
  setfillcolor(c.header, f);
  bar(0, 0, width, 58, f);
  setcolor(c.border, f);
  rectangle(0, 0, width, height, f);
  PutKeyed(f, g_skinTable.menuCorners[0].get(), 0, 0);
  PutKeyed(f, g_skinTable.marginCorners[1].get(), 0, height - 7);
  PutKeyed(f, g_skinTable.menuCorners[2].get(), width - 8, 0);
  PutKeyed(f, g_skinTable.marginCorners[3].get(), width - 7, height - 7);

  // Drawn at y+70, leaving the header, tabs and underline above it.
  pageImage = Filled(width - 2, height - 80, c.page);
  setbkmode(TRANSPARENT, pageImage.get());
  BuildTitleBar();
  BuildStatusBar(report, statusBar.get(), white);
}

void CAssessmentWindow::Draw() {
  // A null frame image means the images were never built or were reset by a resize, so they are
  // rebuilt together with the report.
  if (!frameImage) {
    LoadImages();
    PaintReport();
  }
  // The key nodes are pushed to the explorer as pulse rings once. While the explorer is closed,
  // remark stays set and the push is tried again on the next frame.
  if (remark && ExplorerIsOpen()) {
    for (int k = 0; k < report.keyCount; ++k) {
      const RelatedNode& n = report.nodes[report.keyNodes[k]];
      SetExplorerPulseRing(n.actual, n.node);
    }
    remark = 0;
  }
  const FrameColours& c = Colours();
  if (minimised) {
    putimage(x, y, titleBar.get());
    // Minimised, the restore face takes the minimise button's place.
    PutButton(buttons[kRestore], buttonHover[kRestore] == 1, minimiseButton.x, minimiseButton.y);
    PutButton(buttons[kClose], buttonHover[kClose] == 1, closeButton.x, closeButton.y);
    setfont(13, 0, "微软雅黑");
    setbkmode(TRANSPARENT);
    setcolor(c.minimisedTitle);
    outtextxy(x + 8, y + 6, title);
    return;
  }
  PutKeyed(nullptr, frameImage.get(), x, y);
  PutButton(buttons[kMinimise], buttonHover[kMinimise] == 1, minimiseButton.x, minimiseButton.y);
  PutButton(buttons[kClose], buttonHover[kClose] == 1, closeButton.x, closeButton.y);
  PCIMAGE hoverLine = g_assessmentHooks.tabUnderline ? g_assessmentHooks.tabUnderline(false) : nullptr;
  PCIMAGE currentLine = g_assessmentHooks.tabUnderline ? g_assessmentHooks.tabUnderline(true) : nullptr;
  for (int i = 0; i < kAssessmentTabs; ++i) {
    putimage(x + tabX[i], y + 18, tabImages[i][tabHover[i] == 1 ? 1 : 0].get());
    // The underline hook is optional. A line is stretched to the tab's width less 20 and inset by
    // 10, for the current tab or a hovered one.
    PCIMAGE line = i == currentTab ? currentLine : tabHover[i] == 1 ? hoverLine : nullptr;
    if (line)
      putimage(x + tabX[i] + 10, y + 42, tabWidth[i] - 20, 2, line, 0, 0, getwidth(line), getheight(line));
  }
  setfont(14, 0, "微软雅黑");
  setbkmode(TRANSPARENT);
  setcolor(c.title);
  outtextxy(x + tabX[kAssessmentTabs - 1] + 80, y + 21, title);
  putimage(x + 1, y + 70, pageImage.get());

  // Clips the hover drawing to the page area, then gives the whole main window back to the drawing
  // that follows.
  setviewport(x, y + 70, x + width, y + height - 2, 1);
  DrawHover();
  setviewport(0, 0, g_window.width, g_window.height, 1);

  if (resizing) {
    // The dark rectangle offset by 1 px under the light one gives the resize outline a shadow.
    setcolor(0xff0a0a0a);
    rectangle(x + 1, y + 1, resizeX + 1, resizeY + 1);
    setcolor(0xfff0f0f0);
    rectangle(x, y, resizeX, resizeY);
  }
  if (g_assessmentHooks.resizeGrip) PutKeyed(nullptr, g_assessmentHooks.resizeGrip(), x + width - 15, y + height - 15);
}

void DrawCaseAssessment() {
  if (g_caseAssessment && g_caseAssessment->open) g_caseAssessment->Draw();
}

void DrawProblemAssessment() {
  if (g_problemAssessment && g_problemAssessment->open) g_problemAssessment->Draw();
}

// LoadImages runs for every existing window, open or not; the report is repainted only for open
// ones.
void RelayoutAssessmentWindows(bool skinChanged) {
  for (CAssessmentWindow* w : {g_caseAssessment, g_problemAssessment}) {
    if (!w) continue;
    if (skinChanged) w->BuildTitleBar();
    // A new size of the main window fits the window in again; any other
    // relayout only keeps it on the screen, where the user put it.
    if (w->fittedToWidth != g_window.width || w->fittedToHeight != g_window.height) w->FitInMainWindow();
    else w->ClampPosition(w->x, w->y);
    w->LoadImages();
    if (w->open) w->PaintReport();
  }
}
