/*
 * Builds the page, measures its link texts, and loads its images, then creates the scroll bar and
 * list images from the current row count. BuildScrollBar derives the thumb length and the scroll
 * step from rowCount and puts both the thumb and the list back at the top. Frame runs one step in
 * a fixed order: it first follows the LAN count, then polls the mouse and keyboard, then runs the
 * click step, then draws.
 */
#include "shell/start_page.h"

#include <algorithm>
#include <cstdio>

#include "platform/draw.h"
#include "platform/text.h"
#include "shell/discovered_workspaces.h"
#include "storage/recent_workspaces.h"

// Created by the first RunStartWindow and kept afterwards; a later run reuses it and reloads its
// images.
std::unique_ptr<StartPage> g_startPage;

namespace {

constexpr color_t kListColor = 0xFFEAECED;
constexpr color_t kTrackColor = 0xFFE2E4E6;

// Setting the background colour and clearing the image fills the whole image with that colour.
PIMAGE FilledImage(int width, int height, color_t color) {
  PIMAGE image = newimage(width, height);
  setbkcolor(color, image);
  cleardevice(image);
  return image;
}

// The four corner pixels take the track's colour, so the thumb's corners blend into the track
// behind it.
PIMAGE ThumbImage(int length, color_t color) {
  PIMAGE image = FilledImage(StartPage::kTrackW, length, color);
  const int right = StartPage::kTrackW - 1, bottom = length - 1;
  putpixel(0, 0, kTrackColor, image);
  putpixel(right, 0, kTrackColor, image);
  putpixel(0, bottom, kTrackColor, image);
  putpixel(right, bottom, kTrackColor, image);
  return image;
}

}  // namespace

StartPage::StartPage(int x, int y)
    : windowX(x),
      windowY(y),
      helpItems{{"收集便签", 498, 258, 0, 2},     {"管理问题", 498, 288, 0, 3},
                {"白板缩放", 498, 318, 0, 15},    {"调整事态/进度", 620, 258, 0, 4},
                {"梳理 (三场景)", 620, 288, 0, 6}, {"双人/双屏协作", 620, 318, 0, 7},
                {"使用岗哨", 778, 258, 0, 18},    {"评估+四气泡图", 778, 288, 0, 17},
                {"便签关系属性", 778, 318, 0, 22}, {"AI 模块", 498, 348, 0, 50}},
      referenceItems{{"Tessaly 4 快速指南", 492, 453, 0, 0}, {"", 742, 453, 0, 0},
                     {"", 492, 483, 0, 0},                  {"", 742, 483, 0, 0},
                     {"", 492, 513, 0, 0},                  {"", 742, 513, 0, 0}} {
  tab = 0;
  // rowCount must be set before LoadStartImages, because BuildScrollBar sizes the thumb from it.
  rowCount = g_recentList.count;
  firstRow = 0;

  IMAGE scratch;
  setfont(-16, 0, "微软雅黑", &scratch);
  for (LinkItem& item : helpItems) item.width = textwidth(item.text, &scratch);
  for (LinkItem& item : referenceItems) item.width = textwidth(item.text, &scratch);

  char text[32];
  std::snprintf(text, sizeof text, "Tessaly %d.%d", 4, 1);
  title = text;
  LoadStartImages();
}

void StartPage::LoadStartImages() {
  images.Load();
  BuildScrollBar();
  BuildListImages();
}

void StartPage::FreeStartImages() { images.Free(); }

void StartPage::BuildScrollBar() {
  // An empty list counts as one row, so the divisions below never divide by zero.
  const int n = rowCount <= 0 ? 1 : rowCount;
  // For example, with 20 rows each step is 430 / 20 = 21 pixels.
  stepPixels = std::max(1, kTrackH / n);
  // The length works out to 430 * 8 / n: with 20 rows that is 172, and with 8 or fewer rows it is
  // at least 430, which gives the full track.
  double length = kTrackH / (n * 0.125);
  thumbLength = length > kTrackH || length < 0 ? kTrackH : static_cast<int>(length);
  thumbPos = 0;
  // The thumb goes back to the top, and the list with it: a list shown from
  // row 23 under a thumb at the top could not be scrolled back by the thumb.
  firstRow = 0;
  images.Set(StartImage::Track, FilledImage(kTrackW, kTrackH, kTrackColor));
  images.Set(StartImage::Thumb, ThumbImage(thumbLength, 0xFFD5D7D9));
  images.Set(StartImage::ThumbHot, ThumbImage(thumbLength, 0xFFBEC0C2));
}

void StartPage::BuildListImages() {
  images.Set(StartImage::List, FilledImage(kListW, kListH, kListColor));
  images.Set(StartImage::RowHighlight, FilledImage(340, kRowH, 0xFFFCFCFC));
}

// On the LAN tab, a change in the discovered count resizes the scroll bar, and the reset inside it
// also returns the list to row 0.
void StartPage::Frame(PIMAGE target) {
  if (tab == 1) {
    int discovered = DiscoveredWorkspaceCount();
    if (rowCount != discovered) {
      rowCount = discovered;
      BuildScrollBar();
      BuildListImages();
    }
  }
  // The mouse is polled before the click step, so leftClicked and lastX/lastY reflect this frame's
  // messages.
  PollStartMouse();
  PollStartKeyboard();
  HandleStartClick(leftHeld, lastX, lastY);
  cleardevice(target);
  DrawStartPage(target);
}
