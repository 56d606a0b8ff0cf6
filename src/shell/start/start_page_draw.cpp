// Drawing the start page, back to front.
#include <algorithm>
#include <cstdio>
#include <string>

#include "collab/discovered_workspaces.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/start/start_page.h"
#include "storage/recent_workspaces.h"
#include "storage/workspace_load.h"

namespace {

constexpr const char* kFace = "微软雅黑";

// A negative height asks for the character height rather than the cell height, as in a Windows
// font request.
void Font(int height, PIMAGE target) { setfont(-height, 0, kFace, target); }

void Text(Point at, std::string_view text, color_t color, PIMAGE target) {
  setcolor(color, target);
  outtextxy(at.x, at.y, text, target);
}

// Skin images carry their own transparency.
void Picture(PIMAGE target, PCIMAGE image, Point at) {
  // Null images, never made, are skipped.
  if (image) putimage_withalpha(target, image, at.x, at.y);
}

// Any state other than kNormal lights the item.
bool Lit(ButtonState state) { return state != ButtonState::kNormal; }

// The list image is drawn afresh every frame; the window under it too.
void DrawBackgroundAndCaptionButtons(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  const StartImages& im = page.images;
  // cleardevice wipes the last frame's names and highlight from the list image before DrawListRows
  // writes into it.
  cleardevice(im.Get(StartImage::kList));
  putimage(target, 0, 0, im.Get(StartImage::kBackground));
  static constexpr StartImage kMin[] = {StartImage::kMin0, StartImage::kMin1, StartImage::kMin2};
  static constexpr StartImage kClose[] = {StartImage::kClose0, StartImage::kClose1,
                                          StartImage::kClose2};
  // The state's numeric value picks one of the three images in the arrays above.
  Picture(target, im.Get(kMin[static_cast<int>(page.minimizeState)]), l.minimize.corner());
  Picture(target, im.Get(kClose[static_cast<int>(page.closeState)]), l.close.corner());
  // Text drawn later on the window gets no background box.
  setbkmode(TRANSPARENT, target);
}

// The shown tab's caption and a hovered one are dark.
void DrawNameAndTabs(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  Font(42, target);
  Text(l.name, "Tessaly 4", 0xFF000000, target);
  Font(24, target);
  auto tabColor = [&](StartTab which, ButtonState state) {
    return page.tab == which || Lit(state) ? 0xFF000000 : 0xFFC3C3C3;
  };
  Text(l.recentTab.corner(), "最近使用的工作区", tabColor(StartTab::kRecent, page.recentTabState),
       target);
  Text(l.lanTab.corner(), "协作", tabColor(StartTab::kLan, page.lanTabState), target);
}

// The name a row shows and whether its workspace is open elsewhere; false
// past the end of the recent list.
bool RowLabel(const StartPage& page, int row, std::string* name, bool* inUse) {
  *inUse = false;
  // On the LAN tab every row up to rowCount takes its name from discovery and is never in use.
  if (page.tab != StartTab::kRecent) {
    *name = DiscoveredWorkspaceName(row);
    return true;
  }
  if (row >= g_recentList.count) return false;
  const RecentEntry& e = g_recentList.entries[row];
  *name = FieldText(e.displayName, sizeof e.displayName);
  *inUse = e.inUse != 0;
  return true;
}

// The names go into the list image (drawn onto the window afterwards); the
// hovered row's highlight goes into both, its bars and the in-use message
// onto the window.
void DrawListRows(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  const StartImages& im = page.images;
  PIMAGE list = im.Get(StartImage::kList);
  Font(20, list);
  setbkmode(TRANSPARENT, list);
  setcolor(0xFF000000, list);
  for (int row = page.firstRow, k = 0; row < page.rowCount && k < StartPageLayout::kVisibleRows;
       ++row, ++k) {
    // top is the row's y on the window, and inList is its y inside the list image: slot 2 with a
    // rowHeight of 40 sits at 80 in the list image.
    const int top = l.Row(k).y, inList = l.rowHeight * k;
    std::string name;
    bool inUse = false;
    // A recent list that shrank below rowCount ends the rows early.
    if (!RowLabel(page, row, &name, &inUse)) break;
    const bool hovered = row == page.hoveredRow;
    if (hovered) {
      // The list image is drawn over the window afterwards, so the highlight also goes into it, at
      // the row's place there.
      putimage(target, l.rowHighlight.x, top, im.Get(StartImage::kRowHighlight));
      putimage(list, 0, inList, im.Get(StartImage::kRowHighlight));
    }
    outtextxy(0, l.rowTextY + inList, name, list);
    if (hovered) {
      Picture(target, im.Get(StartImage::kBarLeft), {l.barLeftX, top});
      Picture(target, im.Get(StartImage::kBarRight), {l.barRightX, top});
      if (page.tab == StartTab::kRecent && inUse) {
        Font(17, target);
        Text(l.inUseMessage, "这个工作区正在使用，不能重复打开。", 0xFF000000, target);
      }
    }
    // The lock shows on every in-use row, hovered or not.
    if (inUse) Picture(target, im.Get(StartImage::kLock), {l.lockX, top});
  }
}

void DrawListAndScrollBar(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  const StartImages& im = page.images;
  // The list image, now holding this frame's names and highlight, is copied over the window after
  // the rows were drawn.
  putimage(target, l.list.x, l.list.y, im.Get(StartImage::kList));
  // Black pixels of the track are left out, and the rest are drawn fully opaque.
  putimage_alphatransparent(target, im.Get(StartImage::kTrack), l.track.x, l.track.y, 0xFF000000,
                            255);
  // A thumb that fills the track (eight rows or fewer) is not drawn.
  if (page.thumbLength >= l.track.h) return;
  PIMAGE thumb =
      im.Get(page.thumbHover || page.thumbDragging ? StartImage::kThumbHot : StartImage::kThumb);
  // Clipped to the track.
  const Rect at = l.Thumb(page.thumbPos, std::min(page.thumbLength, l.track.h - page.thumbPos));
  // A thumb at or past the track's end draws nothing.
  if (at.h > 0) putimage(target, at.x, at.y, at.w, at.h, thumb, 0, 0);
}

// New and Open show their hover looks (pressed they look normal), with the
// rule under them and the two headings of the links.
void DrawButtonsAndHeadings(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  const StartImages& im = page.images;
  Picture(target,
          im.Get(page.newState == ButtonState::kHover ? StartImage::kNew1 : StartImage::kNew0),
          l.newButton.corner());
  Picture(target,
          im.Get(page.openState == ButtonState::kHover ? StartImage::kOpen1 : StartImage::kOpen0),
          l.openButton.corner());
  setcolor(0xFFE2E4E6, target);
  line(l.ruleFrom.x, l.ruleFrom.y, l.ruleTo.x, l.ruleTo.y, target);
  Font(20, target);
  Picture(target, im.Get(StartImage::kAbc), l.abcIcon);
  Text(l.abcHeading, "入门", 0xFF5A5A5A, target);
  Picture(target, im.Get(StartImage::kFeat), l.featIcon);
  Text(l.featHeading, "使用参考", 0xFF5A5A5A, target);
}

void DrawLinkItems(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  Font(16, target);
  for (int i = 0; i < StartPage::kHelpItemCount; ++i)
    Text(l.helpItems[i].area.corner(), l.helpItems[i].text,
         Lit(page.helpStates[i]) ? 0xFF646464 : 0xFF232323, target);
  for (int i = 0; i < StartPage::kReferenceItemCount; ++i)
    Text(l.referenceItems[i].area.corner(), l.referenceItems[i].text,
         Lit(page.referenceStates[i]) ? 0xFF646464 : 0xFF232323, target);
}

// While a workspace loads: its progress bar and percentage before the text.
void DrawStatusLine(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  setcolor(0xFF050505, target);
  if (g_startLoad.loadState.load() != StartLoadPhase::kLoading) {
    // In any phase other than kLoading, only the status text is written.
    outtextxy(l.status.x, l.status.y, g_startLoad.StatusText(), target);
    return;
  }
  // Clamping keeps the bar within progressBarRight0 + 100 * progressPerPercent, even for a
  // percentage out of range.
  float progress = std::clamp(g_workspaceLoadProgress.Percentage(), 0.0f, 100.0f);
  const Rect& back = l.progress;
  putimage(target, back.x, back.y, page.images.Get(StartImage::kProgressBackground));
  setfillcolor(0xFFFAFAFA, target);
  // The right edge grows from progressBarRight0 by progressPerPercent per percent: at 2.5 pixels
  // per percent, 40% reaches 100 pixels past it.
  bar(back.x, back.y, l.progressBarRight0 + static_cast<int>(l.progressPerPercent * progress),
      back.bottom(), target);
  // A joined copy's load shows where the copy went, as its join said.
  const std::string said = g_startLoad.StatusText();
  char status[128];
  // With no status text, the load's own progress text follows the percentage; a line longer than
  // the buffer is cut off, and snprintf still ends it with a zero byte.
  std::snprintf(status, sizeof status, "%.1f%%   %s", static_cast<double>(progress),
                said.empty() ? g_workspaceLoadProgress.Text().c_str() : said.c_str());
  outtextxy(l.status.x, l.status.y, status, target);
}

// Right-aligned in the bottom right corner.
void DrawVersion(const StartPage& page, PIMAGE target) {
  const Point corner = page.layout.versionCorner;
  Font(12, target);
  setcolor(0xFF969696, target);
  // Subtracting the text's width and height puts its bottom right corner on versionCorner.
  outtextxy(corner.x - textwidth(page.title, target), corner.y - textheight(page.title, target),
            page.title, target);
}

// The hovered recent entry's full path, on a box under its row.
void DrawHoveredPath(const StartPage& page, PIMAGE target) {
  const StartPageLayout& l = page.layout;
  const int row = page.hoveredRow;
  if (page.tab != StartTab::kRecent || row < 0 || row >= g_recentList.count) return;
  const RecentEntry& e = g_recentList.entries[row];
  std::string path(FieldText(e.path, sizeof e.path));
  Font(11, target);
  // The box goes at the hovered row's on-screen slot: hoveredRow 12 with firstRow 10 is slot 2,
  // two rowHeights below pathText.
  const Point at{l.pathText.x, l.pathText.y + l.rowHeight * (row - page.firstRow)};
  setfillcolor(0xFFEEF6FA, target);
  // The box is as wide as the path plus pathMargin on each side, and as tall as one text line.
  bar(at.x - l.pathMargin, at.y, at.x + textwidth(path, target) + l.pathMargin,
      at.y + textheight(path, target), target);
  Text(at, path, 0xFF000000, target);
}

}  // namespace

// Each step paints over the ones before it, so the call order is the stacking order: the hovered
// path's box lies over the list and links, and the nick prompt lies over everything but the
// border.
void StartPage::DrawStartPage(PIMAGE target) {
  DrawBackgroundAndCaptionButtons(*this, target);
  DrawNameAndTabs(*this, target);
  DrawListRows(*this, target);
  DrawListAndScrollBar(*this, target);
  DrawButtonsAndHeadings(*this, target);
  DrawLinkItems(*this, target);
  DrawStatusLine(*this, target);
  DrawVersion(*this, target);
  DrawHoveredPath(*this, target);
  if (nick.isOpen()) nick.DrawNickPrompt(images, target);
  const Rect& window = layout.window;
  setcolor(0xFFCDCDCD, target);
  // The one-pixel border is drawn after everything else, so nothing covers it.
  rectangle(window.x, window.y, window.right(), window.bottom(), target);
}
