/*
 * Relayout fills every rectangle, point and spacing of the page with fixed window-pixel values,
 * then builds the help and reference items from the two tables below. Each item's area starts at
 * its table position, is as wide as its text measured in the page's 16-pixel font on a scratch
 * image, and is one item height tall.
 */
#include "shell/start/start_page_layout.h"

#include "platform/image.h"
#include "platform/text.h"

void StartPageLayout::Relayout() {
  window = {0, 0, kWidth, kHeight};
  leftPane = {0, 0, 408, kHeight};
  // The two caption buttons sit side by side: minimize covers x 1009 to 1053 and close covers x
  // 1054 to 1098.
  minimize = {1009, 1, 45, 29};
  close = {1054, 1, 45, 29};
  // The strip ends at x 1009, where the minimize button begins, so the caption buttons are not
  // part of the drag area.
  dragStrip = {0, 0, 1009, 90};
  name = {40, 70};

  recentTab = {41, 175, 200, 30};
  lanTab = {265, 175, 60, 30};
  // Eight rows of 50 pixels take 400 of the list's 430 pixels; Row(k) puts row k's top at 230 +
  // 50k, so row 7 starts at 580.
  list = {40, 230, 320, 430};
  rowHeight = 50;
  rowTextY = 12;
  rowHighlight = {30, 230, 340, 50};
  barLeftX = 30;
  barRightX = 365;
  lockX = 0;
  pathText = {44, 273};
  pathMargin = 4;
  // Thumb positions count from the track's top at y 200, so Thumb(pos, length) begins at y 200 +
  // pos.
  track = {397, 200, 10, 430};

  newButton = {470, 90, 180, 32};
  openButton = {680, 90, 180, 32};
  ruleFrom = {480, 178};
  ruleTo = {1000, 178};
  abcIcon = {480, 203};
  abcHeading = {498, 218};
  featIcon = {480, 398};
  featHeading = {498, 413};

  constexpr int kItemHeight = 30;
  struct Place {
    const char* text;
    int x, y, article;
  };
  // Each entry gives the text, its position, and the article number stored in the item.
  static constexpr Place kHelp[kHelpItemCount] = {
      {"收集便签", 498, 258, 2},       {"管理问题", 498, 288, 3},
      {"白板缩放", 498, 318, 15},      {"调整事态/进度", 620, 258, 4},
      {"梳理 (三场景)", 620, 288, 6},  {"双人/双屏协作", 620, 318, 7},
      {"使用岗哨", 778, 258, 18},      {"评估+四气泡图", 778, 288, 17},
      {"便签关系属性", 778, 318, 22},  {"AI 模块", 498, 348, 50},
  };
  // Only the first reference place has text; the others get a measured area just like the first.
  static constexpr Place kReference[kReferenceItemCount] = {
      {"Tessaly 4 快速指南", 492, 453, 0}, {"", 742, 453, 0}, {"", 492, 483, 0},
      {"", 742, 483, 0},                   {"", 492, 513, 0}, {"", 742, 513, 0},
  };
  // The image is only a measuring surface for textwidth and is never drawn.
  IMAGE scratch;
  setfont(-16, 0, "微软雅黑", &scratch);
  auto item = [&](const Place& p) {
    return StartLinkItem{p.text, {p.x, p.y, textwidth(p.text, &scratch), kItemHeight}, p.article};
  };
  for (int i = 0; i < kHelpItemCount; ++i) helpItems[i] = item(kHelp[i]);
  for (int i = 0; i < kReferenceItemCount; ++i) referenceItems[i] = item(kReference[i]);

  inUseMessage = {500, 570};
  progress = {486, 584, 490, 32};
  progressBarRight0 = 492;
  progressPerPercent = 4.9f;
  status = {498, 590};
  versionCorner = {1092, 684};
}
