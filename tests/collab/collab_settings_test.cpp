// The collaboration settings: an own address that is no IPv4 address is
// told, on stderr and in a notice, and the machine's own address is taken.
#include "collab/collab_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "platform/net.h"

namespace {

std::vector<std::string> g_told;

class CollabSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("TESSALY_COLLAB_ADDRESS")) was_ = was;
    RunMainThreadTasks();  // what an earlier test left to tell is not this one's
    g_told.clear();
    g_boardHooks.showNotice = [](const char* text) { g_told.push_back(text); };
  }
  void TearDown() override {
    g_boardHooks.showNotice = nullptr;
    if (was_) ::setenv("TESSALY_COLLAB_ADDRESS", was_->c_str(), 1);
    else ::unsetenv("TESSALY_COLLAB_ADDRESS");
    ReloadCollabSettings();
  }

  std::optional<std::string> was_;
};

TEST_F(CollabSettingsTest, AnAddressThatIsNoIpv4AddressIsToldAndTheOwnAddressTaken) {
  const std::string own = FormatIpv4(OwnIpv4Address());
  const struct Row {
    const char* value;  // nullptr: not set
    bool told;
    std::string used;
  } rows[] = {
      {"127.26.42.1", false, "127.26.42.1"},
      {nullptr, false, own},
      {"", false, own},  // set empty: as if not set, like the other settings
      {"localhost", true, own},
      {"127.26.42", true, own},
      {"127.26.42.256", true, own},
  };
  for (const Row& row : rows) {
    const std::string what = row.value ? std::string("\"") + row.value + "\"" : "not set";
    if (row.value) ::setenv("TESSALY_COLLAB_ADDRESS", row.value, 1);
    else ::unsetenv("TESSALY_COLLAB_ADDRESS");
    ReloadCollabSettings();
    g_told.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CollabOwnAddressText(), row.used) << what;
    CollabPort();  // the settings are read once: told once
    const std::string err = testing::internal::GetCapturedStderr();
    RunMainThreadTasks();
    if (!row.told) {
      EXPECT_EQ(err, "") << what;
      EXPECT_TRUE(g_told.empty()) << what;
      continue;
    }
    EXPECT_EQ(err, "tessaly: TESSALY_COLLAB_ADDRESS is not an IPv4 address (a.b.c.d); using " + own + "\n")
        << what;
    EXPECT_EQ(g_told, std::vector<std::string>{"环境变量 TESSALY_COLLAB_ADDRESS 的值不是 IPv4 地址（形如 "
                                               "192.168.1.20），没有采用：协作使用本机地址 " +
                                               own + "。"})
        << what;
  }
}

}  // namespace
