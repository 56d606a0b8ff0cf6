// A control of a bar, a panel or a box acts on a release only when the
// press fell on that same control: a pan from the board, or a press on a
// neighbour, that ends over it does nothing there. Driven through the real
// frame loop at 1600 x 900.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bars_fixture.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/clock.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "storage/workspace_header.h"

namespace {

class ReleaseOnControlTest : public BarsTest {
 protected:
  void PrepareHeader() override {
    AddCase("甲", 200, 300);
    AddCase("乙", 700, 300);
    g_workspaceHeader.boardManagerShown = 1;
    g_workspaceHeader.rightBarShown = 1;
    g_workspaceHeader.searchShown = 1;
  }
  static constexpr int kBoardX = 1100, kBoardY = 650;  // the empty board

  // What any control of the bars, the panels and the boxes may change.
  static std::string Effects() {
    std::ostringstream s;
    s << "panels";
    for (int id = 1; id < kPanelRecordCount; ++id)
      if (PanelIsOpen(id)) s << ' ' << id;
    s << " box " << g_newBoxType.load() << " rename " << RenameBoxOpen() << " menu " << AutoMenuShown()
      << " zoom " << g_boardZoom << " tab " << g_topBar->currentTab << " maximised " << g_topBar->maximised
      << " locked " << int{Input().viewLocked} << " close " << g_closeRequested << " scroll "
      << g_toolBar->scrollX << " search " << int{g_searchPanel->historyOpen} << int{g_searchPanel->scopeOpen}
      << " right " << g_rightBar->tab << " manager " << g_boardManager->tab << " filter";
    for (int i = 0; i < 4; ++i) s << ' ' << int{g_navigator->switches[i]};
    return s.str();
  }

  // A press at `from`, a drag to `to` and the release there; the frames
  // that ran after the release (fewer when the program ended).
  static int DragAndRelease(Point from, Point to) {
    static uint32_t later = 0;
    ManualClock clock;
    clock.Advance(later += 1000);  // never a double click
    MoveTo(from.x, from.y);
    Press(from.x, from.y);
    if (from.x != to.x || from.y != to.y) {
      MoveTo(from.x + 3, from.y + 2);
      MoveTo((from.x + to.x) / 2, (from.y + to.y) / 2);
      MoveTo(to.x, to.y);
    }
    input::MouseButton(to.x, to.y, mouse_flag_left, false);
    int ran = 0;
    RunFramesWhile([&ran](int frame) {
      ++ran;
      return frame < 2;
    });
    return ran;
  }

  static Point Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

  struct Control {
    const char* bar;
    std::string name;
    std::function<Point()> at;
  };
  static std::vector<Control> Controls() {
    std::vector<Control> c;
    const CToolBar& tool = *g_toolBar;
    for (int t = 0; t < kPanelToggleCount; ++t)
      c.push_back({"tool", "toggle " + std::to_string(t), [&tool, t] { return Centre(tool.ToggleArea(t)); }});
    for (int k = 0; k <= kItemZoomBar; ++k)
      c.push_back({"tool", "item " + std::to_string(k), [&tool, k] { return Centre(tool.ItemArea(k)); }});
    c.push_back({"tool", "zoom in", [&tool] { return Centre(tool.ZoomInArea()); }});
    c.push_back({"tool", "zoom out", [&tool] { return Centre(tool.ZoomOutArea()); }});
    const CTopBar& top = *g_topBar;
    const auto button = [](const CTopBar::Point& p) { return Point{p.x + 10, p.y + 10}; };
    c.push_back({"top", "lock", [&top, button] { return button(top.lockButton); }});
    c.push_back({"top", "minimise", [&top, button] { return button(top.minimiseButton); }});
    c.push_back({"top", "size", [&top, button] { return button(top.sizeButton); }});
    c.push_back({"top", "maximise", [&top, button] { return button(top.maximiseButton); }});
    c.push_back({"top", "close", [&top, button] { return button(top.closeButton); }});
    c.push_back({"top", "menu", [&top, button] { return button(top.menuButton); }});
    for (int t : {OPTIONS_TAB, MANAGE_TAB})
      c.push_back({"top", "tab " + std::to_string(t), [&top, t] {
                     return Point{top.tabs[t].x + top.tabs[t].w / 2, top.tabs[t].y + top.tabs[t].h / 2};
                   }});
    const CSearchPanel& search = *g_searchPanel;
    c.push_back({"search", "close", [&search] { return Centre(search.layout.close); }});
    c.push_back({"search", "search button", [&search] { return Centre(search.layout.searchButton); }});
    c.push_back({"search", "history arrow", [&search] { return Centre(search.layout.historyArrow); }});
    c.push_back({"search", "scope", [&search] { return Centre(search.layout.scope); }});
    const CRightBar& right = *g_rightBar;
    c.push_back({"right", "sentry tab", [&right] {
                   return Point{right.captionX[1] + right.captionW[1] / 2, right.y + 18 + 12};
                 }});
    const CBoardManager& manager = *g_boardManager;
    for (int t : {1, 2})
      c.push_back({"manager", "tab " + std::to_string(t), [&manager, t] {
                     return Point{manager.captionX[t] + manager.captionW[t] / 2, manager.y + 18 + 12};
                   }});
    const CNavigator& navigator = *g_navigator;
    c.push_back({"manager", "status switch", [&navigator] {
                   return Point{navigator.switchX[1] + 5, navigator.switchY + 5};
                 }});
    return c;
  }
};

TEST_F(ReleaseOnControlTest, AControlIgnoresAReleaseWhosePressWasElsewhere) {
  ASSERT_EQ(HitTestRegion(kBoardX, kBoardY), REGION_EMPTY_BOARD);
  const std::vector<Control> controls = Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    SCOPED_TRACE(std::string(c.bar) + " " + c.name);
    const Point at = c.at();
    ASSERT_NE(HitTestRegion(at.x, at.y), REGION_EMPTY_BOARD);
    std::vector<std::pair<const char*, Point>> presses = {{"from the board", {kBoardX, kBoardY}}};
    if (i > 0 && std::string(controls[i - 1].bar) == c.bar) presses.push_back({"from its neighbour", controls[i - 1].at()});
    for (const auto& [from, point] : presses) {
      SCOPED_TRACE(from);
      const std::string before = Effects();
      EXPECT_EQ(DragAndRelease(point, at), 3) << "the program ended";
      EXPECT_EQ(Effects(), before);
    }
  }
}

