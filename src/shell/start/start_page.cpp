/*
 * Builds the start page and runs its frames. The constructor lays out the page, shows the recent
 * tab and loads the images. BuildScrollBar and BuildListImages make the run-time images that
 * depend on the row count. Step keeps the LAN row count in line with discovery before running the
 * input and click steps, and Frame is Step followed by clearing and drawing the target.
 */
#include "shell/start/start_page.h"

#include <algorithm>
#include <cstdio>

#include "collab/discovered_workspaces.h"
#include "collab/join_status.h"
#include "platform/draw.h"
#include "shell/entry/load_workspace_thread.h"
#include "storage/recent_workspaces.h"

std::unique_ptr<StartPage> g_startPage;

namespace {

constexpr color_t kListColor = 0xFFEAECED;
constexpr color_t kTrackColor = 0xFFE2E4E6;

PIMAGE FilledImage(int width, int height, color_t color) {
  PIMAGE image = newimage(width, height);
  setbkcolor(color, image);
  cleardevice(image);
  return image;
}

PIMAGE ThumbImage(int width, int length, color_t color) {
  PIMAGE image = FilledImage(width, length, color);
  const int right = width - 1, bottom = length - 1;
  // The four corner pixels take the track colour, so against the track the thumb's corners look
  // cut off.
  putpixel(0, 0, kTrackColor, image);
  putpixel(right, 0, kTrackColor, image);
  putpixel(0, bottom, kTrackColor, image);
  putpixel(right, bottom, kTrackColor, image);
  return image;
}

}  // namespace

StartPage::StartPage(int x, int y) : windowX(x), windowY(y) {
  layout.Relayout();
  tab = StartTab::kRecent;
  rowCount = g_recentList.count;
  firstRow = 0;
  // Reports of an earlier join belong to an earlier page.
  g_startLoad.ForgetJoinReports();

  char text[32];
  std::snprintf(text, sizeof text, "Tessaly %d.%d", 4, 1);
  title = text;
  LoadStartImages();
}

void StartPage::LoadStartImages() {
  // images.Load frees every slot, the run-time ones too, so the scroll bar and list images can
  // only be built after it.
  images.Load(layout);
  BuildScrollBar();
  BuildListImages();
}

void StartPage::FreeStartImages() { images.Free(); }

void StartPage::BuildScrollBar() {
  const Rect& track = layout.track;
  const int n = rowCount <= 0 ? 1 : rowCount;
  // A count of zero or less is treated as one row. stepPixels is the track height per row, and the
  // thumb is eight rows' worth of it: with a 400-pixel track and 20 rows, stepPixels is 20 and
  // length is 400 / 2.5 = 160. With 8 rows or fewer, length reaches the track height and the thumb
  // fills the track, which OnThumb and the drawing treat as no thumb.
  stepPixels = std::max(1, track.h / n);
  double length = track.h / (n * 0.125);
  thumbLength = length > track.h || length < 0 ? track.h : static_cast<int>(length);
  thumbPos = 0;
  // The thumb goes back to the top, and the list with it: a list shown from
  // row 23 under a thumb at the top could not be scrolled back by the thumb.
  firstRow = 0;
  images.Set(StartImage::kTrack, FilledImage(track.w, track.h, kTrackColor));
  images.Set(StartImage::kThumb, ThumbImage(track.w, thumbLength, 0xFFD5D7D9));
  images.Set(StartImage::kThumbHot, ThumbImage(track.w, thumbLength, 0xFFBEC0C2));
}

void StartPage::BuildListImages() {
  const Rect& highlight = layout.rowHighlight;
  images.Set(StartImage::kList, FilledImage(layout.list.w, layout.list.h, kListColor));
  images.Set(StartImage::kRowHighlight, FilledImage(highlight.w, highlight.h, 0xFFFCFCFC));
}

void StartPage::Frame(PIMAGE target) {
  Step();
  cleardevice(target);
  DrawStartPage(target);
}

void StartPage::Step() {
  if (tab == StartTab::kLan) {
    int discovered = DiscoveredWorkspaceCount();
    if (rowCount != discovered) {
      rowCount = discovered;
      // Rebuilding also puts the list back at its first row.
      BuildScrollBar();
      BuildListImages();
    }
  }
  // Polling first gives the click step this frame's button state and pointer position.
  PollStartMouse();
  PollStartKeyboard();
  HandleStartClick(leftHeld, lastX, lastY);
  g_startLoad.FollowJoinStatus();
}
