/*
 * Each member is a reference bound to the global panel pointer itself, so a panel freed and made
 * again through that global is seen here at once, and a null one stays visible as null.
 */
#include "shell/view/main_panels.h"

#include "analysis/assessment_window.h"
#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/panels/board_manager.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"

MainPanels::MainPanels()
    : boardManager(g_boardManager),
      search(g_searchPanel),
      rightBar(g_rightBar),
      timeline(g_timelinePanel),
      assistant(g_assistantWindow),
      ask(g_askPanel),
      report(g_reportPanel),
      caseAssessment(g_caseAssessment),
      problemAssessment(g_problemAssessment) {}
