// The start page's click step and the actions it starts: the workspace
// dialogs, opening a recent entry, joining, the help links.
#include <string>
#include <string_view>

#include "collab/discovered_workspaces.h"
#include "collab/join_status.h"
#include "collab/join_workspace.h"
#include "platform/gbk.h"
#include "platform/opener.h"
#include "platform/window.h"
#include "shell/commands/help_links.h"
#include "shell/commands/workspace_file_dialog.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/start/start_page.h"
#include "shell/start/start_window.h"
#include "storage/recent_workspaces.h"
#include "storage/service_config.h"
#include "storage/workspace_header.h"

namespace {

constexpr std::string_view kWorkspaceExtension = ".tqs";

// Compares the exact bytes at the end, so "plan.TQS" does not count and a bare ".tqs" does.
bool HasWorkspaceExtension(std::string_view fileName) {
  return fileName.size() >= kWorkspaceExtension.size() &&
         fileName.substr(fileName.size() - kWorkspaceExtension.size()) == kWorkspaceExtension;
}

}  // namespace

bool StartPage::OnThumb(int x, int y) const {
  return thumbLength < layout.track.h && layout.Thumb(thumbPos, thumbLength).Contains(x, y);
}

bool StartPage::Idle() const {
  return g_startLoad.loadState.load() == StartLoadPhase::kIdle &&
         g_joinStatus.phase.load() == JoinPhase::kIdle;
}

// Switching tabs rebuilds the scroll bar, which also scrolls the list back to its first row.
void StartPage::ShowTab(StartTab newTab) {
  tab = newTab;
  rowCount = newTab == StartTab::kRecent ? g_recentList.count : DiscoveredWorkspaceCount();
  BuildScrollBar();
  BuildListImages();
}

void StartPage::FollowRecentCount() {
  // Reacts only on the recent tab; a changed count goes through ShowTab so the thumb and list
  // images fit the new count.
  if (tab == StartTab::kRecent && rowCount != g_recentList.count) ShowTab(StartTab::kRecent);
}

void StartPage::HandleStartClick(bool held, int x, int y) {
  const StartPageLayout& l = layout;
  // The fourth field is set only when leftClicked is set and the button is no longer held.
  const PointerFrame pointer{x, y, held, leftClicked && !held, pressX, pressY};
  // The prompt covers the page: while it is open only its own buttons and
  // the caption buttons see the pointer (none of them overlap).
  const PointerFrame page = nick.isOpen() ? PointerFrame::Elsewhere() : pointer;
  nick.HandleClick(nick.isOpen() ? pointer : PointerFrame::Elsewhere());

  if (ButtonBehavior(l.minimize, pointer, minimizeState)) ShowWindow(getHWnd(), SW_SHOWMINIMIZED);
  // Close, New and Open take a click only while Idle() holds; minimize, the tabs and the links
  // take one at any time.
  if (ButtonBehavior(l.close, pointer.ClickOnlyIf(Idle()), closeState)) closeRequested = true;

  if (ButtonBehavior(l.recentTab, page, recentTabState) && tab == StartTab::kLan)
    ShowTab(StartTab::kRecent);
  if (ButtonBehavior(l.lanTab, page, lanTabState) && tab == StartTab::kRecent)
    ShowTab(StartTab::kLan);
  if (ButtonBehavior(l.newButton, page.ClickOnlyIf(Idle()), newState)) ChooseWorkspace(false);
  if (ButtonBehavior(l.openButton, page.ClickOnlyIf(Idle()), openState)) ChooseWorkspace(true);
  thumbHover = OnThumb(page.x, page.y);
  ListStep(page);
  LinkStep(page);
}

