#include "storage/capacities.h"

int32_t g_maxLinksPerCase = 70;
int32_t g_maxBoardsPerFrame = 80;
int32_t g_maxCasesPerBoard = 80;
int32_t g_maxProblems = 80;
int32_t g_maxSentries = 80;
