#include "storage/unmade_cases.h"

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>

namespace {

std::mutex g_unmadeLock;
std::list<UnmadeCase> g_unmade;

using Node = std::list<UnmadeCase>;

std::list<UnmadeCase>::iterator Find(const ObjectKey& key) {
  return std::find_if(g_unmade.begin(), g_unmade.end(),
                      [&](const UnmadeCase& c) { return SameObjectKey(c.key, key); });
}

// Moves the held node into the list at a refusal, unless the case is
// noted already: a splice, which allocates nothing on the writer thread.
std::function<void(bool)> NoteFrom(std::shared_ptr<Node> held) {
  return [held = std::move(held)](bool landed) {
    if (landed) return;
    std::lock_guard guard(g_unmadeLock);
    if (held->empty() || Find(held->front().key) != g_unmade.end()) return;
    g_unmade.splice(g_unmade.end(), *held);
  };
}

}  // namespace

std::function<void(bool landed)> NoteCaseUnmadeIfRefused(const ObjectKey& key, const NodeRef& where) {
  auto held = std::make_shared<Node>();
  held->push_back(UnmadeCase{key, where});
  return NoteFrom(std::move(held));
}

std::function<void(bool landed)> TakeUnmadeCase(const ObjectKey& key, const NodeRef& where) {
  // Everything it needs is made before the note leaves the list.
  auto held = std::make_shared<Node>();
  std::function<void(bool)> note = NoteFrom(held);
  std::lock_guard guard(g_unmadeLock);
  auto it = Find(key);
  if (it == g_unmade.end()) return {};
  it->where = where;
  held->splice(held->end(), g_unmade, it);
  return note;
}

std::vector<UnmadeCase> UnmadeCases() {
  std::lock_guard guard(g_unmadeLock);
  return {g_unmade.begin(), g_unmade.end()};
}

void ForgetUnmadeCase(const ObjectKey& key) {
  std::lock_guard guard(g_unmadeLock);
  if (auto it = Find(key); it != g_unmade.end()) g_unmade.erase(it);
}

void ForgetUnmadeCases() {
  std::lock_guard guard(g_unmadeLock);
  g_unmade.clear();
}
