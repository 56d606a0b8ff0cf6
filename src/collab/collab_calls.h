// What the collaboration starts in the shell, set by the shell at start-up
// (SetUpwardHooks); an unset call does nothing.
#pragma once

#include <string>
#include <string_view>

struct CollabCalls {
  // A join finished copying: open the copy like any chosen workspace (the
  // header path is already set). Set by the shell: StartLoadWorkspace.
  void (*startWorkspaceLoad)() = nullptr;
  // The window caption for the joined workspace's name (GBK).
  void (*setWindowCaption)(std::string_view caption) = nullptr;
  // The host of the joined workspace has gone: show that the collaboration
  // ended and later changes stay local. Called on the main thread, once.
  void (*hostLost)() = nullptr;
};
extern CollabCalls g_collabCalls;

// Each call of CollabCalls by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(CollabCalls) == 3 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const CollabCalls& t, Visit&& visit) {
  visit("startWorkspaceLoad", t.startWorkspaceLoad != nullptr);
  visit("setWindowCaption", t.setWindowCaption != nullptr);
  visit("hostLost", t.hostLost != nullptr);
}

// Where joined workspaces are created: the program folder's "workspace".
// Set by the shell at start-up; tests set their own.
extern std::string g_joinWorkspaceFolder;
