// Drawing the start page, back to front.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "shell/discovered_workspaces.h"
#include "shell/load_workspace_thread.h"
#include "shell/start_page.h"
#include "storage/recent_workspaces.h"
#include "storage/workspace_load.h"

namespace {

constexpr const char* kFace = "微软雅黑";

// The height is given to setfont negated, with width 0 so the face keeps its own proportions.
void Font(int height, PIMAGE target) { setfont(-height, 0, kFace, target); }

// The colour stays set on the target afterwards, and later bare outtextxy calls reuse whatever
// colour was last set.
void Text(int x, int y, std::string_view text, color_t color, PIMAGE target) {
  setcolor(color, target);
  outtextxy(x, y, text, target);
}

// Skin images carry their own transparency.
void Picture(PIMAGE target, PCIMAGE image, int x, int y) {
  // A missing skin image is skipped, drawing nothing.
  if (image) putimage_withalpha(target, image, x, y);
}

}  // namespace

// Row text is drawn into the List image, which is cleared each call and copied to kListX, kListY
// afterwards, so text wider than that image is cut off. Highlights, bars and lock icons go
// straight onto target.
void StartPage::DrawStartPage(PIMAGE target) {
  const StartImages& im = images;
  PIMAGE list = im.Get(StartImage::List);

  // 1. Background and the caption buttons.
  cleardevice(list);
  putimage(target, 0, 0, im.Get(StartImage::Background));
  // Button states are clamped to 0..2, so a state of 5 shows the third image instead of reading
  // past the array.
  static constexpr StartImage kMin[] = {StartImage::Min0, StartImage::Min1, StartImage::Min2};
  static constexpr StartImage kClose[] = {StartImage::Close0, StartImage::Close1,
                                          StartImage::Close2};
  Picture(target, im.Get(kMin[std::clamp(minimizeState, 0, 2)]), kMinX, kMinY);
  Picture(target, im.Get(kClose[std::clamp(closeState, 0, 2)]), kCloseX, kCloseY);
  // With a transparent background mode, text is drawn without boxes over the background.
  setbkmode(TRANSPARENT, target);

  // 2. Name.
  Font(42, target);
  Text(40, 70, "Tessaly 4", 0xFF000000, target);

  // 3. Tab captions.
  Font(24, target);
  // A caption is black when its tab is selected or hovered and grey otherwise, so both can be
  // black at once.
  Text(kRecentTabX, kRecentTabY, "最近使用的工作区",
       tab == 0 || recentTabHover ? 0xFF000000 : 0xFFC3C3C3, target);
  Text(kLanTabX, kLanTabY, "协作", tab == 1 || lanTabHover ? 0xFF000000 : 0xFFC3C3C3, target);

  // 4. Rows.
  Font(20, list);
  setbkmode(TRANSPARENT, list);
  setcolor(0xFF000000, list);
  // row walks the list from firstRow and k counts visible positions, so firstRow 3 draws rows 3, 4
  // and so on at k 0, 1, and so on.
  for (int row = firstRow, k = 0; row < rowCount && k < kVisibleRows; ++row, ++k) {
    const int top = kListY + kRowH * k;
    std::string name;
    bool inUse = false;
    if (tab == 0) {
      // The recent tab also stops at the recent list's own count.
      if (row >= g_recentList.count) break;
      const RecentEntry& e = g_recentList.entries[row];
      name = FieldText(e.displayName, sizeof e.displayName);
      inUse = e.inUse != 0;
    } else {
      name = DiscoveredWorkspaceName(row);
    }
    // The highlight goes into the list canvas before the name, so the text lies over it.
    if (row == hoveredRow) {
      putimage(target, 30, top, im.Get(StartImage::RowHighlight));
      putimage(list, 0, kRowH * k, im.Get(StartImage::RowHighlight));
    }
    outtextxy(0, 12 + kRowH * k, name, list);
    if (row == hoveredRow) {
      Picture(target, im.Get(StartImage::BarLeft), 30, top);
      Picture(target, im.Get(StartImage::BarRight), 365, top);
      if (tab == 0 && inUse) {
        Font(17, target);
        Text(500, 570, "这个工作区正在使用，不能重复打开。", 0xFF000000, target);
      }
    }
    // The lock icon marks every in-use row, hovered or not.
    if (inUse) Picture(target, im.Get(StartImage::Lock), 0, top);
  }

  // 5. List, track and thumb.
  putimage(target, kListX, kListY, list);
  // Pixels of 0xFF000000 in the track image are left out.
  putimage_alphatransparent(target, im.Get(StartImage::Track), kTrackX, kTrackY, 0xFF000000, 255);
  // A thumb as long as the track or longer is not drawn.
  if (thumbLength < kTrackH) {
    PIMAGE thumb = im.Get(thumbHover || thumbDragging ? StartImage::ThumbHot : StartImage::Thumb);
    // The thumb is cut at the track's end: with kTrackH 400, thumbPos 380 and thumbLength 50, only
    // 20 pixels are drawn.
    int shown = std::min(thumbLength, kTrackH - thumbPos);
    if (shown > 0) putimage(target, kTrackX, kTrackY + thumbPos, kTrackW, shown, thumb, 0, 0);
  }
  // 6. New and Open, and the rule under them.
  Picture(target, im.Get(newState ? StartImage::New1 : StartImage::New0), kNewX, kNewY);
  Picture(target, im.Get(openState ? StartImage::Open1 : StartImage::Open0), kOpenX, kOpenY);
  setcolor(0xFFE2E4E6, target);
  line(480, 178, 1000, 178, target);

  // 7. Headings.
  Font(20, target);
  Picture(target, im.Get(StartImage::Abc), 480, 203);
  Text(498, 218, "入门", 0xFF5A5A5A, target);
  Picture(target, im.Get(StartImage::Feat), 480, 398);
  Text(498, 413, "使用参考", 0xFF5A5A5A, target);

  // 8. Help and reference items.
  Font(16, target);
  for (int i = 0; i < kHelpItemCount; ++i)
    Text(helpItems[i].x, helpItems[i].y, helpItems[i].text,
         helpHover[i] ? 0xFF646464 : 0xFF232323, target);
  for (int i = 0; i < kReferenceItemCount; ++i)
    Text(referenceItems[i].x, referenceItems[i].y, referenceItems[i].text,
         referenceHover[i] ? 0xFF646464 : 0xFF232323, target);

  // 9. Status line.
  setcolor(0xFF050505, target);
  // The bar's right edge runs from 492 at 0% to 492+490 = 982 at 100%.
  if (g_startLoad.loadState.load() == kStartLoading) {
    float progress = std::clamp(g_workspaceLoadProgress.Percentage(), 0.0f, 100.0f);
    putimage(target, 486, 584, im.Get(StartImage::ProgressBackground));
    setfillcolor(0xFFFAFAFA, target);
    bar(486, 584, 492 + static_cast<int>(4.9f * progress), 616, target);
    char status[128];
    // snprintf cuts a long status to fit the 128-byte buffer.
    std::snprintf(status, sizeof status, "%.1f%%   %s", static_cast<double>(progress),
                  g_workspaceLoadProgress.Text().c_str());
    outtextxy(498, 590, status, target);
  } else {
    outtextxy(498, 590, g_startLoad.StatusText(), target);
  }

  // 10. Version, bottom right.
  Font(12, target);
  setcolor(0xFF969696, target);
  // The version is right-aligned to x 1092 and bottom-aligned to y 684, measured in the 12-pixel
  // font.
  outtextxy(1092 - textwidth(title, target), 684 - textheight(title, target), title, target);

  // 11. The hovered recent entry's full path.
  if (tab == 0 && hoveredRow >= 0 && hoveredRow < g_recentList.count) {
    // k is the hovered row's visible position, so with hoveredRow 5 and firstRow 3 the path box
    // sits at 273+2*kRowH.
    const int k = hoveredRow - firstRow;
    const RecentEntry& e = g_recentList.entries[hoveredRow];
    std::string path(FieldText(e.path, sizeof e.path));
    Font(11, target);
    const int top = 273 + kRowH * k;
    setfillcolor(0xFFEEF6FA, target);
    // The box runs 4 pixels left and 4 pixels right of the text, which starts at x 44.
    bar(40, top, 48 + textwidth(path, target), top + textheight(path, target), target);
    Text(44, top, path, 0xFF000000, target);
  }

  // 12. The nickname prompt.
  if (nick.isOpen()) nick.DrawNickPrompt(images, target);

  // 13. Border.
  setcolor(0xFFCDCDCD, target);
  rectangle(0, 0, kWidth, kHeight, target);
}
