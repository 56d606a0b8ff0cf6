// The start page's click step and the actions it starts: the workspace
// dialogs, opening a recent entry, joining, the help links.
#include <string>
#include <string_view>

#include "platform/gbk.h"
#include "platform/opener.h"
#include "platform/window.h"
#include "shell/discovered_workspaces.h"
#include "shell/help_links.h"
#include "shell/hit_area.h"
#include "shell/join_workspace.h"
#include "shell/load_workspace_thread.h"
#include "shell/start_page.h"
#include "shell/start_window.h"
#include "shell/workspace_file_dialog.h"
#include "storage/recent_workspaces.h"
#include "storage/service_config.h"
#include "storage/workspace_header.h"

namespace {

// The match is case-sensitive and compares only the end of the name.
constexpr std::string_view kWorkspaceExtension = ".tqs";

// A name that is exactly ".tqs" also matches, and one ending in ".TQS" does not.
bool HasWorkspaceExtension(std::string_view fileName) {
  return fileName.size() >= kWorkspaceExtension.size() &&
         fileName.substr(fileName.size() - kWorkspaceExtension.size()) == kWorkspaceExtension;
}

}  // namespace

// This returns false whenever the thumb fills the track, so a list that fits shows no thumb hover
// and starts no drag.
bool StartPage::OnThumb(int x, int y) const {
  return thumbLength < kTrackH &&
         InsideArea(x, y, kTrackX, kTrackY + thumbPos, kTrackW, thumbLength);
}

// While a load is running, this keeps close, New, Open and row clicks from acting; they only show
// their hover states.
bool StartPage::Idle() const { return g_startLoad.loadState.load() == kStartIdle; }

// BuildScrollBar resets firstRow and thumbPos, so switching tabs always shows the new list from
// its top.
void StartPage::ShowTab(int newTab) {
  tab = newTab;
  rowCount = newTab == 0 ? g_recentList.count : DiscoveredWorkspaceCount();
  BuildScrollBar();
  BuildListImages();
}

void StartPage::FollowRecentCount() {
  if (tab == 0 && rowCount != g_recentList.count) ShowTab(0);
}

