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

void Font(int height, PIMAGE target) { setfont(-height, 0, kFace, target); }

void Text(Point at, std::string_view text, color_t color, PIMAGE target) {
  setcolor(color, target);
  outtextxy(at.x, at.y, text, target);
}

// Skin images carry their own transparency.
void Picture(PIMAGE target, PCIMAGE image, Point at) {
  if (image) putimage_withalpha(target, image, at.x, at.y);
}

bool Lit(ButtonState state) { return state != ButtonState::kNormal; }

}  // namespace

void StartPage::DrawStartPage(PIMAGE target) {
  const StartPageLayout& l = layout;
  const StartImages& im = images;
  PIMAGE list = im.Get(StartImage::kList);

  // 1. Background and the caption buttons.
  cleardevice(list);
  putimage(target, 0, 0, im.Get(StartImage::kBackground));
  static constexpr StartImage kMin[] = {StartImage::kMin0, StartImage::kMin1, StartImage::kMin2};
  static constexpr StartImage kClose[] = {StartImage::kClose0, StartImage::kClose1,
                                          StartImage::kClose2};
  Picture(target, im.Get(kMin[static_cast<int>(minimizeState)]), l.minimize.corner());
  Picture(target, im.Get(kClose[static_cast<int>(closeState)]), l.close.corner());
  setbkmode(TRANSPARENT, target);

  // 2. Name.
  Font(42, target);
  Text(l.name, "Tessaly 4", 0xFF000000, target);

  // 3. Tab captions: the shown tab and a hovered one dark.
  Font(24, target);
  auto tabColor = [&](StartTab which, ButtonState state) {
    return tab == which || Lit(state) ? 0xFF000000 : 0xFFC3C3C3;
  };
  Text(l.recentTab.corner(), "最近使用的工作区", tabColor(StartTab::kRecent, recentTabState),
       target);
  Text(l.lanTab.corner(), "协作", tabColor(StartTab::kLan, lanTabState), target);

  // 4. Rows, into the list image.
  Font(20, list);
  setbkmode(TRANSPARENT, list);
  setcolor(0xFF000000, list);
  for (int row = firstRow, k = 0; row < rowCount && k < StartPageLayout::kVisibleRows; ++row, ++k) {
    const int top = l.Row(k).y, inList = l.rowHeight * k;
    std::string name;
    bool inUse = false;
    if (tab == StartTab::kRecent) {
      if (row >= g_recentList.count) break;
      const RecentEntry& e = g_recentList.entries[row];
      name = FieldText(e.displayName, sizeof e.displayName);
      inUse = e.inUse != 0;
    } else {
      name = DiscoveredWorkspaceName(row);
    }
    if (row == hoveredRow) {
      putimage(target, l.rowHighlight.x, top, im.Get(StartImage::kRowHighlight));
      putimage(list, 0, inList, im.Get(StartImage::kRowHighlight));
    }
    outtextxy(0, l.rowTextY + inList, name, list);
    if (row == hoveredRow) {
      Picture(target, im.Get(StartImage::kBarLeft), {l.barLeftX, top});
      Picture(target, im.Get(StartImage::kBarRight), {l.barRightX, top});
      if (tab == StartTab::kRecent && inUse) {
        Font(17, target);
        Text(l.inUseMessage, "这个工作区正在使用，不能重复打开。", 0xFF000000, target);
      }
    }
    if (inUse) Picture(target, im.Get(StartImage::kLock), {l.lockX, top});
  }

  // 5. List, track and thumb.
  putimage(target, l.list.x, l.list.y, list);
  putimage_alphatransparent(target, im.Get(StartImage::kTrack), l.track.x, l.track.y, 0xFF000000,
                            255);
  if (thumbLength < l.track.h) {
    PIMAGE thumb = im.Get(thumbHover || thumbDragging ? StartImage::kThumbHot : StartImage::kThumb);
    // Clipped to the track.
    const Rect at = l.Thumb(thumbPos, std::min(thumbLength, l.track.h - thumbPos));
    if (at.h > 0) putimage(target, at.x, at.y, at.w, at.h, thumb, 0, 0);
  }
  // 6. New and Open (their hover looks; pressed they look normal), and the
  // rule under them.
  Picture(target, im.Get(newState == ButtonState::kHover ? StartImage::kNew1 : StartImage::kNew0),
          l.newButton.corner());
  Picture(target,
          im.Get(openState == ButtonState::kHover ? StartImage::kOpen1 : StartImage::kOpen0),
          l.openButton.corner());
  setcolor(0xFFE2E4E6, target);
  line(l.ruleFrom.x, l.ruleFrom.y, l.ruleTo.x, l.ruleTo.y, target);

  // 7. Headings.
  Font(20, target);
  Picture(target, im.Get(StartImage::kAbc), l.abcIcon);
  Text(l.abcHeading, "入门", 0xFF5A5A5A, target);
  Picture(target, im.Get(StartImage::kFeat), l.featIcon);
  Text(l.featHeading, "使用参考", 0xFF5A5A5A, target);

  // 8. Help and reference items.
  Font(16, target);
  for (int i = 0; i < kHelpItemCount; ++i)
    Text(l.helpItems[i].area.corner(), l.helpItems[i].text,
         Lit(helpStates[i]) ? 0xFF646464 : 0xFF232323, target);
  for (int i = 0; i < kReferenceItemCount; ++i)
    Text(l.referenceItems[i].area.corner(), l.referenceItems[i].text,
         Lit(referenceStates[i]) ? 0xFF646464 : 0xFF232323, target);

  // 9. Status line.
  setcolor(0xFF050505, target);
  if (g_startLoad.loadState.load() == StartLoadPhase::kLoading) {
    float progress = std::clamp(g_workspaceLoadProgress.Percentage(), 0.0f, 100.0f);
    const Rect& back = l.progress;
    putimage(target, back.x, back.y, im.Get(StartImage::kProgressBackground));
    setfillcolor(0xFFFAFAFA, target);
    bar(back.x, back.y, l.progressBarRight0 + static_cast<int>(l.progressPerPercent * progress),
        back.bottom(), target);
    // A joined copy's load shows where the copy went, as its join said.
    const std::string said = g_startLoad.StatusText();
    char status[128];
    std::snprintf(status, sizeof status, "%.1f%%   %s", static_cast<double>(progress),
                  said.empty() ? g_workspaceLoadProgress.Text().c_str() : said.c_str());
    outtextxy(l.status.x, l.status.y, status, target);
  } else {
    outtextxy(l.status.x, l.status.y, g_startLoad.StatusText(), target);
  }

  // 10. Version, bottom right.
  Font(12, target);
  setcolor(0xFF969696, target);
  outtextxy(l.versionCorner.x - textwidth(title, target),
            l.versionCorner.y - textheight(title, target), title, target);

  // 11. The hovered recent entry's full path.
  if (tab == StartTab::kRecent && hoveredRow >= 0 && hoveredRow < g_recentList.count) {
    const RecentEntry& e = g_recentList.entries[hoveredRow];
    std::string path(FieldText(e.path, sizeof e.path));
    Font(11, target);
    const Point at{l.pathText.x, l.pathText.y + l.rowHeight * (hoveredRow - firstRow)};
    setfillcolor(0xFFEEF6FA, target);
    bar(at.x - l.pathMargin, at.y, at.x + textwidth(path, target) + l.pathMargin,
        at.y + textheight(path, target), target);
    Text(at, path, 0xFF000000, target);
  }

  // 12. The nickname prompt.
  if (nick.isOpen()) nick.DrawNickPrompt(images, target);

  // 13. Border.
  setcolor(0xFFCDCDCD, target);
  rectangle(l.window.x, l.window.y, l.window.right(), l.window.bottom(), target);
}
