// Download, check and install against a loopback download server: the new
// program replaces the old one only when the package is whole, signed and
// decodes, and its version can be recorded; otherwise the old program and
// "config.cfg" stay as they were. The end of a run never cuts the install
// step short.
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "updater/install_marker.h"
#include "updater/install_recovery.h"
#include "updater/package_download.h"
#include "updater/product_table.h"
#include "updater/status_texts.h"
#include "updater/updater_main.h"
#include "updater_fixture.h"

namespace {

using namespace updater_test;

constexpr ProductVersion kInstalled{4, 1, 0};
constexpr ProductVersion kOffered{4, 1, 5};
constexpr mode_t kProgramMode = 0750;

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    oldProgram_ = MakeProgram(30000, 11);
    newProgram_ = MakeProgram(150000, 12);
    package_ = MakePackage(newProgram_);
    WriteBytes(dir_.File("tessaly"), oldProgram_, kProgramMode);
    WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
    configBefore_ = ReadBytes(dir_.File("config.cfg"));

    // The session as the version exchange leaves it on finding 4.1.5.
    session_ = std::make_shared<UpdaterSession>();
    UpdaterSession& s = *session_;
    s.programDir = dir_.path();
    s.configPath = dir_.File("config.cfg");
    ASSERT_EQ(ReadConfigImage(s.configPath, s.configImage), 0);
    s.productIndex = 0;
    s.product = FindProduct(0);
    s.executablePath = ProgramFilePath(s.programDir, s.product->executableName);
    s.backupPath = ProgramFilePath(s.programDir, s.product->backupName);
    WriteRecordVersion(ProductRecordAt(s.configImage, 0), kOffered);
    s.newVersion = kOffered;
    s.packagePath = "tq/4/1.5.BIN";
    s.updateState.store(kUpdateFound);
    s.settings.downloadHost = "127.0.0.1";
    s.settings.downloadPort = server_.port();
    s.settings.packageKey = signer_.publicKey();
    s.settings.hasPackageKey = true;
  }

  void Serve(const Bytes& package, const Bytes& signature) {
    server_.PutFile("tq/4/1.5.BIN", package);
    server_.PutFile("tq/4/1.5.BIN.sig", signature);
  }

  void ExpectOldProgramKept() {
    EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
    EXPECT_EQ(FileMode(dir_.File("tessaly")), kProgramMode);
    EXPECT_EQ(ReadBytes(dir_.File("config.cfg")), configBefore_);
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly"}));
    EXPECT_EQ(session_->updateState.load(), kUpdateFound);
  }

  UpdaterFolder dir_;
  TestSigner signer_;
  DownloadServer server_;
  Bytes oldProgram_, newProgram_, package_, configBefore_;
  std::shared_ptr<UpdaterSession> session_;
};

TEST_F(Install, SignedPackageReplacesTheProgram) {
  Serve(package_, signer_.Sign(package_));
  ASSERT_EQ(DownloadAndInstall(*session_), 0);

  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), newProgram_);
  EXPECT_EQ(FileMode(dir_.File("tessaly")), kProgramMode);
  // Neither the package nor the backup nor the unpacked copy is left.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly"}));
  ConfigImage after;
  ASSERT_EQ(ReadConfigImage(dir_.File("config.cfg"), after), 0);
  EXPECT_TRUE(SameVersion(ReadRecordVersion(ProductRecordAt(after, 0)), kOffered));
  ConfigImage expected;
  MakeConfigImage(expected, 0, kOffered, 0x5A);
  EXPECT_EQ(0, std::memcmp(after, expected, sizeof after));  // every other byte kept
  EXPECT_EQ(session_->updateState.load(), kUpdateInstalled);
  EXPECT_EQ(session_->Status(), "更新已经完成！");
  EXPECT_EQ(session_->progress.load(), 100);
  EXPECT_EQ(server_.requests(), (std::vector<std::string>{"tq/4/1.5.BIN", "tq/4/1.5.BIN.sig"}));
}

