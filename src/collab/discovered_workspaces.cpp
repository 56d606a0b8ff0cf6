/*
 * Keeps the announced workspaces behind g_discoveryLock. Each name is added at most once, reads by
 * index return a copy of the text, and emptying zeroes the whole list. The hosted name is zeroed
 * apart from the list, without taking the lock.
 */
#include "collab/discovered_workspaces.h"

#include <cstring>

#include "platform/gbk.h"

DiscoveredWorkspaceList g_discoveredWorkspaces{};
CriticalSection g_discoveryLock;
char g_hostedWorkspaceName[128] = {};

int AddDiscoveredWorkspace(std::string_view address, std::string_view name) {
  CriticalSectionGuard guard(g_discoveryLock);
  auto& list = g_discoveredWorkspaces;
  // Compares the field's text with the new name, so a name already listed is dropped even when
  // another address announces it.
  for (int i = 0; i < list.count; ++i)
    if (FieldText(list.entries[i].name, sizeof list.entries[i].name) == name) return -1;
  // The duplicate test runs first. With all 254 slots filled, any new name gets -1.
  if (list.count >= kDiscoveredWorkspaceCapacity) return -1;
  DiscoveredWorkspace& e = list.entries[list.count];
  GbkCopyToField(e.name, sizeof e.name, name);
  GbkCopyToField(e.address, sizeof e.address, address);
  // count grows only after both fields are written, all under the lock. The returned index is the
  // slot just filled, 0 for the first entry.
  return list.count++;
}

int DiscoveredWorkspaceCount() {
  CriticalSectionGuard guard(g_discoveryLock);
  return g_discoveredWorkspaces.count;
}

std::string DiscoveredWorkspaceName(int index) {
  CriticalSectionGuard guard(g_discoveryLock);
  const auto& list = g_discoveredWorkspaces;
  if (index < 0 || index >= list.count) return {};
  return std::string(FieldText(list.entries[index].name, sizeof list.entries[index].name));
}

void ClearDiscoveredWorkspaces() {
  CriticalSectionGuard guard(g_discoveryLock);
  // Zeroing the whole struct also sets count to 0 and leaves every field NUL-filled.
  std::memset(&g_discoveredWorkspaces, 0, sizeof g_discoveredWorkspaces);
}

void ForgetHostedWorkspaceName() { std::memset(g_hostedWorkspaceName, 0, sizeof g_hostedWorkspaceName); }
