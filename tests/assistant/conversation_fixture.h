// A fresh conversation table and window for each test, on a small case
// grid of the test's own.
#pragma once

#include <memory>

#include "analysis/grid_cases.h"
#include "assistant/assistant_window.h"
#include "assistant_floor_reset.h"

namespace assistanttest {

class Conversations : public analysistest::GridCases {
 protected:
  void SetUp() override {
    GridCases::SetUp();
    ResetAssistantFloor();
    window = std::make_unique<CAssistantWindow>();
  }
  void TearDown() override {
    window.reset();
    ResetAssistantFloor();
    GridCases::TearDown();
  }
  std::unique_ptr<CAssistantWindow> window;
};

}  // namespace assistanttest