TEST_F(Install, RecordTwoInstallsThroughItsOwnBackupName) {
  // A stale file under record 2's backup name, left by an earlier run, is
  // replaced by the backup and goes with it.
  session_->productIndex = 2;
  session_->product = FindProduct(2);
  session_->backupPath = ProgramFilePath(dir_.path(), "prev_tq4");
  WriteBytes(dir_.File("prev_tq4"), Bytes{1, 2, 3});
  Serve(package_, signer_.Sign(package_));
  ASSERT_EQ(DownloadAndInstall(*session_), 0);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), newProgram_);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly"}));
}

// Every refused package leaves the old program, and the window says why:
// "try again" only where another attempt can go otherwise.
TEST_F(Install, FaultyPackagesLeaveTheOldProgramAndSayWhy) {
  Bytes corrupt = package_;
  Bytes bad;
  AppendBlock(&bad, 1000, Bytes{0x80}, false);
  corrupt.insert(corrupt.end(), bad.begin(), bad.end());
  Bytes cutInBlock(package_.begin(), package_.end() - 100);
  auto entry = [&](uint32_t chunk, uint32_t rest, size_t sendLimit) {
    DownloadServer::Entry e;
    e.chunk = chunk;
    e.rest = rest;
    e.body = package_;
    e.sendLimit = sendLimit;
    return e;
  };
  const uint32_t chunk = static_cast<uint32_t>(package_.size() / 100);
  const uint32_t rest = static_cast<uint32_t>(package_.size() % 100);

  struct Case {
    const char* name;
    std::function<void()> serve;
    const char* status;
  } cases[] = {
      {"corrupt block, signed", [&] { Serve(corrupt, signer_.Sign(corrupt)); }, "更新包已损坏，没有安装。"},
      {"package ending inside a block, signed", [&] { Serve(cutInBlock, signer_.Sign(cutInBlock)); },
       "更新包不完整，没有安装。"},
      {"signature of another key", [&] { Serve(package_, TestSigner().Sign(package_)); },
       "更新包的签名无效或不是发布者的，没有安装。"},
      {"signature of other bytes", [&] { Serve(package_, signer_.Sign(corrupt)); },
       "更新包的签名无效或不是发布者的，没有安装。"},
      {"no signature", [&] { server_.PutFile("tq/4/1.5.BIN", package_); },
       "服务器上没有更新包的签名，没有安装。"},
      {"a signature too short", [&] { Serve(package_, Bytes(63, 1)); },
       "服务器给出的签名大小不对，没有安装。"},
      {"a signature longer than one", [&] { Serve(package_, Bytes(65, 1)); },
       "服务器给出的签名大小不对，没有安装。"},
      {"a signature of an impossible size",
       [&] {
         server_.PutFile("tq/4/1.5.BIN", package_);
         DownloadServer::Entry e = entry(0x7FFFFFFF, 0, 0);
         e.body = signer_.Sign(package_);
         server_.Put("tq/4/1.5.BIN.sig", e);
       },
       "服务器给出的签名大小不对，没有安装。"},
      {"no package", [&] { server_.PutFile("tq/4/1.5.BIN.sig", signer_.Sign(package_)); },
       "服务器上没有这个版本的更新包。"},
      {"connection closed midway",
       [&] {
         Serve(package_, signer_.Sign(package_));
         server_.Put("tq/4/1.5.BIN", entry(chunk, rest, package_.size() / 2));
       },
       "下载中途连接断开，请重试。"},
      {"impossible size", [&] { server_.Put("tq/4/1.5.BIN", entry(0x7FFFFFFF, 0, 0)); },
       "服务器给出的更新包大小不可能，没有下载。"},
      // Last: the session keeps it.
      {"a product that has no package", [&] { session_->packagePath.clear(); },
       "服务器上没有这个版本的更新包。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Put("tq/4/1.5.BIN", {});
    server_.Put("tq/4/1.5.BIN.sig", {});
    c.serve();
    session_->SetStatus("");
    EXPECT_EQ(DownloadAndInstall(*session_), -2);
    EXPECT_EQ(session_->Status(), c.status);
    ExpectOldProgramKept();
  }
}

// A server that stops answering is an error once the receive time-out has
// passed, not a wait without end.
TEST_F(Install, SilentServerIsAnError) {
  session_->settings.receiveTimeoutMs = 50;
  DownloadServer::Entry silent;
  silent.silent = true;
  DownloadServer::Entry stalls;
  stalls.chunk = static_cast<uint32_t>(package_.size() / 100);
  stalls.rest = static_cast<uint32_t>(package_.size() % 100);
  stalls.body = package_;
  stalls.stallAt = package_.size() / 3;
  const struct {
    const char* name;
    DownloadServer::Entry entry;
  } cases[] = {{"never answers", silent}, {"stops midway", stalls}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Put("tq/4/1.5.BIN", c.entry);
    server_.PutFile("tq/4/1.5.BIN.sig", signer_.Sign(package_));
    EXPECT_EQ(DownloadAndInstall(*session_), -2);
    EXPECT_EQ(session_->Status(), "下载停滞，请稍后再试。");
    ExpectOldProgramKept();
  }
}

// A download server that announces the largest package there may be and
// sends a byte a second: the download ends once it stalls, and the console
// and the window say so.
TEST_F(Install, TricklingServerEndsWhenTheTransferStalls) {
  ManualClock clock;
  DownloadServer::Entry trickles;
  trickles.chunk = static_cast<uint32_t>(kMaxPackageSize / 100);
  trickles.rest = static_cast<uint32_t>(kMaxPackageSize % 100);
  trickles.body = package_;
  trickles.trickle = &clock;
  server_.Put("tq/4/1.5.BIN", trickles);
  server_.PutFile("tq/4/1.5.BIN.sig", signer_.Sign(package_));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(DownloadAndInstall(*session_), -2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "update: the transfer stalled during tq/4/1.5.BIN; nothing was installed\n");
  EXPECT_EQ(session_->Status(), "下载停滞，请稍后再试。");
  ExpectOldProgramKept();
}

// "config.cfg" that cannot be rewritten: the version is not recorded, so the
// new program does not stay either. (A folder in its place lets the check
// before the download pass and the rename over it fail.)
TEST_F(Install, VersionThatCannotBeRecordedPutsTheOldProgramBack) {
  Serve(package_, signer_.Sign(package_));
  UpdaterFolder elsewhere;
  ASSERT_TRUE(MakeDirs(elsewhere.File("config.cfg")));
  WriteBytes(elsewhere.File("config.cfg/kept"), Bytes{1});
  session_->configPath = elsewhere.File("config.cfg");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(DownloadAndInstall(*session_), -2);
  std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("could not be recorded"), std::string::npos) << said;
  EXPECT_NE(said.find("the old program was put back"), std::string::npos) << said;
  EXPECT_EQ(session_->Status(), "更新错误，请重试。");
  ExpectOldProgramKept();
}

