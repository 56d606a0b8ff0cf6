// The controls inside one piece of the window (a card, the relation
// explorer, an assessment window, the peer list, the assistant's list and
// panels) each act on a press and a release on themselves: a press on one
// control, or on the piece beside its controls, released over another runs
// nothing, and a press held over many frames runs its control once.
// Driven through the real frame loop at 1600 x 900.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/chat_client.h"
#include "assistant/report_panel.h"
#include "board/cards/case_view_hooks.h"
#include "collab/peer_list_panel.h"
#include "commands_fixture.h"
#include "frame_steps.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/threads.h"
#include "storage/case_grid.h"

namespace {

// A loopback chat service that refuses every request at once, counting them.
class RefusingService {
 public:
  RefusingService() {
    fd_ = TcpListen(kLoopbackAddress, 0, 16);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = TcpAccept(fd_, nullptr, nullptr);
        if (c < 0) return;
        ++requests_;
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
          const int64_t n = SocketRecv(c, buf, sizeof buf);
          if (n <= 0) break;
          head.append(buf, static_cast<size_t>(n));
        }
        const std::string no = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        SocketSend(c, no.data(), no.size());
        CloseSocket(c);
      }
    });
  }
  ~RefusingService() {
    ShutdownSocket(fd_);
    thread_.join();
    CloseSocket(fd_);
  }
  RefusingService(const RefusingService&) = delete;
  RefusingService& operator=(const RefusingService&) = delete;

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(LocalPort(fd_)); }
  int Requests() const { return requests_; }

 private:
  int fd_ = -1;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// What the card's buttons asked to run, instead of running it.
std::vector<int32_t>& RunCommands() {
  static std::vector<int32_t> commands;
  return commands;
}

class ControlsInPiecesTest : public CommandsTest, public FrameSteps {
 protected:
  ControlsInPiecesTest() { caseY_ = 300; }
  void PrepareHeader() override {
    CommandsTest::PrepareHeader();
    HideSidePanels();
    CaseRecord& r = RecordOf(0);
    r.valueCount = 1;
    std::snprintf(r.valueNames[0], sizeof r.valueNames[0], "%s", "数");
    r.overlayValues[0].amount = 1;
    ASSERT_EQ(SaveCaseRecord(2, NodeRef{0, 0, 0, 0}), kCaseOk);
  }
  void SetUp() override {
    CommandsTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    setenv("TESSALY_CHAT_URL", service_.Base().c_str(), 1);
    setenv("TESSALY_CHAT_KEY", "k", 1);
  }
  void TearDown() override {
    SettleRequest();
    Frames();
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY"}) unsetenv(name);
    CommandsTest::TearDown();
    input::Reset();
  }

