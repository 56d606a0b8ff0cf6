// The case action bar: the record that names the case under attention and
// the strip reserved for its actions just above its card. The tool bar's
// node information, the status menu and the raise rule all read it.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "storage/case_record.h"
#include "storage/node_ref.h"

struct CaseActionBar {
  int32_t region = -9999;   // 100 + view slot of the card; -9999 until one was selected
  CaseRecord* record = nullptr;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t slotCount = 0;    // 7, or 9 for a map card; 30 pixels a slot
  NodeRef ref{};
};

// Made by the main view's construction, freed by its teardown; null
// without a main view. Visibility is g_actionBarVisible (0 shown, -1 hidden).
extern CaseActionBar* g_caseActionBar;

inline constexpr int32_t kActionSlotWidth = 30;

void CreateCaseActionBar();
void FreeCaseActionBar();

// Selects the card of a case-view region (100..999) or hides the strip for
// any other region; a hidden strip keeps describing its last card. Every
// caller reaches it through ShowCaseActionBar (board/board_hooks.h).
void FillCaseActionBar(int32_t region);
// Places the strip above the front card again, keeping region, record and
// slot count.
void PlaceCaseActionBar();
// The strip is shown and strictly contains the point.
bool CaseActionBarContains(int x, int y);
// The record and location of the selected node, or null while no card is
// selected (the strip hidden).
CaseRecord* SelectedNodeRecord();