// A run that ends (the window closed, a stop signal) before the install step
// begins: the step never begins.
TEST_F(Install, RunEndedBeforeTheInstallStepChangesNothing) {
  Serve(package_, signer_.Sign(package_));
  EndUpdaterRun(*session_);
  EXPECT_EQ(DownloadAndInstall(*session_), -2);
  ExpectOldProgramKept();
}

// A run that ends while the install step is under way waits for it: when
// EndUpdaterRun returns, the step is complete.
TEST_F(Install, RunEndedDuringTheInstallStepWaitsForIt) {
  newProgram_ = MakeProgram(8u << 20, 13);  // an install that takes a while
  package_ = MakeRawPackage(newProgram_);
  Serve(package_, signer_.Sign(package_));
  FolderWatch watch(dir_.path());
  int result = 1;
  std::thread worker([&] { result = DownloadAndInstall(*session_); });
  bool begun = watch.WaitForCreated("4.1.5.BIN");
  EndUpdaterRun(*session_);
  // Looked at before the worker is joined.
  EXPECT_TRUE(begun);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), newProgram_);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly"}));
  EXPECT_TRUE(SameVersion(RecordedVersion(dir_.File("config.cfg"), 0), kOffered));
  EXPECT_EQ(session_->updateState.load(), kUpdateInstalled);
  worker.join();
  EXPECT_EQ(result, 0);
}

