// Commands on problems and sentries (the right bar's selection, the
// floating labels), links and exploring, assessments and the assistant.
#include <cstring>

#include "analysis/assessment_window.h"
#include "assistant/assistant_commands.h"
#include "board/cards/shown_cards.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar_links.h"
#include "board/state/input_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/gbk.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands_internal.h"
#include "shell/commands/menu_context.h"
#include "shell/view/problem_labels.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/pos_cloud.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/workspace_header.h"

namespace {

// Only the front card's references are collected again; with no front card (a negative slot)
// nothing happens.
void RecollectTopCardReferences() {
  const int front = FrontCardSlot();
  if (front >= 0) RecollectCardReferences(front);
}

void QueueProblemEvent(ChangeEventCode code, int32_t index) {
  if (auto event = NewProblemEvent(code, index)) QueueChangeEvent(std::move(event));
}

void DeleteProblemCommand(InputState& input) {
  // The problem is the right bar's selection in g_menuContext, not one taken from the menu's
  // region.
  const int32_t p = g_menuContext.problem;
  // Nothing selected, or the problem is gone: nothing to take away.
  if (!GetProblemRecord(p)) return;
  CAssessmentWindow* w = g_problemAssessment;
  // The assessment panel is closed only when it is open with kind 1 on this very problem.
  if (w && w->open && w->kind == 1 && w->index == p) {
    ClosePanel(PROBLEM_ASSESSMENT);
    RestoreFocus(input);
  }
  // The stored positions and the label are removed before the deletion, whatever its result; a
  // failed deletion stops before the header, right bar and event steps.
  DeletePosCloud(NodeRef{kNodeProblem, p, -1, -1});
  RemoveProblemLabel(p);
  if (DeleteProblem(p) != kProblemOk) return;
  // When the deleted index is at or before the shown problem, the header's selection goes back to
  // 0, or to -1 when no problem is left, and the header is saved. The same flag is passed to the
  // right bar.
  const bool affected = p <= g_menuContext.shownProblem;
  if (affected) {
    EditWorkspaceHeader([](WorkspaceHeader& h) {
      h.selectedProblem = g_problemTable.root.count > 0 ? 0 : -1;
    });
    SaveWorkspaceHeader();
  }
  RightBarProblemsChanged(affected);
  RightBarLayout();
  RecollectTopCardReferences();
  QueueProblemEvent(DELETE_PROBLEM, p);
}

void FloatProblem(int32_t p, bool floating) {
  ProblemRecord* r = GetProblemRecord(p);
  if (!r) return;
  r->floating = floating ? 1 : 0;
  if (floating) {
    // A label that was never placed gets the point (500, 100) before it floats; a placed one keeps
    // its spot.
    if (r->labelX == kLabelNotPlaced) {
      r->labelX = 500;
      r->labelY = 100;
    }
    ShowFloatingProblemLabel(p);
  } else {
    HideProblemLabel(p);
  }
  SaveProblemHead(p);
  // Statuses are counted only when the problem starts floating.
  if (floating) CountProblemStatuses(p);
  RecollectTopCardReferences();
  QueueProblemEvent(floating ? FLOAT_PROBLEM : UNFLOAT_PROBLEM, p);
}

void DeleteSentryCommand() {
  const int32_t s = g_menuContext.sentry;
  if (DeleteSentry(s) != kSentryOk) return;
  // As with problems, the flag tells the right bar whether the deleted sentry was at or before the
  // shown one; the event goes through the problem event path with DELETE_SENTRY.
  RightBarSentriesChanged(s <= g_menuContext.shownSentry);
  RightBarLayoutList();
  QueueProblemEvent(DELETE_SENTRY, s);
}

int32_t ProblemOfMenu(const CAutoMenu& menu) {
  // A label region gives the problem as its offset from kRegionLabelBase and the right bar gives
  // its selection; any other region gives -1.
  if (menu.region >= kRegionLabelBase) return menu.region - kRegionLabelBase;
  if (menu.region == RIGHT_BAR) return g_menuContext.problem;
  return -1;
}

void HandToAssistant(CAutoMenu& menu, int32_t command) {
  switch (command) {
    case CMD_NEW_ASSISTANT:
      // A new chat has no source, so kind and frame are set to -1 on the menu's own source node
      // before it is passed on.
      menu.sourceNode.kind = -1;
      menu.sourceNode.frame = -1;
      NewAssistantSession(-1, "Chat", menu.sourceNode);
      return;
    case CMD_HAND_CASE: {
      std::string title;
      {
        // The title is copied into a string under the lock, so the session starts after the lock
        // is released.
        CriticalSectionGuard guard(g_caseStoreLock);
        const CaseRecord* r = GetCaseRecord(menu.targetNode);
        if (!r) return;
        title.assign(FieldText(r->title, sizeof r->title));
      }
      NewAssistantSession(CMD_HAND_CASE, title.c_str(), menu.targetNode);
      return;
    }
    case CMD_HAND_BOARD: {
      const BoardRecord* b = GetBoardRecord(0, menu.targetNode.board);
      if (!b) return;
      const std::string name(FieldText(b->name, sizeof b->name));
      NewAssistantSession(CMD_HAND_BOARD, name.c_str(), menu.targetNode);
      return;
    }
    case CMD_HAND_PROBLEM: {
      const int32_t p = g_menuContext.problem;
      const ProblemRecord* r = GetProblemRecord(p);
      if (!r) return;
      // The menu's target node is overwritten with the problem's reference, kind 0 and the problem
      // index, before the session gets it.
      menu.targetNode = {0, p, -1, -1};
      const std::string name(FieldText(r->name, sizeof r->name));
      NewAssistantSession(CMD_HAND_PROBLEM, name.c_str(), menu.targetNode);
      return;
    }
    default:
      return;
  }
}

}  // namespace

