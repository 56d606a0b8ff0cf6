// Every call that a lower piece makes into a higher one is set by the real
// start-up: a call left unset is a behaviour that silently never happens.
#include <string>
#include <vector>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/card_reference_lines.h"
#include "board/cards/case_preview.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/link_drag.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/state/board_hooks.h"
#include "collab/apply_calls.h"
#include "collab/change_event_queue.h"
#include "collab/collab_calls.h"
#include "program_fixture.h"

namespace {

template <class Table>
void CollectUnset(const char* table, const Table& t, std::vector<std::string>* unset) {
  ForEachHook(t, [&](const char* field, bool set) {
    if (!set) unset->push_back(std::string(table) + "." + field);
  });
}

std::vector<std::string> UnsetHooks() {
  std::vector<std::string> unset;
  CollectUnset("g_boardHooks", g_boardHooks, &unset);
  CollectUnset("g_boardManagerHooks", g_boardManagerHooks, &unset);
  CollectUnset("g_bodyHooks", g_bodyHooks, &unset);
  CollectUnset("g_cardLineSources", g_cardLineSources, &unset);
  CollectUnset("g_casePreviewHooks", g_casePreviewHooks, &unset);
  CollectUnset("g_caseViewHooks", g_caseViewHooks, &unset);
  CollectUnset("g_linkDropTargets", g_linkDropTargets, &unset);
  CollectUnset("g_navigatorHooks", g_navigatorHooks, &unset);
  CollectUnset("g_regionSources", g_regionSources, &unset);
  CollectUnset("g_rightBarHooks", g_rightBarHooks, &unset);
  CollectUnset("g_zoomHooks", g_zoomHooks, &unset);
  CollectUnset("g_assessmentHooks", g_assessmentHooks, &unset);
  CollectUnset("g_explorerHooks", g_explorerHooks, &unset);
  CollectUnset("g_collabCalls", g_collabCalls, &unset);
  CollectUnset("g_applyCalls", g_applyCalls, &unset);
  if (!ChangeEventSenderSet()) unset.push_back("SetChangeEventSender");
  return unset;
}

TEST_F(ProgramTest, StartUpSetsEveryCallIntoAHigherPiece) {
  static std::vector<std::string> unset;
  unset.clear();
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("连接");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      unset = UnsetHooks();
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  std::string names;
  for (const std::string& n : unset) names += " " + n;
  EXPECT_TRUE(unset.empty()) << "unset:" << names;
}

}  // namespace
