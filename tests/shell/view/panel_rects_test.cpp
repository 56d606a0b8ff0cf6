// Every panel's hit rectangle in the panel table, as the hover and the
// press routing read it, for the window the main view was laid out for.
#include <string>

#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "collab/peer_list_panel.h"
#include "main_view_fixture.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/update_notice.h"

namespace {

// Expected corners of one panel's hit rectangle, with the id that indexes both the panel table and
// the record found there.
struct Expected {
  int32_t id;
  int32_t x0, y0, x1, y1;
};

// Each panel's table entry must carry its own id, and its four corners are compared as one vector
// so that a mismatch prints all four at once; `when` names the window size in the message.
void ExpectRects(const std::vector<Expected>& panels, const std::string& when) {
  for (const Expected& e : panels) {
    const PanelRecord& r = g_panelTable[e.id];
    EXPECT_EQ(r.id, e.id) << when;
    EXPECT_EQ((std::vector<int32_t>{r.x0, r.y0, r.x1, r.y1}),
              (std::vector<int32_t>{e.x0, e.y0, e.x1, e.y1}))
        << "panel " << e.id << ", " << when;
  }
}

TEST_F(MainViewTest, EveryPanelPublishesItsRectangleFromItsPlaceAndSize) {
  ASSERT_TRUE(g_timelinePanel && g_peerListPanel && g_assistantWindow && g_askPanel && g_reportPanel &&
              g_aboutPanel && g_updateNotice && g_searchPanel && g_boardManager && g_rightBar);
  // First pass at the startup size, then again after a resize to 1200 x 700, so the rectangles
  // must follow the new layout, not keep the old one.
  for (const auto& [w, h] : {std::pair{kWidth, kHeight}, std::pair{1200, 700}}) {
    if (w != kWidth) {
      g_window.width = w;
      g_window.height = h;
      ResizeMainView(w, h);
      ToggleAboutPanel(Input());  // the notices centre themselves when they open
      ToggleUpdateNotice(Input());
    }
    const CAssistantWindow& a = *g_assistantWindow;
    // The report takes 66 percent of the assistant's height, truncated: a height of 500 gives 330,
    // and the ask panel then starts 5 pixels lower, at 335.
    const int reportHeight = static_cast<int>(a.height * 0.66);
    // Report and ask share one right edge, 813 pixels right of the assistant's left edge.
    const int right = a.left + 213 + 600;
    const CPeerListPanel& peers = *g_peerListPanel;
    const CSearchPanel& search = *g_searchPanel;
    const CBoardManager& manager = *g_boardManager;
    const CRightBar& bar = *g_rightBar;
    ExpectRects(
        {
            // The timeline takes the pointer from 17 pixels above its middle.
            {TIMELINE, 0, h - 126 + 46, w, h},
            {ABOUT, w / 2 - 300, h / 2 - 190, w / 2 + 300, h / 2 + 190},
            {UPDATE_NOTICE, w / 2 - 300, h / 2 - 190, w / 2 + 300, h / 2 + 190},
            {ASSISTANT, a.left, a.top, a.left + a.width, a.top + a.height},
            {REPORT, a.left + 213, a.top, right, a.top + reportHeight},
            {ASK, a.left + 213, a.top + reportHeight + 5, right, a.top + a.height},
            {PEER_LIST, peers.x, peers.y, peers.x + peers.w, peers.y + peers.h},
            {SEARCH, search.x, search.y, search.x + kSearchWidth, search.y + search.height},
            {BOARD_MANAGER, manager.x, manager.y, manager.x + manager.width, manager.y + manager.height},
            {RIGHT_BAR, bar.x, bar.y, bar.x + bar.width, bar.y + bar.height},
        },
        std::to_string(w) + " x " + std::to_string(h));
  }
  // Toggles again the two notices opened in the second pass, so they are closed once more when the
  // test ends.
  ToggleAboutPanel(Input());
  ToggleUpdateNotice(Input());
}

}  // namespace