// A folder that cannot take the install is found out before anything is
// downloaded, and the console says why.
TEST_F(Install, FolderThatCannotTakeTheInstallIsFoundBeforeTheDownload) {
  Serve(package_, signer_.Sign(package_));
  UpdaterFolder elsewhere;
  WriteBytes(elsewhere.File("notes"), Bytes{9, 9});
  const struct {
    const char* name;
    std::function<std::unique_ptr<ImmutableMark>()> arrange;  // null mark: nothing to undo
    bool withoutOverride;
    const char* said;
    std::vector<std::string> names;
  } cases[] = {
      {"read-only folder", [&] { ::chmod(dir_.path().c_str(), 0555); return nullptr; }, true,
       "cannot take new files", {"config.cfg", "tessaly"}},
      {"immutable program", [&] { return std::make_unique<ImmutableMark>(dir_.File("tessaly")); },
       false, "immutable", {"config.cfg", "tessaly"}},
      {"immutable folder", [&] { return std::make_unique<ImmutableMark>(dir_.path()); }, false,
       "immutable", {"config.cfg", "tessaly"}},
      {"a file of the package's name",
       [&] { WriteBytes(dir_.File("4.1.5.BIN"), Bytes{7}); return nullptr; }, false,
       "is in the way", {"4.1.5.BIN", "config.cfg", "tessaly"}},
      {"a link under the package's name",
       [&] {
         ::symlink(elsewhere.File("notes").c_str(), dir_.File("4.1.5.BIN").c_str());
         return nullptr;
       },
       false, "is in the way", {"4.1.5.BIN", "config.cfg", "tessaly"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ImmutableMark> mark = c.arrange();
    if (mark && !mark->held()) {
      std::printf("(%s: the file system or our rights allow no immutable flag here)\n", c.name);
      continue;
    }
    int result = 0;
    std::string said;
    auto run = [&] {
      ::testing::internal::CaptureStdout();
      result = DownloadAndInstall(*session_);
      said = ::testing::internal::GetCapturedStdout();
    };
    if (c.withoutOverride) RunWithoutPermissionOverride(run);
    else run();
    mark.reset();
    ::chmod(dir_.path().c_str(), 0700);

    EXPECT_EQ(result, -2);
    EXPECT_EQ(session_->Status(), "程序文件夹不能安装更新，没有下载。");
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("nothing was downloaded"), std::string::npos) << said;
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
    EXPECT_EQ(ReadBytes(dir_.File("config.cfg")), configBefore_);
    EXPECT_EQ(dir_.Names(), c.names);
    RemoveFile(dir_.File("4.1.5.BIN"));
  }
  EXPECT_EQ(ReadBytes(elsewhere.File("notes")), (Bytes{9, 9}));
}

TEST_F(Install, NoDownloadServer) {
  server_.Stop();
  EXPECT_EQ(DownloadAndInstall(*session_), -1);
  EXPECT_EQ(session_->Status(), "网络错误, 请稍后再试。");
  ExpectOldProgramKept();
}

// The program folder as a run killed in its install step leaves it, and the
// next start: the step is finished where the program in place is proven to
// be the signed package, taken back otherwise; what the step wrote goes,
// a user's copy of the configuration stays.
class Recovery : public Install {
 protected:
  enum Stage { kBeforeSwap, kAfterSwap, kAfterVersionWrite };

  void LeaveStepAt(Stage stage, const Bytes& signature) {
    for (const std::string& name : dir_.Names()) RemoveFile(dir_.File(name));
    WriteBytes(dir_.File("tessaly"), oldProgram_, kProgramMode);
    WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
    WriteConfig(dir_.File("config.cfg.backup"), 0, kInstalled);  // the user's own copy

    std::string package = dir_.File("4.1.5.BIN");
    ASSERT_TRUE(WriteInstallMarker(package + ".mark",
                                   MakeInstallMarker(0, kOffered, package_.size(), signature)));
    WriteBytes(package, package_);
    ASSERT_EQ(::link(dir_.File("tessaly").c_str(), dir_.File("prev_tq").c_str()), 0);
    if (stage == kBeforeSwap) return;
    WriteBytes(dir_.File("tessaly.new"), newProgram_, kProgramMode);
    ASSERT_EQ(::rename(dir_.File("tessaly.new").c_str(), dir_.File("tessaly").c_str()), 0);
    // The version write cut short leaves its temporary, empty, part-written
    // or whole.
    WriteConfig(dir_.File("config.cfg.tmp~Q7x2Lp"), 0, kOffered);
    WriteBytes(dir_.File("config.cfg.tmp~e3R8tY"), {});
    Bytes part = ReadBytes(dir_.File("config.cfg.tmp~Q7x2Lp"));
    part.resize(part.size() / 2);
    WriteBytes(dir_.File("config.cfg.tmp~k9Zt2w"), part);
    // A kill between the pages of the write: its first page alone, as long
    // as the plain configuration, which the file on the disk is longer than.
    part = ReadBytes(dir_.File("config.cfg.tmp~Q7x2Lp"));
    part.resize(kProductConfigSize);
    WriteBytes(dir_.File("config.cfg.tmp~p4G6hJ"), part);
    if (stage == kAfterVersionWrite) WriteConfig(dir_.File("config.cfg"), 0, kOffered);
  }

  // The start: the image as read from "config.cfg", then the recovery.
  std::string Recover() {
    EXPECT_EQ(ReadConfigImage(session_->configPath, session_->configImage), 0);
    ::testing::internal::CaptureStdout();
    RecoverInterruptedInstall(*session_);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(Recovery, FinishesWhatItCanProveAndTakesBackTheRest) {
  const Bytes signature = signer_.Sign(package_);
  const Bytes otherSignature = TestSigner().Sign(package_);
  const struct {
    const char* name;
    Stage stage;
    const Bytes& signature;
    bool installed;
    const char* said;
  } cases[] = {
      {"killed before the swap", kBeforeSwap, signature, false, ""},
      {"killed between the swap and the version write", kAfterSwap, signature, true,
       "install of 4.1.5 was completed"},
      {"killed there, a package not signed with the key", kAfterSwap, otherSignature, false,
       "taken back"},
      {"killed after the version write", kAfterVersionWrite, signature, true,
       "install of 4.1.5 was completed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveStepAt(c.stage, c.signature);
    std::string said = Recover();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(ReadBytes(dir_.File("tessaly")), c.installed ? newProgram_ : oldProgram_);
    EXPECT_EQ(FileMode(dir_.File("tessaly")), kProgramMode);
    const ProductVersion expected = c.installed ? kOffered : kInstalled;
    EXPECT_TRUE(SameVersion(RecordedVersion(dir_.File("config.cfg"), 0), expected));
    // What the version exchange then compares with.
    EXPECT_TRUE(SameVersion(ReadRecordVersion(ProductRecordAt(session_->configImage, 0)), expected));
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "config.cfg.backup", "tessaly"}));
  }
}

}  // namespace
