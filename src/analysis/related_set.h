// Collecting an assessment's nodes (from a case through its links, from a
// problem's elements, from one board of frame 0) and deriving actual
// importance, key nodes, status counts, persons and objects.
#pragma once

#include "analysis/assessment_report.h"
#include "storage/related_nodes.h"

// Clears the node part of the report (all node bytes zero, counts 0).
void ClearNodes(AssessmentReport& report);

// The root first, then every case reachable from it, each once, at most
// kReportNodes; 0.
int CollectNodes(AssessmentReport& report, RelatedWalk& walk, const NodeRef& root);
// The element references of problem index in order, each case once, unloaded
// ones skipped; 0 (also for a problem that is not loaded).
int CollectProblemNodes(AssessmentReport& report, int problem);
// The cases of board index of frame 0 in slot order; -1 when that board is
// not loaded.
int CollectBoardNodes(AssessmentReport& report, int board);

// 0 when node (frame, board, slot) is collected, -1 otherwise.
int HasNode(const AssessmentReport& report, const NodeRef& node);

void ComputeActualImportance(AssessmentReport& report);
void CountStatuses(AssessmentReport& report);
void CollectPersons(AssessmentReport& report);
void CollectObjects(AssessmentReport& report);
