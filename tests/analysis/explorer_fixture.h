// The relation explorer over a small grid in a temporary workspace: skin
// images registered, the explorer made as the main view makes it, a
// window-sized frame image as the drawing target.
#pragma once

#include <cmath>
#include <string>

#include "analysis/explorer.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "shot_path.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/product_config.h"
#include "temp_folder.h"
#include "window_fixture.h"

namespace analysistest {

class ExplorerTest : public WindowTest {
 protected:
  // Runs the base setup first, then sets the workspace root, turns high performance off and makes
  // the window-sized frame the drawing target, all before the explorer is created.
  void SetUp() override {
    WindowTest::SetUp();
    g_workspaceRoot = folder_.path() + "/ws\\";
    SetHighPerformance(false);
    frame_.reset(newimage(g_window.width, g_window.height));
    settarget(frame_.get());
    CreateRelationExplorer();
  }
  // Undoes SetUp in reverse order; the drawing target is cleared before the frame is released so
  // it never refers to a freed image.
  void TearDown() override {
    FreeRelationExplorer();
    settarget(nullptr);
    frame_.reset();
    WindowTest::TearDown();
  }
  static void SetHighPerformance(bool on) {
    // Does nothing when no product record is current; otherwise stores `on` as 0 or 1 in that
    // switch's byte.
    if (uint8_t* record = CurrentProductRecord()) record[149 + static_cast<int>(OptionSwitch::HIGH_PERFORMANCE)] = on;
  }
  CRelationExplorer& E() { return *g_relationExplorer; }
  ExplorerNode& Child(ExplorerNode& n, int i) { return *n.children.at(static_cast<size_t>(i)); }
  // Replaces any record already at `index`. The count only grows, to index + 1: adding index 2 and
  // then index 0 leaves it at 3.
  ProblemRecord& AddProblem(int index, const char* name) {
    auto rec = std::make_unique<ProblemRecord>();
    std::memset(rec.get(), 0, sizeof(ProblemRecord));
    std::snprintf(rec->name, sizeof rec->name, "%s", name);
    rec->ownKey.year = 2024;
    rec->ownKey.serial = static_cast<uint16_t>(300 + index);
    ProblemRecord& ref = *rec;
    g_problemTable.records[index] = std::move(rec);
    if (g_problemTable.root.count <= static_cast<uint32_t>(index)) g_problemTable.root.count = index + 1;
    return ref;
  }
  // nodeCount becomes the number of refs, which fill nodeRefs from slot 0 in the order given.
  static void AddElement(ProblemRecord& p, int e, const char* name, std::initializer_list<NodeRef> refs) {
    std::snprintf(p.elements[e].name, sizeof p.elements[e].name, "%s", name);
    p.elements[e].nodeCount = static_cast<int32_t>(refs.size());
    int i = 0;
    for (const NodeRef& r : refs) p.elements[e].nodeRefs[i++] = r;
  }
  // One mouse frame: position, optionally a click (a release this frame
  // whose press fell on the same point).
  void Hover(int x, int y, bool click = false) {
    input_.leftReleased = click ? 1 : 0;
    // The press point is set to the release point, so the release counts as a click on that spot.
    if (click) {
      input_.pressX = x;
      input_.pressY = y;
    }
    E().OnMouse(input_, x, y);
    // Cleared so that a later Hover without a click does not replay this release.
    input_.leftReleased = 0;
  }
  void Shot(const std::string& name, PCIMAGE image = nullptr) {
    savepng(image ? image : frame_.get(), ShotPath(name + ".png").c_str());
  }
  void ClearFrame(color_t colour = 0xff0d1b22) {
    setbkcolor(colour, frame_.get());
    cleardevice(frame_.get());
  }
  TempFolder folder_{"explorer"};
  ImagePtr frame_;
};

}  // namespace analysistest
