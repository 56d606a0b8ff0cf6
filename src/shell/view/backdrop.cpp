#include "shell/view/backdrop.h"

#include "analysis/explorer.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/timeline_panel.h"
#include "board/state/app_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/blur.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_draw.h"
#include "shell/view/board_draw.h"
#include "shell/view/board_grid.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/problem_store.h"

int32_t g_backdropBlurCount = kBackdropBlurDone;
int32_t g_backdropOffsetX = 0;
int32_t g_backdropOffsetY = 0;

namespace {

constexpr int kBoardBlurFrames = 30;
constexpr int kExplorerBlurFrames = 15;
constexpr int kStartBlurs = 15;
constexpr color_t kNoProblemText = 0xFFFCFC54;
constexpr color_t kNoProblemRing = 0xFFFFC90E;

// Raised by every change of the backdrop's pixels.
uint64_t g_backdropGeneration = 0;

// ExplorerBackdropOver's picture and what it was made from.
struct BlendedBackdrop {
  std::unique_ptr<IMAGE> image;
  PCIMAGE from = nullptr;
  uint64_t generation = 0;
  color_t ground = 0;
  int alpha = -1;
};
BlendedBackdrop g_blended;

// A new backdrop at window size in the skin's background colour, made the
// drawing target.
PIMAGE NewBackdrop(CMainView& view) {
  FreeImage(&view.backdrop);
  view.backdrop = newimage(g_window.width, g_window.height);
  setbkcolor(SkinBackgroundColour(CurrentSkinColumn()), view.backdrop);
  cleardevice(view.backdrop);
  setbkmode(TRANSPARENT, view.backdrop);
  settarget(view.backdrop);
  NoteBackdropChanged();
  return view.backdrop;
}

void BlurAtOnce(PIMAGE image) {
  for (int i = 0; i < kStartBlurs; ++i) imagefilter_blurring(image, 240, 256);
  NoteBackdropChanged();
}

}  // namespace

void RefreshBoardBackdrop() {
  if (!g_mainView) return;
  if (ExplorerIsOpen()) {
    g_backdropBlurCount = kBackdropBlurDone;
    return;
  }
  PIMAGE backdrop = NewBackdrop(*g_mainView);
  // Cards and their lines draw into the board canvas and make it the target
  // again after each image of their own: for this picture it is the backdrop.
  PIMAGE const boardCanvas = g_boardCanvas;
  g_boardCanvas = backdrop;
  DrawBoardGrid();
  DrawBoard(g_mainView->input, 0);
  settarget(backdrop);
  g_mainView->DrawRulers();
  // The timeline as the frame shows it; its scroll and pulse step with the
  // frames, not with this picture.
  if (g_timelinePanel && FindOpenPanel(TIMELINE) >= 0) g_timelinePanel->Paint(backdrop);
  if (g_navigator && g_currentFrame == 0) g_navigator->Draw(backdrop);
  g_boardCanvas = boardCanvas;
  settarget(g_frameImage);
  NoteBackdropChanged();
  g_backdropBlurCount = 0;
}

void RefreshExplorerBackdrop() {
  if (!g_mainView) return;
  if (!ExplorerIsOpen()) {
    g_backdropBlurCount = kBackdropBlurDone;
    return;
  }
  PIMAGE backdrop = NewBackdrop(*g_mainView);
  RenderExplorerBackdrop(backdrop);
  settarget(g_frameImage);
  NoteBackdropChanged();
  g_animationMode = ANIM_NONE;
  g_backdropBlurCount = 0;
}

void CMainView::PaintProblemBackdrop() {
  if (g_problemTable.root.count == 0) {
    PIMAGE image = NewBackdrop(*this);
    const int cx = g_window.width / 2, cy = g_window.height / 2;
    setcolor(kNoProblemText);
    setfont(-16, 0, "微软雅黑");
    outtextxy(cx + 8, cy - 20, "暂时没有问题");
    circle(cx + 3, cy + 3, 100);
    setcolor(kNoProblemRing);
    circle(cx + 3, cy + 4, 100);
    settarget(g_frameImage);
    g_backdropBlurCount = kBackdropBlurDone;
    BlurAtOnce(image);
    return;
  }
  // Painted aside first: without a selected problem the old backdrop stays.
  PIMAGE image = newimage(g_window.width, g_window.height);
  setbkcolor(SkinBackgroundColour(CurrentSkinColumn()), image);
  cleardevice(image);
  setbkmode(TRANSPARENT, image);
  settarget(image);
  const bool painted = PaintProblemExplorer(input, image);
  settarget(g_frameImage);
  if (!painted) {
    delimage(image);
    return;
  }
  FreeImage(&backdrop);
  backdrop = image;
  g_animationMode = ANIM_NONE;
  g_backdropBlurCount = kBackdropBlurDone;
  BlurAtOnce(backdrop);
}

void RepaintBackdropAfterSkinChange(int32_t* explorerState) {
  if (!g_mainView) return;
  if (ExplorerIsOpen()) {
    const int32_t state = *explorerState;
    *explorerState = -1;
    RefreshBoardBackdrop();
    *explorerState = state;
  } else if (g_timelinePanel) {
    g_mainView->PaintProblemBackdrop();
  }
}

void CMainView::StretchBackdrop() {
  if (!backdrop) return;
  PIMAGE stretched = newimage(g_window.width, g_window.height);
  // From the picture's own size: the size before the resize may not be
  // the size it was painted at.
  putimage(stretched, 0, 0, g_window.width, g_window.height, backdrop, 0, 0, getwidth(backdrop),
           getheight(backdrop));
  FreeImage(&backdrop);
  backdrop = stretched;
  NoteBackdropChanged();
}

void BlurBackdropStep(bool explorer) {
  PIMAGE backdrop = g_mainView ? g_mainView->backdrop : nullptr;
  const int limit = explorer ? kExplorerBlurFrames : kBoardBlurFrames;
  if (g_backdropBlurCount >= limit) return;
  if (backdrop) {
    if (!explorer) {
      if (g_backdropBlurCount % 2 == 0) imagefilter_blurring(backdrop, 240, 256);
    } else if (CurrentSkinColumn() == SKIN_WHITE) {
      imagefilter_blurring(backdrop, 240, 250);
    } else {
      imagefilter_blurring(backdrop, 127, 240);
    }
    NoteBackdropChanged();
  }
  ++g_backdropBlurCount;
  RequestRedraw();  // the blur is spread over the frames that follow
}

void NoteBackdropChanged() { ++g_backdropGeneration; }

PCIMAGE ExplorerBackdropOver(color_t ground, int alpha) {
  PCIMAGE backdrop = g_mainView ? g_mainView->backdrop : nullptr;
  if (!backdrop) return nullptr;
  BlendedBackdrop& b = g_blended;
  if (b.image && b.from == backdrop && b.generation == g_backdropGeneration && b.ground == ground &&
      b.alpha == alpha && b.image->width() == backdrop->width() && b.image->height() == backdrop->height())
    return b.image.get();
  if (!b.image || b.image->width() != backdrop->width() || b.image->height() != backdrop->height())
    b.image = std::make_unique<IMAGE>(backdrop->width(), backdrop->height());
  std::fill_n(b.image->pixels(), static_cast<size_t>(backdrop->width()) * backdrop->height(), ground);
  putimage_alphablend(b.image.get(), backdrop, 0, 0, alpha);
  b.from = backdrop;
  b.generation = g_backdropGeneration;
  b.ground = ground;
  b.alpha = alpha;
  return b.image.get();
}
