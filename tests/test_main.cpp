// The main of every test program: tests never leave the loopback network
// and never open a window, however they are started.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("TESSALY_NET", "loopback", 1);
  ::setenv("TESSALY_VIDEO", "headless", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
