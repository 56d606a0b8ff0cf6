// The workspaces other instances on the local network have announced, for
// the start page's LAN tab, and the name this instance announces. Discovery
// fills the list; until it runs the list stays empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/threads.h"

inline constexpr int kDiscoveredWorkspaceCapacity = 254;

struct DiscoveredWorkspace {
  char name[128];    // GBK, NUL-terminated
  char address[64];  // dotted IPv4 text of the instance that announced it
};

struct DiscoveredWorkspaceList {
  DiscoveredWorkspace entries[kDiscoveredWorkspaceCapacity];
  int32_t count;  // set to 0 by main; only grows while the program runs
};

// Appended to by the discovery threads, read by the start page; both under
// g_discoveryLock.
extern DiscoveredWorkspaceList g_discoveredWorkspaces;
extern CriticalSection g_discoveryLock;

// The name announced to probing peers; set by the start page when a
// workspace is opened (main thread).
extern char g_hostedWorkspaceName[128];

// Appends (address, name) under the lock unless an entry of exactly this
// name is listed or the list is full. The index of the entry, or -1.
int AddDiscoveredWorkspace(std::string_view address, std::string_view name);

int DiscoveredWorkspaceCount();
// The name of entry index; empty when there is none.
std::string DiscoveredWorkspaceName(int index);

// Empties the list (main at start-up; tests).
void ClearDiscoveredWorkspaces();
// No name announced, as before a workspace is opened (tests).
void ForgetHostedWorkspaceName();
