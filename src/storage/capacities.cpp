/*
 * Holds the five runtime count limits, each starting at its default (70 links per case, 80 for the
 * others). ResetCapacities puts every limit back to that default.
 */
#include "storage/capacities.h"

namespace {

constexpr int32_t kLinksPerCase = 70;
constexpr int32_t kBoardsPerFrame = 80;
constexpr int32_t kCasesPerBoard = 80;
constexpr int32_t kProblems = 80;
constexpr int32_t kSentries = 80;

}  // namespace

int32_t g_maxLinksPerCase = kLinksPerCase;
int32_t g_maxBoardsPerFrame = kBoardsPerFrame;
int32_t g_maxCasesPerBoard = kCasesPerBoard;
int32_t g_maxProblems = kProblems;
int32_t g_maxSentries = kSentries;

void ResetCapacities() {
  g_maxLinksPerCase = kLinksPerCase;
  g_maxBoardsPerFrame = kBoardsPerFrame;
  g_maxCasesPerBoard = kCasesPerBoard;
  g_maxProblems = kProblems;
  g_maxSentries = kSentries;
}
