#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "instance_process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Every file under a folder, by relative path, with its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), root).string()] = bytes.str();
  }
  return files;
}

// The table without the marks of each instance's own entry, once it holds n.
std::string TableOf(InstanceProcess& instance, size_t n) {
  std::string table;
  for (int i = 0; i < 100; ++i) {
    table = instance.Ask("table");
    std::string plain;
    for (char c : table)
      if (c != '*') plain += c;
    if (static_cast<size_t>(std::count(plain.begin(), plain.end(), ' ')) == n) return plain;
    usleep(50000);
  }
  return table;
}

TEST(Join, ThreeInstancesShareTheHostsWorkspaceTableAndEvents) {
  TempFolder hostFolder, joinerFolder, thirdFolder;
  InstanceProcess host({"host", hostFolder.path()}, "127.26.30.1");
  ASSERT_EQ(host.ReadLine(), "ready");
  InstanceProcess joiner({"join", joinerFolder.path(), "127.26.30"}, "127.26.30.2");
  EXPECT_EQ(joiner.ReadLine(), "join 0");
  EXPECT_EQ(joiner.ReadLine(), "status 副本保存在文件夹「案例」");
  EXPECT_EQ(joiner.ReadLine(), "load 0");
  ASSERT_EQ(joiner.ReadLine(), "ready");

  // The copy is the host's workspace file for file, boards included; the
  // load found nothing to repair.
  // The folder name as the file system holds it (UTF-8).
  const fs::path workspace = fs::path(u8"workspace/案例");
  auto hostFiles = Files(fs::path(hostFolder.path()) / workspace);
  auto copiedFiles = Files(fs::path(joinerFolder.path()) / workspace);
  EXPECT_GT(hostFiles.size(), 10u);
  EXPECT_EQ(hostFiles, copiedFiles);
  std::string boards = host.Ask("boards");
  EXPECT_NE(boards.find("1:任务二/1"), std::string::npos) << boards;
  EXPECT_EQ(joiner.Ask("boards"), boards);

  InstanceProcess third({"join", thirdFolder.path(), "127.26.30"}, "127.26.30.3");
  EXPECT_EQ(third.ReadLine(), "join 0");
  EXPECT_EQ(third.ReadLine(), "status 副本保存在文件夹「案例」");
  EXPECT_EQ(third.ReadLine(), "load 0");
  ASSERT_EQ(third.ReadLine(), "ready");
  EXPECT_EQ(third.Ask("boards"), boards);

  const std::string table = "127.26.30.1 127.26.30.2 127.26.30.3 ";
  EXPECT_EQ(TableOf(host, 3), table);
  EXPECT_EQ(TableOf(joiner, 3), table);
  EXPECT_EQ(TableOf(third, 3), table);

  EXPECT_EQ(host.Ask("send"), "sent");
  EXPECT_EQ(joiner.Ask("incoming 1"), "1");
  EXPECT_EQ(third.Ask("incoming 1"), "1");
  EXPECT_EQ(joiner.Ask("send"), "sent");
  EXPECT_EQ(host.Ask("incoming 1"), "1");
  EXPECT_EQ(third.Ask("incoming 2"), "2");
}

// A joined instance sees its host go, whether the host says goodbye or is
// killed; each join of the same workspace into one program folder makes a
// new copy, and its status names the folder.
TEST(Join, TheHostGoingIsSeenAndARejoinSaysWhichFolderItsCopyWentTo) {
  TempFolder firstHostFolder, restartedHostFolder, joinerFolder;
  {
    InstanceProcess host({"host", firstHostFolder.path()}, "127.26.31.1");
    ASSERT_EQ(host.ReadLine(), "ready");
    InstanceProcess joiner({"join", joinerFolder.path(), "127.26.31"}, "127.26.31.2");
    EXPECT_EQ(joiner.ReadLine(), "join 0");
    EXPECT_EQ(joiner.ReadLine(), "status 副本保存在文件夹「案例」");
    EXPECT_EQ(joiner.ReadLine(), "load 0");
    ASSERT_EQ(joiner.ReadLine(), "ready");
    EXPECT_EQ(TableOf(joiner, 2), "127.26.31.1 127.26.31.2 ");
    host.Quit();  // says goodbye
    EXPECT_EQ(joiner.Ask("hostlost"), "1");
  }
  InstanceProcess host({"host", restartedHostFolder.path()}, "127.26.31.1");
  ASSERT_EQ(host.ReadLine(), "ready");
  InstanceProcess joiner({"join", joinerFolder.path(), "127.26.31"}, "127.26.31.2");
  EXPECT_EQ(joiner.ReadLine(), "join 0");
  EXPECT_EQ(joiner.ReadLine(), "status 副本保存在文件夹「案例_1」");
  EXPECT_EQ(joiner.ReadLine(), "load 0");
  ASSERT_EQ(joiner.ReadLine(), "ready");
  EXPECT_TRUE(fs::is_directory(fs::path(joinerFolder.path()) / fs::path(u8"workspace/案例_1")));
  EXPECT_EQ(TableOf(joiner, 2), "127.26.31.1 127.26.31.2 ");
  host.Kill();  // no goodbye: its connections just end
  EXPECT_EQ(joiner.Ask("hostlost"), "1");
}

}  // namespace
