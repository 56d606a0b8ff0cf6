#include <gtest/gtest.h>

#include <string>

#include "instance_process.h"
#include "temp_folder.h"

namespace {

// What an instance's "session" command says once its peer table holds
// `peers` entries (or its last answer after a few seconds).
std::string SessionWhen(InstanceProcess& instance, int peers) {
  std::string said;
  for (int i = 0; i < 100; ++i) {
    said = instance.Ask("session");
    if (said.size() > 6 && said.substr(said.size() - 2) == " " + std::to_string(peers)) break;
    usleep(50000);
  }
  return said;
}

InstanceProcess* Joined(const std::string& folder, const std::string& address) {
  auto* joiner = new InstanceProcess({"join", folder, "127.26.32"}, address);
  EXPECT_EQ(joiner->ReadLine(), "join 0");
  joiner->ReadLine();  // the status naming the copy's folder
  EXPECT_EQ(joiner->ReadLine(), "load 0");
  EXPECT_EQ(joiner->ReadLine(), "ready");
  return joiner;
}

// Host and two joiners; the host leaves, with a goodbye or killed. Both
// joiners are told the session is over, and it is: their tables are empty,
// a board one of them makes queues nothing, and not even an event already
// on its way reaches the other joiner.
TEST(HostLeaves, TheJoinersSessionEndsAsTheyAreTold) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "host killed" : "host quit");
    TempFolder hostFolder, firstFolder, secondFolder;
    InstanceProcess host({"host", hostFolder.path()}, "127.26.32.1");
    ASSERT_EQ(host.ReadLine(), "ready");
    std::unique_ptr<InstanceProcess> first(Joined(firstFolder.path(), "127.26.32.2"));
    std::unique_ptr<InstanceProcess> second(Joined(secondFolder.path(), "127.26.32.3"));
    ASSERT_EQ(SessionWhen(*first, 3), "lost 0 peers 3");
    ASSERT_EQ(SessionWhen(*second, 3), "lost 0 peers 3");

    // While the host is there, a board made on one joiner reaches the other.
    EXPECT_EQ(first->Ask("newboard 之前"), "queued 1");
    EXPECT_EQ(second->Ask("incoming 1"), "1");

    if (killed) host.Kill();
    else host.Quit();
    EXPECT_EQ(first->Ask("hostlost"), "1");
    EXPECT_EQ(second->Ask("hostlost"), "1");
    EXPECT_EQ(SessionWhen(*first, 0), "lost 1 peers 0");
    EXPECT_EQ(SessionWhen(*second, 0), "lost 1 peers 0");

    EXPECT_EQ(first->Ask("newboard 之后"), "queued 0");
    EXPECT_EQ(first->Ask("send"), "sent");
    EXPECT_EQ(second->Ask("incoming 2"), "1") << "an edit crossed after the host left";
  }
}

}  // namespace
