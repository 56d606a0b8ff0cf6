/*
 * Shows the update notice, a NoticePanel with a headline, the installed and available versions, a
 * link to the update page and an update button. RebuildUpdateNoticeImages loads the skin's images
 * and writes the title onto the rebuilt frame. DrawUpdateNotice picks one of two layouts each
 * frame from g_updateAvailable, and the mouse handler sets the two hover flags or acts on a click.
 * Dragging, Esc, closing and toggling go through the shared notice helpers.
 */
#include "shell/bars/update_notice.h"

#include <cstdio>
#include <string>

#include "board/state/app_state.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/opener.h"
#include "platform/text.h"
#include "shell/entry/version_check.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "updater/updater_settings.h"

CUpdateNotice* g_updateNotice = nullptr;

namespace {

constexpr int kTitleHeight = 100;
constexpr color_t kTitle[kSkinCount] = {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF010101};
constexpr color_t kLink[kSkinCount] = {0xFF7CBCEA, 0xFF7CBCEA, 0xFF7CBCEA, 0xFF0066B4};
constexpr color_t kBlack = 0xFF000000;

void Keyed(PCIMAGE image, int x, int y) {
  putimage_alphatransparent(nullptr, image, x, y, kBlack, 255);
}

// The format must take three %d values; each version part is converted to int first.
void Version(char* out, size_t size, const char* format, const LatestVersion& v) {
  std::snprintf(out, size, format, static_cast<int>(v.major), static_cast<int>(v.minor),
                static_cast<int>(v.build));
}

}  // namespace

CUpdateNotice::CUpdateNotice()
    : NoticePanel(UPDATE_NOTICE, kTitleHeight, 130) {
  Layout();
}

CUpdateNotice::~CUpdateNotice() {
  FreeImage(&note);
  for (int i = 0; i < 2; ++i) FreeImage(&updateImages[i]);
}

// The link and button places are worked out again from the panel's place on each layout.
void CUpdateNotice::Layout() {
  NoticePanel::Layout();
  linkX = place.x + 380;
  linkY = place.y + 180;
  updateX = place.x + 40;
  updateY = place.y + 280;
}

void RebuildUpdateNoticeImages() {
  if (!g_updateNotice) return;
  CUpdateNotice& n = *g_updateNotice;
  const int s = CurrentSkinColumn();
  const int ps = NoticeImageSkin(s);
  LoadSkinImage(&n.note, SkinImageName(ps, "UPDATE_NOTE"));
  for (int i = 0; i < 2; ++i)
    LoadSkinImage(&n.updateImages[i], SkinImageName(ps, "UPDATE_YES_" + std::to_string(i)));
  // The title is written after RebuildFrame so that it lands on the new background.
  n.RebuildFrame();
  setcolor(kTitle[s], n.background);
  setfont(-24, 0, "微软雅黑", n.background);
  outtextxy(30, 33, "更新", n.background);
}

// When no update is known, an empty version host gives the missing-source message ahead of the
// latest-version one.
const char* UpdateNoticeHeadline() {
  if (g_updateAvailable.load() == 1) return "发现新版本！";
  // Without a version source no check runs, so nothing is known to be the
  // latest: say what is missing instead.
  if (LoadUpdaterSettings().versionHost.empty()) return "未设置更新来源，无法检查新版本。";
  return "已是最新版本。";
}

void DrawUpdateNotice() {
  if (!g_updateNotice) return;
  const CUpdateNotice& n = *g_updateNotice;
  const int s = CurrentSkinColumn();
  const int x = n.place.x, y = n.place.y, tx = n.textX, ty = n.textY;
  n.DrawFrame();
  const color_t text = AboutTextColour(s);
  char line1[64];
  if (g_updateAvailable.load() == 1) {
    setfont(-18, 0, "微软雅黑");
    outtextxy(tx, ty, UpdateNoticeHeadline());
    Keyed(n.updateImages[n.updateHover ? 1 : 0], n.updateX, n.updateY);
    setfont(-15, 0, "微软雅黑");
    Version(line1, sizeof line1, "可用版本:  %d.%d.%d", g_latestVersion);
    outtextxy(tx + 10, ty + 50, line1);
    setcolor(kLink[s]);
    outtextxy(x + 380, y + 180, "查看更新内容");
    // The underline is 90 pixels wide, the same width as the link's hit area.
    if (n.linkHover) line(x + 380, y + 200, x + 470, y + 200);
    setcolor(text);
    Version(line1, sizeof line1, "当前版本:  %d.%d.%d", kInstalledVersion);
    outtextxy(tx + 10, ty + 90, line1);
    Keyed(n.note, x + 40, y + 335);
    setfont(-12, 0, "微软雅黑");
    outtextxy(tx + 30, ty + 205, "点击更新后，将自动保存工作内容，关闭并且重启 Tessaly。");
  } else {
    setfont(-18, 0, "微软雅黑");
    outtextxy(tx, ty, UpdateNoticeHeadline());
    setfont(-15, 0, "微软雅黑");
    Version(line1, sizeof line1, "当前版本:  %d.%d.%d", kInstalledVersion);
    outtextxy(tx + 10, ty + 50, line1);
  }
}

void UpdateNoticeOnMouse(InputState& input, int x, int y) {
  if (!g_updateNotice) return;
  CUpdateNotice& n = *g_updateNotice;
  // Both hovers are cleared on every call, and a pointer on the close button is left to the close
  // button alone.
  n.updateHover = n.linkHover = 0;
  if (n.CloseButtonOnMouse(input, x, y)) return;
  const PointerFrame p = PointerAt(input, x, y);
  const bool available = g_updateAvailable.load() == 1;
  const Rect update{n.updateX, n.updateY, 100, 32}, link{n.linkX, n.linkY, 90, 19};
  if (update.Contains(x, y)) {
    // The button lights on hover either way, but a click starts the update only when one is
    // available.
    if (!ClickedOn(update, p)) n.updateHover = 1;
    else if (available) g_appState = UPDATE;
  } else if (link.Contains(x, y)) {
    // The page is reachable from its place whether or not an update is
    // known (the link is drawn only then).
    if (!ClickedOn(link, p)) n.linkHover = 1;
    else if (const std::string url = UpdatePageUrl(); !url.empty()) OpenWithDesktop(url);
  }
}

int UpdateNoticeOnDrag(InputState& input, int x, int y, int dx, int dy, DragEvent event) {
  return NoticePanel::Drag(input, g_updateNotice, x, y, dx, dy, event);
}

// Only Esc closes the notice; other keys are ignored.
void UpdateNoticeOnKey(InputState& input, KeyCode key) {
  if (key == kKeyEsc && g_updateNotice) g_updateNotice->Close(input);
}

void UpdateNoticeEndDrag(InputState& input) { EndNoticeDrag(input); }

void UpdateNoticeOnEscClose() {
  if (g_updateNotice) g_updateNotice->closeHover = 0;
}

void ToggleUpdateNotice(InputState& input) { NoticePanel::Toggle(input, g_updateNotice); }