void StartPage::ListStep(const PointerFrame& p) {
  hoveredRow = -1;
  // Only the kVisibleRows rows from firstRow are tested; k is the on-screen slot and row the list
  // index.
  for (int row = firstRow, k = 0; row < rowCount && k < StartPageLayout::kVisibleRows; ++row, ++k) {
    if (!layout.Row(k).Contains(p.x, p.y)) continue;
    hoveredRow = row;
    // A hovered row is still marked while a load or join runs; only its click is ignored then.
    if (!ClickedOn(layout.Row(k), p) || !Idle()) return;
    if (tab == StartTab::kRecent) {
      // Rows past the recent list's current count and entries marked in use are not opened.
      if (row < g_recentList.count && g_recentList.entries[row].inUse == 0) OpenRecentEntry(row);
    } else if (g_serviceConfig.userName[0] != '\0') {
      StartJoinWorkspace(row);
    } else {
      nick.OpenNickPrompt(row);
    }
    return;
  }
}

// Help and reference links open even while a load runs.
void StartPage::LinkStep(const PointerFrame& p) {
  for (int i = 0; i < kHelpItemCount; ++i) {
    if (!ButtonBehavior(layout.helpItems[i].area, p, helpStates[i])) continue;
    std::string address = HelpArticleAddress(layout.helpItems[i].article);
    if (!address.empty()) OpenWithDesktop(address);
  }
  for (int i = 0; i < kReferenceItemCount; ++i) {
    if (!ButtonBehavior(layout.referenceItems[i].area, p, referenceStates[i])) continue;
    // Only the first reference item has an address; the others open nothing.
    std::string address = i == 0 ? GuideDocumentAddress() : std::string();
    if (!address.empty()) OpenWithDesktop(address);
  }
}

void StartPage::ChooseWorkspace(bool open) {
  std::string path;
  // nameOffset is where the file name starts inside path; a negative one ends the choice.
  int nameOffset = ChooseWorkspaceFile(getHWnd(), &path, open);
  if (nameOffset < 0) return;
  // The extension is what follows the name's last dot, so "plan.v2.tqs" is a
  // workspace file like "plan.tqs".
  if (!HasWorkspaceExtension(std::string_view(path).substr(static_cast<size_t>(nameOffset)))) {
    // Open needs the extension, while New appends it, so choosing "plan" creates "plan.tqs".
    if (open) return;
    path += kWorkspaceExtension;
  }
  std::string_view fileName = std::string_view(path).substr(static_cast<size_t>(nameOffset));

  // A path already in the recent list reuses its slot. A new one is added and the list saved, and
  // a refused add or a failed save ends the choice without opening anything.
  int slot = FindRecentEntry(path);
  if (slot == kNotFound) {
    slot = AddRecentEntry(fileName, path);
    if (slot == kRecentEntryRefused || SaveRecentList() != kRecentOk) return;
    // A reused slot keeps the flags of the entry it held before.
    RefreshRecentFlags();
    FollowRecentCount();
  }
  // A workspace marked in use is not opened twice, whether it was found or just added.
  if (g_recentList.entries[slot].inUse != 0) return;
  OpenRecentEntry(slot);
}

void StartPage::OpenRecentEntry(int index) {
  if (index < 0 || index >= g_recentList.count) return;
  const RecentEntry& entry = g_recentList.entries[index];
  std::string path(FieldText(entry.path, sizeof entry.path));
  // When the path is rejected, the recent list stays as it was and only the status line changes.
  if (SetWorkspacePath(path.c_str()) != kHeaderOk) {
    g_startLoad.SetStatusText("无法使用这个工作区的路径");
    return;
  }
  MoveRecentEntryToFront(index);
  // After the move the chosen entry sits at index 0, so its name is read from there; `entry` now
  // refers to whatever moved into index.
  const RecentEntry& first = g_recentList.entries[0];
  std::string_view name = FieldText(first.displayName, sizeof first.displayName);
  SetWindowCaption(name);
  {
    // The server's name probes read it from their own threads.
    CriticalSectionGuard guard(g_discoveryLock);
    GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, name);
  }
  StartLoadWorkspace();
}
