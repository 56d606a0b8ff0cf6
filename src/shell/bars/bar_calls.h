// Calls the bars, the labels, the arrangement and the test mode make into
// pieces that are built on their own (the popup menu and the commands, the
// board panels, the relation explorer, the assistant). Each is set by its
// piece at start-up; an unset call does nothing and an unset query answers
// "none" (no counts, no conversation, explorer closed).
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

struct BarCalls {
  // ---- popup menu ----
  // CAutoMenu::Build: the popup menu of `kind` for the region (the tool
  // bar's choosers, the top bar's menu button with kind -1).
  void (*buildMenu)(int region, int a, int b, int kind) = nullptr;
  // ---- panels ----
  // A toggled panel's own open byte (board manager, right bar, peer list,
  // search, assistant, ask and report panels) follows its shown flag.
  void (*setPanelOpenByte)(int32_t panelId, uint8_t open) = nullptr;
  // The assistant has a current conversation (its report and ask panels
  // open with it).
  bool (*assistantHasConversation)() = nullptr;
  // The board manager panel's position and width; false while it has none.
  bool (*boardManagerPlace)(int32_t* x, int32_t* y, int32_t* width) = nullptr;
  // CNavigator's click handler with (0, 0, 0): the navigator is redrawn.
  void (*refreshNavigator)() = nullptr;
  // ---- right bar and problem counts ----
  // g_problemStatusCounts[p] into counts, g_problemCaseTotals[p] returned.
  int32_t (*problemStatusCounts)(int problem, int32_t counts[4]) = nullptr;
  void (*countProblemStatuses)(int problem) = nullptr;   // CountProblemStatuses
  int (*selectedProblem)() = nullptr;                    // -1 none
  // Selected problem := p, selected element := -1, then
  // CRightBar::BuildElementStatusBars.
  void (*selectProblem)(int problem) = nullptr;
  // ---- relation explorer ----
  bool (*explorerSlideInRunning)() = nullptr;            // its slide-in step above 1
  void (*openExplorerForProblem)(int problem) = nullptr;  // key (1, p, -1, -1)
  void (*setExplorerSlideIn)(int position, int step) = nullptr;
  void (*refreshExplorerBackdrop)() = nullptr;
};
extern BarCalls g_barCalls;
