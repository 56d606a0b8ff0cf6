// The harness that drives instances as separate processes.
#include <gtest/gtest-spi.h>

#include "instance_process.h"

namespace {

// A driver that ends at once (it is given no program folder) closes its
// input before the test asks it anything, as one whose join failed does.
TEST(InstanceProcess, AskingADriverThatHasEndedFailsTheTestAndNotTheTestProgram) {
  InstanceProcess ended({}, "127.26.40.1");
  ended.WaitForEnd();
  std::string reply;
  EXPECT_NONFATAL_FAILURE(reply = ended.Ask("table"), "the driver has ended");
  EXPECT_EQ(reply, "<none>");
}

}  // namespace