// The same controls still work when pressed and released on: a toggle, an
// item, a top-bar tab and a panel's tab.
TEST_F(ReleaseOnControlTest, APressAndAReleaseOnOneControlWorkIt) {
  const CToolBar& tool = *g_toolBar;
  const Point toggle = Centre(tool.ToggleArea(kIconSearch));
  ASSERT_TRUE(PanelIsOpen(SEARCH));
  DragAndRelease(toggle, {toggle.x + 4, toggle.y + 4});
  EXPECT_FALSE(PanelIsOpen(SEARCH));
  const Point item = Centre(tool.ItemArea(kItemAddTask));
  DragAndRelease(item, {item.x + 2, item.y});
  EXPECT_EQ(g_newBoxType.load(), 2);
  CloseNewBox();
  const CTopBar& top = *g_topBar;
  DragAndRelease({top.tabs[MANAGE_TAB].x + 10, top.tabs[MANAGE_TAB].y + 10},
                 {top.tabs[MANAGE_TAB].x + 14, top.tabs[MANAGE_TAB].y + 12});
  EXPECT_EQ(top.currentTab, MANAGE_TAB);
  const CRightBar& right = *g_rightBar;
  const Point tab{right.captionX[1] + right.captionW[1] / 2, right.y + 30};
  ASSERT_EQ(HitTestRegion(tab.x, tab.y), RIGHT_BAR);
  DragAndRelease(tab, tab);  // a drag there would move the bar
  EXPECT_EQ(right.tab, 1);
  Shot("release_on_control.png");
}

// A box's buttons take only a click pressed on them: a press beside the box
// or on its other button that ends on OK leaves the box open.
TEST_F(ReleaseOnControlTest, ABoxButtonTakesOnlyAPressOnIt) {
  const CToolBar& tool = *g_toolBar;
  const Point item = Centre(tool.ItemArea(kItemAddBoard));
  DragAndRelease(item, item);
  ASSERT_TRUE(NewBoxOpen());
  const NEWBOX& box = *g_newBox;
  const Point ok{box.okX + 50, box.okY + 16}, close{box.closeX + 20, box.closeY + 10};
  ASSERT_FALSE(Rect({box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0}).Contains(kBoardX, kBoardY));
  for (const Point from : {Point{kBoardX, kBoardY}, close}) {
    SCOPED_TRACE(from.x);
    DragAndRelease(from, ok);
    EXPECT_TRUE(NewBoxOpen());
  }
  DragAndRelease(ok, close);
  EXPECT_TRUE(NewBoxOpen());
  DragAndRelease(close, {close.x + 2, close.y + 1});
  EXPECT_FALSE(NewBoxOpen());
}

}  // namespace
