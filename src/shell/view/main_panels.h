// The floating panels of the main view as the input route reaches them.
// Each piece makes and frees its panel when the main view asks it to, and
// keeps the pointer its own floor works with; these name that same pointer,
// so a panel made again is the one the route finds, and a panel not made
// (null) answers nothing.
//
// Main (UI) thread only.
#pragma once

class CAskPanel;
class CAssessmentWindow;
class CAssistantWindow;
class CBoardManager;
class CReportPanel;
class CRightBar;
class CSearchPanel;
class CTimelinePanel;

struct MainPanels {
  MainPanels();
  MainPanels(const MainPanels&) = delete;
  MainPanels& operator=(const MainPanels&) = delete;

  CBoardManager*& boardManager;
  CSearchPanel*& search;
  CRightBar*& rightBar;
  CTimelinePanel*& timeline;
  CAssistantWindow*& assistant;
  CAskPanel*& ask;
  CReportPanel*& report;
  CAssessmentWindow*& caseAssessment;
  CAssessmentWindow*& problemAssessment;
};
