// What the files that fill the menu's rows share: the position the top bar's
// menu button and the tool bar's choosers pass instead of a pointer, and the
// default commands each menu answers for kinds 1 to 4.
#pragma once

#include <cstdint>

#include "shell/commands/auto_menu.h"

inline constexpr int32_t kTopBarMenuX = -319;
inline constexpr int32_t kTopBarMenuY = -407;

// Default commands of kinds 1 (link), 2 (sort), 3 (assess) and 4 (hand to
// the assistant); byKind[0] unused, -1 none.
struct MenuDefaults {
  int32_t byKind[5] = {-1, -1, -1, -1, -1};
};
inline constexpr MenuDefaults kNodeListDefaults{{-1, CMD_LINK, CMD_SORT, -1, -1}};  // board list, search, timeline
inline constexpr MenuDefaults kCardDefaults{{-1, CMD_LINK, CMD_SORT, CMD_ASSESS_CASE, -1}};  // cards, assessment rows
inline constexpr MenuDefaults kNoteDefaults{{-1, CMD_LINK, CMD_SORT, CMD_ASSESS_CASE, CMD_HAND_CASE}};
inline constexpr MenuDefaults kSortOnly{{-1, -1, CMD_SORT, -1, -1}};
inline constexpr MenuDefaults kChartBubbleDefaults{{-1, -1, CMD_SORT, CMD_ASSESS_CASE, -1}};
inline constexpr MenuDefaults kProblemRowDefaults{{-1, -1, CMD_SORT, -1, CMD_HAND_PROBLEM}};
inline constexpr MenuDefaults kElementRowDefaults{{-1, CMD_LINK_FROM_LIST, CMD_SORT, -1, -1}};
inline constexpr MenuDefaults kBoardRowDefaults{{-1, -1, -1, -1, CMD_HAND_BOARD}};
inline constexpr MenuDefaults kPreviewRowDefaults{{-1, CMD_LINK, -1, -1, -1}};

inline int32_t DefaultOf(const MenuDefaults& d, int32_t kind) {
  return kind >= 1 && kind <= 4 ? d.byKind[kind] : -1;
}