bool ExecuteListCommand(InputState& input, CAutoMenu& menu, int32_t command) {
  switch (command) {
    case CMD_NEW_PROBLEM:
      OpenBox(BOX_NEW_PROBLEM, -1, -1);
      return true;
    case CMD_DELETE_PROBLEM:
      DeleteProblemCommand(input);
      return true;
    case CMD_DESCRIBE_PROBLEM:
      // A problem can be described from the right bar or a floating label; elements and sentries
      // only from the right bar.
      if (menu.region == RIGHT_BAR || menu.region >= kRegionLabelBase)
        OpenRename(menu.region, PROBLEM_DESCRIPTION, menu.left, menu.top, -1);
      return true;
    case CMD_DESCRIBE_ELEMENT:
      if (menu.region == RIGHT_BAR) OpenRename(menu.region, ELEMENT_DESCRIPTION, menu.left, menu.top, -1);
      return true;
    case CMD_FLOAT:
      FloatProblem(g_menuContext.problem, true);
      return true;
    case CMD_UNFLOAT:
      FloatProblem(ProblemOfMenu(menu), false);
      return true;
    case CMD_ASSESS_PROBLEM: {
      const int32_t p = ProblemOfMenu(menu);
      if (GetProblemRecord(p)) OpenProblemAssessmentFromCommand(input, 1, p);
      return true;
    }
    case CMD_NEW_SENTRY:
      OpenBox(BOX_NEW_SENTRY, 0, -1);
      return true;
    case CMD_DELETE_SENTRY:
      DeleteSentryCommand();
      return true;
    case CMD_DESCRIBE_SENTRY:
      if (menu.region == RIGHT_BAR) OpenRename(menu.region, SENTRY_DESCRIPTION, menu.left, menu.top, -1);
      return true;
    case CMD_REDEPLOY:
      // The redeploy box opens with the selected sentry as its index, and only when that sentry
      // exists.
      if (GetSentryRecord(g_menuContext.sentry)) OpenBox(BOX_REDEPLOY_SENTRY, g_menuContext.sentry, -1);
      return true;
    case CMD_LINK:
      // Link, link-from-list and sort run the matching menu items of g_menuContext.
      g_menuContext.RunItem(input, MENU_ITEM_LINK);
      return true;
    case CMD_LINK_FROM_LIST:
      g_menuContext.RunItem(input, MENU_ITEM_LINK_FROM_LIST);
      return true;
    case CMD_SORT:
      g_menuContext.RunItem(input, MENU_ITEM_EXPLORE);
      return true;
    case CMD_ASSESS_CASE:
      if (GetCaseRecord(menu.targetNode)) OpenCaseAssessmentFromCommand(input, menu.targetNode);
      return true;
    case CMD_NEW_ASSISTANT:
    case CMD_HAND_CASE:
    case CMD_HAND_BOARD:
    case CMD_HAND_PROBLEM:
      HandToAssistant(menu, command);
      return true;
    case CMD_DELETE_CONVERSATION:
      if (menu.conversationIndex >= 0) DeleteAssistantConversation(input, menu.conversationIndex);
      return true;
    case CMD_COPY_ANSWER:
      CopyReportAnswer();
      return true;
    default:
      return false;  // the commands without an action
  }
}
