/*
 * Keeps, under its own lock, the list of objects whose creation a write refused. A CreationWatch
 * allocates its one-entry list node on the creating thread. Its Heard callback sets refused on a
 * refusal, Name sets the key, and whichever of the two comes second splices the node into
 * g_unmade. TakeUnmadeObject trades a noted entry for a fresh watch, so the rewrite can note it
 * again.
 */
#include "storage/unmade_objects.h"

#include <algorithm>
#include <list>
#include <mutex>

namespace {

std::mutex g_unmadeLock;
std::list<UnmadeObject> g_unmade;

std::list<UnmadeObject>::iterator Find(const ObjectKey& key) {
  // The kind is compared first, so keys of different kinds never match whatever SameObjectKey
  // decides.
  return std::find_if(g_unmade.begin(), g_unmade.end(), [&](const UnmadeObject& c) {
    return c.key.kind == key.kind && SameObjectKey(c.key, key);
  });
}

}  // namespace

// Guarded by g_unmadeLock.
struct CreationWatch::State {
  std::list<UnmadeObject> node;  // one entry, moved into the list when noted
  bool named = false;
  bool refused = false;

  // A splice, which allocates nothing; an object noted already stays once.
  void NoteIfDue() {
    // Both flags are needed because a refusal may be heard before the key is drawn. Once spliced,
    // the node is empty, so a later refusal notes nothing twice.
    if (!named || !refused || node.empty() || Find(node.front().key) != g_unmade.end()) return;
    g_unmade.splice(g_unmade.end(), node);
  }
};

CreationWatch::CreationWatch(const NodeRef& where) : state_(std::make_shared<State>()) {
  state_->node.push_back(UnmadeObject{ObjectKey{}, where});
  // The callback captures the shared state rather than this, so it stays valid after the watch
  // itself is gone.
  heard_ = [state = state_](bool landed) {
    if (landed) return;
    std::lock_guard guard(g_unmadeLock);
    state->refused = true;
    state->NoteIfDue();
  };
}

void CreationWatch::Name(const ObjectKey& key) {
  std::lock_guard guard(g_unmadeLock);
  if (!state_->node.empty()) state_->node.front().key = key;
  state_->named = true;
  state_->NoteIfDue();
}

std::function<void(bool landed)> TakeUnmadeObject(const ObjectKey& key, const NodeRef& where) {
  // Everything it needs is made before the note leaves the list.
  CreationWatch again(where);
  std::function<void(bool)> heard = again.Heard();
  {
    std::lock_guard guard(g_unmadeLock);
    auto it = Find(key);
    if (it == g_unmade.end()) return {};
    g_unmade.erase(it);
  }
  again.Name(key);  // nothing refused yet: not noted
  return heard;
}

std::vector<UnmadeObject> UnmadeObjects() {
  std::lock_guard guard(g_unmadeLock);
  return {g_unmade.begin(), g_unmade.end()};
}

bool AnyUnmadeOfKind(uint32_t kind) {
  std::lock_guard guard(g_unmadeLock);
  return std::any_of(g_unmade.begin(), g_unmade.end(),
                     [&](const UnmadeObject& c) { return c.key.kind == kind; });
}

void ForgetUnmadeObject(const ObjectKey& key) {
  std::lock_guard guard(g_unmadeLock);
  if (auto it = Find(key); it != g_unmade.end()) g_unmade.erase(it);
}

void ForgetUnmadeObjects() {
  std::lock_guard guard(g_unmadeLock);
  g_unmade.clear();
}
