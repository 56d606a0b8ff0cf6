// Capacities of the workspace records and the limits the commands enforce.
#pragma once

#include <cstdint>

// Fixed by the record layouts: these never change, whatever a file says.
inline constexpr int kFrameNames = 20;        // frames listed in "root.frame"
inline constexpr int kFrameSlots = 100;       // frame slots in memory
inline constexpr int kBoardSlots = 100;       // board keys in a frame header
inline constexpr int kCaseSlots = 110;        // case keys in a board record
inline constexpr int kNamedValues = 30;       // named values of a case
inline constexpr int kMapMarkers = 50;        // markers on a map card
inline constexpr int kContentSlots = 100;     // file, image and web-link slots of a case
inline constexpr int kLinkSlots = 70;         // links of a case
inline constexpr int kProblemSlots = 100;     // problem records held in memory
inline constexpr int kSentrySlots = 100;      // sentry records held in memory
inline constexpr int kRootKeySlots = 255;     // keys that fit a 4,096-byte problem or sentry root
inline constexpr int kProblemElements = 10;   // element blocks of a problem
inline constexpr int kElementNodes = 100;     // cases listed by one element
inline constexpr int kSentryWatch = 10;       // cases watched by a sentry

// Limits set once at start-up. Every check also stays within the fixed
// capacity above, so a larger setting cannot overrun a record.
extern int32_t g_maxLinksPerCase;    // 70
extern int32_t g_maxBoardsPerFrame;  // 80
extern int32_t g_maxCasesPerBoard;   // 80
extern int32_t g_maxProblems;        // 80
extern int32_t g_maxSentries;        // 80
// Every limit back to the value above, as before start-up sets it.
void ResetCapacities();

// Count limits taken by value: record fields are packed, and std::min or
// std::clamp would bind a reference to a field that may be misaligned.
template <class T>
constexpr T CapAt(T value, T cap) {
  return value < cap ? value : cap;
}
template <class T>
constexpr T ClampTo(T value, T low, T high) {
  return value < low ? low : (value > high ? high : value);
}
