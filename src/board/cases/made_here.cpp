/*
 * Keeps the ids of list elements made on this copy in a set held by the open workspace's session,
 * guarded by g_madeHereLock. When a full list drops such an element to make room for a peer's,
 * TellIfMadeHereLeaves builds a notice naming the card and the element and posts it to the main
 * thread. TakeElementsMadeHere and PutElementsMadeHere move the whole set out of the session and
 * back into it.
 */
#include "board/cases/made_here.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "board/cases/workspace_session.h"
#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "platform/gbk.h"
#include "storage/capacities.h"

struct ElementsMadeHere {
  std::unordered_set<uint64_t> ids;  // (g_madeHereLock)
};

namespace {

std::mutex g_madeHereLock;

// The open workspace's (workspace_session.h).
std::unordered_set<uint64_t>& MadeIds() { return TheWorkspaceSession().madeHere->ids; }

// Titles and names are cut as the save notices cut them.
constexpr size_t kNoticeNameBytes = 40;

void AppendQuoted(std::string& text, std::string_view name) {
  // A name longer than 40 bytes is cut at the length GbkCutLength gives and ends in an ellipsis.
  const size_t cut = GbkCutLength(name, kNoticeNameBytes);
  text += "「";
  text.append(name.substr(0, cut));
  if (cut < name.size()) text += "…";
  text += "」";
}

}  // namespace

void NoteMadeHere(uint64_t id) {
  if (id == 0) return;
  std::lock_guard<std::mutex> guard(g_madeHereLock);
  MadeIds().insert(id);
}

bool MadeHere(uint64_t id) {
  std::lock_guard<std::mutex> guard(g_madeHereLock);
  return id != 0 && MadeIds().count(id) != 0;
}

void TellIfMadeHereLeaves(uint64_t id, const CaseRecord& record, ListElement kind, std::string_view name) {
  if (!MadeHere(id)) return;
  // Any kind other than a value or a marker is named and limited as a link.
  const char* what = kind == ListElement::kValue ? "数值" : kind == ListElement::kMarker ? "位标" : "关联";
  const int limit = kind == ListElement::kValue ? kNamedValues : kind == ListElement::kMarker ? kMapMarkers : kLinkSlots;
  std::string text = "卡片";
  AppendQuoted(text, FieldText(record.title, sizeof record.title));
  text += "的" + std::string(what) + "已满（最多 " + std::to_string(limit) + " 个），另一位协作者同时加入的" + what +
          "排在前面，你加入的" + what;
  AppendQuoted(text, name);
  text += "已被移除。";
  // The text is copied into the task, so it outlives this call, and the notice is shown on the
  // main thread whichever thread calls.
  PostMainThreadTask([text] { ShowUserNotice(text.c_str()); });
}

std::shared_ptr<ElementsMadeHere> NewElementsMadeHere() { return std::make_shared<ElementsMadeHere>(); }

std::shared_ptr<ElementsMadeHere> TakeElementsMadeHere() {
  auto taken = NewElementsMadeHere();
  std::lock_guard<std::mutex> guard(g_madeHereLock);
  taken->ids.swap(MadeIds());
  return taken;
}

void PutElementsMadeHere(std::shared_ptr<ElementsMadeHere> made) {
  std::lock_guard<std::mutex> guard(g_madeHereLock);
  MadeIds().clear();
  // The set was cleared before the swap, so afterwards `made` holds an empty set and its ids are
  // kept only here.
  if (made) MadeIds().swap(made->ids);
}