// Every hover and pressed state is cleared first, so only the element under the pointer is lit.
// The first area that matches returns. When the nick prompt is open, it takes the click first; the
// caption buttons still respond, and everything after them is blocked.
void StartPage::HandleStartClick(bool held, int x, int y) {
  minimizeState = closeState = newState = openState = 0;
  for (int& h : helpHover) h = 0;
  for (int& h : referenceHover) h = 0;
  recentTabHover = lanTabHover = 0;
  thumbHover = false;
  hoveredRow = -1;
  nick.okHover = nick.noHover = 0;
  // A click means the button was released during this frame's poll and is not down again at the
  // end of it.
  const bool clicked = leftClicked && !held;

  if (nick.isOpen() && nick.HandleClick(clicked, x, y)) return;

  if (InsideArea(x, y, kMinX, kMinY, kCaptionButtonW, kCaptionButtonH)) {
    if (held) minimizeState = 2;
    else if (clicked) ShowWindow(getHWnd(), SW_SHOWMINIMIZED);
    else minimizeState = 1;
    return;
  }
  if (InsideArea(x, y, kCloseX, kCloseY, kCaptionButtonW, kCaptionButtonH)) {
    if (held) closeState = 2;
    else if (clicked && Idle()) closeRequested = true;
    else closeState = 1;
    return;
  }
  if (nick.isOpen()) return;

  if (InsideArea(x, y, kRecentTabX, kRecentTabY, kRecentTabW, kTabH)) {
    if (clicked) {
      if (tab == 1) ShowTab(0);
    } else {
      recentTabHover = 1;
    }
    return;
  }
  if (InsideArea(x, y, kLanTabX, kLanTabY, kLanTabW, kTabH)) {
    if (clicked) {
      if (tab == 0) ShowTab(1);
    } else {
      lanTabHover = 1;
    }
    return;
  }
  if (InsideArea(x, y, kNewX, kNewY, kActionW, kActionH)) {
    // While the button is held over New or Open, newState and openState stay 0.
    if (held) return;
    if (clicked && Idle()) ChooseWorkspace(false);
    else newState = 1;
    return;
  }
  if (InsideArea(x, y, kOpenX, kOpenY, kActionW, kActionH)) {
    if (held) return;
    if (clicked && Idle()) ChooseWorkspace(true);
    else openState = 1;
    return;
  }
  if (OnThumb(x, y)) {
    thumbHover = true;
    return;
  }
  // Screen slot k shows row firstRow + k. For example, with firstRow 3 and the pointer at y 335,
  // slot 2 (top 330) matches and hoveredRow becomes 5.
  for (int row = firstRow, k = 0; row < rowCount && k < kVisibleRows; ++row, ++k) {
    int top = kListY + kRowH * k;
    if (!(y < kListY + kListH && InsideArea(x, y, kListX, top, kListW, kRowH))) continue;
    hoveredRow = row;
    if (clicked && Idle()) {
      if (tab == 0) {
        // Entries marked in use cannot be opened from the list.
        if (row < g_recentList.count && g_recentList.entries[row].inUse == 0) OpenRecentEntry(row);
      } else if (g_serviceConfig.userName[0] != '\0') {
        StartJoinWorkspace(row);
      } else {
        nick.OpenNickPrompt(row);
      }
    }
    return;
  }
  for (int i = 0; i < kHelpItemCount; ++i) {
    const LinkItem& item = helpItems[i];
    if (!InsideArea(x, y, item.x, item.y, item.width, kItemH)) continue;
    if (clicked) {
      std::string address = HelpArticleAddress(item.article);
      if (!address.empty()) OpenWithDesktop(address);
    } else {
      helpHover[i] = 1;
    }
    return;
  }
  for (int i = 0; i < kReferenceItemCount; ++i) {
    const LinkItem& item = referenceItems[i];
    if (!InsideArea(x, y, item.x, item.y, item.width, kItemH)) continue;
    if (clicked) {
      // Only the first reference item has an address; clicks on the others do nothing.
      std::string address = i == 0 ? GuideDocumentAddress() : std::string();
      if (!address.empty()) OpenWithDesktop(address);
    } else {
      referenceHover[i] = 1;
    }
    return;
  }
}

void StartPage::ChooseWorkspace(bool open) {
  std::string path;
  int nameOffset = ChooseWorkspaceFile(getHWnd(), &path, open);
  // A negative offset ends the step without changing anything.
  if (nameOffset < 0) return;
  // The extension is what follows the name's last dot, so "plan.v2.tqs" is a
  // workspace file like "plan.tqs".
  if (!HasWorkspaceExtension(std::string_view(path).substr(static_cast<size_t>(nameOffset)))) {
    // Open requires the extension; New appends it to the chosen path instead.
    if (open) return;
    path += kWorkspaceExtension;
  }
  // This is taken after the append, so a new file's name includes ".tqs".
  std::string_view fileName = std::string_view(path).substr(static_cast<size_t>(nameOffset));

  int slot = FindRecentEntry(path);
  if (slot == kNotFound) {
    slot = AddRecentEntry(fileName, path);
    // If the entry is refused or the list cannot be saved, the workspace is not opened.
    if (slot == kRecentEntryRefused || SaveRecentList() != kRecentOk) return;
    // A reused slot keeps the flags of the entry it held before.
    RefreshRecentFlags();
    FollowRecentCount();
  }
  if (g_recentList.entries[slot].inUse != 0) return;
  OpenRecentEntry(slot);
}

void StartPage::OpenRecentEntry(int index) {
  if (index < 0 || index >= g_recentList.count) return;
  const RecentEntry& entry = g_recentList.entries[index];
  std::string path(FieldText(entry.path, sizeof entry.path));
  if (SetWorkspacePath(path.c_str()) != kHeaderOk) {
    g_startLoad.SetStatusText("无法使用这个工作区的路径");
    return;
  }
  // After the move the chosen entry is at index 0, so the name is read from entries[0].
  MoveRecentEntryToFront(index);
  const RecentEntry& first = g_recentList.entries[0];
  std::string_view name = FieldText(first.displayName, sizeof first.displayName);
  SetWindowCaption(name);
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, name);
  StartLoadWorkspace();
}