  // A request under way has ended (the window takes it in the next frame).
  static void SettleRequest() {
    for (int k = 0; k < 30000; ++k) {
      const int32_t s = g_llmStatus.load();
      if (s != kLlmStarted && s != kLlmStreaming) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "a request did not end";
  }

  // A press at `from`, the pointer carried to `to`, `held` frames with the
  // button down there, the release and the frames that take it. Between
  // frames any request has time to end, so one held frame after another
  // would meet an idle assistant.
  void Gesture(Point from, Point to, int held) {
    clock_.Advance(1000);  // never a double click
    MoveTo(from.x, from.y);
    Press(from.x, from.y);
    if (from.x != to.x || from.y != to.y) {
      MoveTo(from.x + 3, from.y + 2);
      MoveTo((from.x + to.x) / 2, (from.y + to.y) / 2);
      MoveTo(to.x, to.y);
    }
    for (int f = 0; f < held; ++f) {
      Frames();
      SettleRequest();
    }
    input::MouseButton(to.x, to.y, mouse_flag_left, false);
    for (int f = 0; f < 3; ++f) {
      Frames();
      SettleRequest();
    }
  }

  struct Control {
    std::string name;
    std::function<Point()> at;
    // Puts the piece where a run of this control shows; then how often it ran.
    std::function<void()> reset;
    std::function<int()> runs;
  };

  // Each control pressed on its neighbour (and on `beside`, a point of the
  // piece that is no control) and released on it: nothing the piece's
  // controls change changes. Then pressed on itself, held 30 frames and
  // released: it ran once.
  void CheckControls(const std::vector<Control>& controls, Point beside,
                     const std::function<std::string()>& effects) {
    for (size_t i = 0; i < controls.size(); ++i) {
      const Control& c = controls[i];
      SCOPED_TRACE(c.name);
      std::vector<std::pair<std::string, std::function<Point()>>> presses = {{"beside", [beside] { return beside; }}};
      if (controls.size() > 1) {
        const Control& neighbour = controls[i > 0 ? i - 1 : i + 1];
        presses.push_back({neighbour.name, neighbour.at});
      }
      for (const auto& [from, point] : presses) {
        SCOPED_TRACE("pressed on " + from);
        c.reset();
        const std::string before = effects();
        Gesture(point(), c.at(), 0);
        EXPECT_EQ(effects(), before);
      }
      c.reset();
      const Point at = c.at();
      Gesture(at, at, 30);
      EXPECT_EQ(c.runs(), 1);
    }
  }

  ManualClock clock_;
  RefusingService service_;
};

TEST_F(ControlsInPiecesTest, ACardsTabsAndButtons) {
  struct Recording {
    CaseViewHooks saved = g_caseViewHooks;
    Recording() { g_caseViewHooks.executeCommand = [](int32_t command) { RunCommands().push_back(command); }; }
    ~Recording() { g_caseViewHooks = saved; }
  } recording;
  RunCommands().clear();
  CCaseView& card = Card(0);
  CaseRecord& record = RecordOf(0);
  const auto setPage = [&record](int page) {
    CriticalSectionGuard guard(g_caseStoreLock);
    record.page = static_cast<uint8_t>(page);
  };
  const auto effects = [&record] {
    std::ostringstream s;
    s << "page " << int{record.page} << " value " << record.values[0] << " ran";
    for (int32_t c : RunCommands()) s << ' ' << c;
    return s.str();
  };
  std::vector<Control> controls;
  for (int t = 0; t < 4; ++t)
    controls.push_back({"tab " + std::to_string(t), [&card, t] { return Point{card.tabLeft[t] + 20, card.tabTop + 12}; },
                        [setPage, t] { setPage((t + 1) % 4); }, [&record, t] { return record.page == t ? 1 : 0; }});
  // ● first; the third opens the explorer.
  static constexpr int32_t kCommands[4] = {CMD_LINK, CMD_SORT, CMD_ASSESS_CASE, CMD_HAND_CASE};
  for (int b = 0; b < 4; ++b)
    controls.push_back({"button " + std::to_string(b),
                        [&card, b] { return Point{card.toolLeft[b] + 19, card.toolTop[b] + 10}; },
                        [setPage] {
                          setPage(kPageProperties);
                          RunCommands().clear();
                        },
                        [b] {
                          int n = 0;
                          for (int32_t c : RunCommands()) n += c == kCommands[b] ? 1 : 0;
                          return n;
                        }});
  const auto valueButton = [&card](int offset) {
    return [&card, offset] {
      return Point{card.pageAreaLeft + card.pageWidth - offset, card.pageAreaTop + 6 + 8};
    };
  };
  const auto onValues = [setPage, &record] {
    setPage(kPageValues);
    CriticalSectionGuard guard(g_caseStoreLock);
    record.values[0] = 0;
  };
  controls.push_back({"value +", valueButton(57 - 8), onValues, [&record] { return record.values[0]; }});
  controls.push_back({"value -", valueButton(35 - 8), onValues, [&record] { return -record.values[0]; }});
  // Beside them: the page below its first row, where a press selects or
  // does nothing.
  CheckControls(controls, {card.pageAreaLeft + 20, card.pageAreaTop + 100}, effects);
}

TEST_F(ControlsInPiecesTest, TheRelationExplorersButtonsFiltersAndViews) {
  CRelationExplorer& e = *g_relationExplorer;
  const auto open = [] {
    if (!ExplorerIsOpen()) OpenExplorerForCase(NodeRef{0, 0, 0, 0});
  };
  open();
  ASSERT_TRUE(ExplorerIsOpen());
  const auto effects = [&e] {
    std::ostringstream s;
    s << "open " << ExplorerIsOpen() << " view " << e.view << " filters";
    for (int i = 0; i < 5; ++i) s << ' ' << e.statusToggles[i];
    return s.str();
  };
  const ExplorerControls& k = e.controls;
  std::vector<Control> controls;
  controls.push_back({"close", [&k] { return Point{k.close.x + k.close.w / 2, k.close.y + k.close.h / 2}; }, open,
                      [] { return ExplorerIsOpen() ? 0 : 1; }});
  for (int v : {MEMORY, SITUATION})
    controls.push_back({"view " + std::to_string(v), [&k, v] { return Point{k.tabs[v].x + 35, k.tabs[v].y + 12}; },
                        [&e, open] {
                          open();
                          e.view = SPACE;
                        },
                        [&e, v] { return e.view == v ? 1 : 0; }});
  for (int f = 0; f < 5; ++f)
    controls.push_back({"filter " + std::to_string(f),
                        // Low in the row: the "all" row's lower half answers too.
                        [&k, f] { return Point{k.filters[f].x + 40, k.filters[f].y + 20}; },
                        [&e, open] {
                          open();
                          e.view = SPACE;
                          for (int32_t& t : e.statusToggles) t = 1;
                        },
                        [&e, f] { return e.statusToggles[f] == 0 ? 1 : 0; }});
  CheckControls(controls, {400, 300}, effects);
}

TEST_F(ControlsInPiecesTest, AnAssessmentWindowsButtonsAndTabs) {
  const NodeRef root{0, 0, 0, 0};
  OpenCaseAssessmentFromCommand(Input(), root);
  CAssessmentWindow& w = *g_caseAssessment;
  ASSERT_TRUE(w.open);
  const auto open = [&w, root] {
    if (!w.open) OpenCaseAssessmentFromCommand(Input(), root);
    w.minimised = 0;
    w.ClampPosition(200, 200);  // where the last drag by its title left it
    w.Layout();
  };
  const auto effects = [&w] {
    std::ostringstream s;
    s << "open " << bool(w.open) << " minimised " << int{w.minimised} << " tab " << w.currentTab;
    return s.str();
  };
  std::vector<Control> controls;
  for (int t = 0; t < kAssessmentTabs; ++t)
    controls.push_back({"tab " + std::to_string(t), [&w, t] { return Point{w.x + w.tabX[t] + 10, w.y + 28}; },
                        [&w, open, t] {
                          open();
                          w.currentTab = (t + 1) % kAssessmentTabs;
                        },
                        [&w, t] { return w.currentTab == t ? 1 : 0; }});
  controls.push_back({"minimise",
                      [&w] { return Point{w.minimiseButton.x + w.minimiseButton.w / 2, w.minimiseButton.y + w.minimiseButton.h / 2}; },
                      open, [&w] { return int{w.minimised}; }});
  controls.push_back({"close", [&w] { return Point{w.closeButton.x + w.closeButton.w / 2, w.closeButton.y + w.closeButton.h / 2}; },
                      open, [&w] { return w.open ? 0 : 1; }});
  // Beside the buttons: the report below the title, where a press scrolls.
  CheckControls(controls, {w.x + 200, w.y + 200}, effects);
}

TEST_F(ControlsInPiecesTest, ThePeerListsCloseButton) {
  CPeerListPanel& p = *g_peerListPanel;
  const auto open = [] { OpenPanel(PEER_LIST); };
  open();
  const std::vector<Control> controls = {
      {"close", [&p] { return Point{p.closeButton.x + 11, p.closeButton.y + 10}; }, open,
       [] { return PanelIsOpen(PEER_LIST) ? 0 : 1; }},
  };
  // The grip, whose drag up to the close button resizes the panel to its
  // least height, which it has already.
  const Point grip{p.grip.x + 5, p.grip.y + 5};
  ASSERT_EQ(HitTestRegion(grip.x, grip.y), PEER_LIST);
  CheckControls(controls, grip, [] { return std::to_string(PanelIsOpen(PEER_LIST)); });
}

TEST_F(ControlsInPiecesTest, TheAssistantsRowsSendButtonsAndTabs) {
  CAssistantWindow& w = *g_assistantWindow;
  w.NewSession(kNewFreeChat, "Chat", "", NodeRef{-1, -1, 0, 0});
  ASSERT_EQ(g_assistantSlotCount, 2);
  OpenPanel(ASSISTANT);
  w.Select(Input(), 0);
  const auto effects = [this, &w] {
    std::ostringstream s;
    s << "selected " << w.selected << " report " << static_cast<int>(g_reportPanel->view) << " requests "
      << service_.Requests() << " panels";
    for (int id : {ASSISTANT, REPORT, ASK}) s << ' ' << PanelIsOpen(id);
    return s.str();
  };
  int requestsBefore = 0;
  const auto requests = [this, &requestsBefore] { return service_.Requests() - requestsBefore; };
  const auto idle = [this, &requestsBefore, &w] {
    SettleRequest();
    Frames();
    ASSERT_EQ(g_llmStatus.load(), kLlmIdle);
    requestsBefore = service_.Requests();
    w.Select(Input(), 0);
  };
  std::vector<Control> controls;
  for (int r = 0; r < 2; ++r) {
    controls.push_back({"row " + std::to_string(r), [&w, r] { return Point{w.left + 40, w.listTop + 40 * r + 15}; },
                        [&w] {
                          ClosePanel(REPORT);
                          ClosePanel(ASK);
                          w.selected = -1;
                        },
                        [&w, r] { return w.selected == r ? 1 : 0; }});
    controls.push_back({"row " + std::to_string(r) + " send",
                        [&w, r] { return Point{w.left + 168, w.listTop + 40 * r + 16}; }, idle, requests});
  }
  const CAskPanel& ask = *g_askPanel;
  controls.push_back({"ask send", [&ask] { return Point{ask.left + 540, ask.top + ask.height - 30}; }, idle,
                      requests});
  CReportPanel& report = *g_reportPanel;
  for (int t = 0; t < 2; ++t)
    controls.push_back({"report tab " + std::to_string(t),
                        [&report, t] { return Point{report.TabX(t) + 10, report.top + 30}; },
                        [&w, &report, t] {
                          w.Select(Input(), 0);
                          report.view = static_cast<CReportPanel::View>(1 - t);
                        },
                        [&report, t] { return static_cast<int>(report.view) == t ? 1 : 0; }});
  // Beside them: the dimmed buttons below the list, which do nothing.
  CheckControls(controls, {w.left + 100, w.top + w.height - 20}, effects);
}

}  // namespace
