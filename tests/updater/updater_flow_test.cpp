// The updater as a whole: the worker against both loopback servers, the
// program's start (single instance, the folder lock, missing configuration,
// no update source, leftovers of an interrupted run), a headless run to its
// end, the progress window, and the real program started the way the main
// program starts it, stopped by a signal in the middle of its install, and
// killed in it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "platform/window.h"
#include "updater/hello_record.h"
#include "updater/install_marker.h"
#include "updater/progress_window.h"
#include "updater/single_instance.h"
#include "updater/status_texts.h"
#include "updater/updater_main.h"
#include "updater_fixture.h"

namespace {

using namespace updater_test;

constexpr ProductVersion kInstalled{4, 1, 0};
constexpr ProductVersion kOffered{4, 1, 5};

class Flow : public ::testing::Test {
 protected:
  void SetUp() override {
    oldProgram_ = MakeProgram(20000, 21);
    newProgram_ = MakeProgram(90000, 22);
    Serve(newProgram_, MakePackage(newProgram_));
    WriteBytes(dir_.File("tessaly"), oldProgram_, 0755);
  }

  void Serve(const Bytes& program, const Bytes& package) {
    newProgram_ = program;
    downloads_.PutFile("tq/4/1.5.BIN", package);
    downloads_.PutFile("tq/4/1.5.BIN.sig", signer_.Sign(package));
  }

  UpdaterSettings Settings(uint16_t versionPort) const {
    UpdaterSettings s;
    s.versionHost = "127.0.0.1";
    s.versionPort = versionPort;
    s.downloadHost = "127.0.0.1";
    s.downloadPort = downloads_.port();
    s.packageKey = signer_.publicKey();
    s.hasPackageKey = true;
    // The heartbeats run the test's clock on at a second a turn, and would
    // spend any bound on an exchange, and any stall window of a download,
    // before the test's servers answer.
    s.versionReplyDeadlineMs = s.addressPageDeadlineMs = 0;
    s.downloadStall.windowMs = 0;
    return s;
  }

  // The session UpdaterMain would build for record t of the configuration.
  std::shared_ptr<UpdaterSession> Session(uint16_t versionPort, int t) {
    auto s = std::make_shared<UpdaterSession>();
    s->settings = Settings(versionPort);
    s->programDir = dir_.path();
    s->configPath = dir_.File("config.cfg");
    EXPECT_EQ(ReadConfigImage(s->configPath, s->configImage), 0);
    s->productIndex = t;
    s->product = FindProduct(t);
    s->executablePath = ProgramFilePath(dir_.path(), s->product->executableName);
    s->backupPath = ProgramFilePath(dir_.path(), s->product->backupName);
    FillHelloRecord(&s->hello, MachineInfo{1, 4, 2000, 8192, 6, 1});
    s->hello.productIndex = static_cast<uint8_t>(t);
    s->hello.productByte = ProductRecordAt(s->configImage, t)[0];
    s->foundVersionPauseMs = 0;
    return s;
  }

  void RunWorker(const std::shared_ptr<UpdaterSession>& session) {
    std::thread worker([session] { UpdateThread(session); });
    worker.join();
    EndSession(session);
  }

  void ExpectInstalled(int t) {
    EXPECT_EQ(ReadBytes(dir_.File("tessaly")), newProgram_);
    EXPECT_EQ(FileMode(dir_.File("tessaly")), 0755u);
    EXPECT_TRUE(SameVersion(RecordedVersion(dir_.File("config.cfg"), t), kOffered));
  }

  // The worker's pauses and polls, the heartbeats and the connect retries
  // take no real time.
  ManualClock clock_;
  UpdaterFolder dir_;
  TestSigner signer_;
  DownloadServer downloads_;
  Bytes oldProgram_, newProgram_;
};

TEST_F(Flow, NewerVersionFoundFetchedAndInstalled) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled, 0x77);
  VersionServer versions(kOffered, /*heartbeatFirst=*/true);
  auto session = Session(versions.port(), 0);
  RunWorker(session);

  EXPECT_EQ(session->updateState.load(), kUpdateInstalled);
  EXPECT_EQ(session->uiState.load(), -1);
  ExpectInstalled(0);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly"}));

  // The hello as the server got it: the session's record with the address
  // text the exchange put in (no address page is configured).
  Bytes hello = versions.hello();
  ASSERT_EQ(hello.size(), 164u);
  EXPECT_STREQ(reinterpret_cast<const char*>(hello.data() + 20), "0.0.0.0");
  EXPECT_EQ(hello[100], 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(hello.data() + 108), "update");
  EXPECT_EQ(hello[156], 0);
  EXPECT_EQ(hello[157], 0x77);
  EXPECT_EQ(0, std::memcmp(hello.data(), &session->hello, 164));

  versions.Stop();
  WaitForSessionThreads(session);
}

TEST_F(Flow, NoNewerVersionFetchesNothing) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  Bytes configBefore = ReadBytes(dir_.File("config.cfg"));
  VersionServer versions(kInstalled);
  auto session = Session(versions.port(), 0);
  RunWorker(session);

  EXPECT_EQ(session->updateState.load(), kUpdateNone);
  EXPECT_EQ(session->Status(), "没有新版本, 当前为 4.1.0\n\n");
  EXPECT_EQ(downloads_.accepted(), 0);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
  EXPECT_EQ(ReadBytes(dir_.File("config.cfg")), configBefore);
  versions.Stop();
  WaitForSessionThreads(session);
}

// A version server that takes the hello and never replies: the worker stops
// waiting once the receive time-out has passed.
TEST_F(Flow, SilentVersionServerEndsTheWaitWithANetworkError) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  SilentServer silent;
  auto session = Session(silent.port(), 0);
  session->settings.receiveTimeoutMs = 50;
  RunWorker(session);

  EXPECT_EQ(silent.server.accepted(), 1);
  EXPECT_EQ(session->updateState.load(), kUpdateChecking);
  EXPECT_EQ(session->Status(), kStatusNetworkError);
  EXPECT_EQ(session->uiState.load(), -1);
  EXPECT_EQ(downloads_.accepted(), 0);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
  silent.server.Stop();
  WaitForSessionThreads(session);
}

class Start : public Flow {
 protected:
  // Runs the updater on a thread and returns what it printed; a run still
  // going after a minute fails the test and is ended as a stop signal would.
  std::string RunHeadlessUntilItEnds(const UpdaterSettings& settings) {
    std::promise<std::string> said;
    std::future<std::string> done = said.get_future();
    std::thread run([&] { said.set_value(RunMain(dir_.path(), settings)); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the run did not end";
      CatchStopSignals();
      ::raise(SIGTERM);
    }
    run.join();
    return done.get();
  }
  // Every address points at a listener that only counts who knocks.
  UpdaterSettings CountingSettings() const {
    UpdaterSettings s = Settings(knock_.port());
    s.downloadPort = knock_.port();
    std::string page = "http://127.0.0.1:" + std::to_string(knock_.port()) + "/ip.php";
    s.addressPageUrl = s.addressPageUrl2 = s.addressPageUrl3 = page;
    return s;
  }
  void ExpectNothingHappened() {
    EXPECT_EQ(knock_.server.accepted(), 0);
    EXPECT_FALSE(headless_window::Get().open);
    EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
  }
  // UpdaterMain's console lines.
  std::string RunMain(const std::string& programDir, const UpdaterSettings& settings) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(UpdaterMain(programDir, dir_.File("config.cfg"), settings), 0);
    return ::testing::internal::GetCapturedStdout();
  }
  SilentServer knock_;
};

TEST_F(Start, SecondInstanceSaysSoAndExits) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  UpdaterInstanceLock first;
  ASSERT_EQ(first.Acquire(dir_.path()), kUpdaterLockTaken);
  EXPECT_EQ(RunMain(dir_.path(), CountingSettings()),
            "update: another updater is running in " + dir_.path() + "\n");
  ExpectNothingHappened();
  UpdaterInstanceLock second;
  EXPECT_EQ(second.Acquire(dir_.path()), kUpdaterLockHeld);
}

// The lock is the folder itself: nothing is left in it, and a folder that
// cannot be opened is reported rather than taken for another updater.
TEST_F(Start, FolderThatCannotBeLockedIsReported) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  std::string missing = dir_.File("no-such-folder");
  std::string said = RunMain(missing, CountingSettings());
  EXPECT_EQ(said.rfind("update: the program folder " + missing + " cannot be locked (", 0), 0u)
      << said;
  ExpectNothingHappened();
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly"}));
}

TEST_F(Start, WithoutConfigurationExitsAtOnce) {
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), CountingSettings()), 0);
  ExpectNothingHappened();
  WriteBytes(dir_.File("config.cfg"), Bytes(4376, 0x42));  // not a scrambled image
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), CountingSettings()), 0);
  ExpectNothingHappened();
}

// Record 13 would start at 3901 and run past the image; no index up to 255
// names a record there. The run says so and fails, touching nothing.
TEST_F(Start, RecordIndexOutsideTheImageIsAnError) {
  for (int t : {13, 200, 255}) {
    SCOPED_TRACE(t);
    ConfigImage image;
    MakeConfigImage(image, 0, kInstalled, 1);
    image[0] = static_cast<uint8_t>(t);
    ASSERT_TRUE(WriteConfigImage(dir_.File("config.cfg"), image));
    const Bytes configBefore = ReadBytes(dir_.File("config.cfg"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), CountingSettings()),
              kUpdaterBadRecordIndex);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "update: " + dir_.File("config.cfg") + " names product record " +
                        std::to_string(t) + ", but it holds records 0 to 12 only; nothing was checked\n");
    ExpectNothingHappened();
    EXPECT_EQ(ReadBytes(dir_.File("config.cfg")), configBefore);
  }
}

TEST_F(Start, NoUpdateSourceContactsNothing) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  for (int missing = 0; missing < 3; ++missing) {
    UpdaterSettings s = CountingSettings();
    if (missing == 0) s.versionHost.clear();
    if (missing == 1) s.downloadHost.clear();
    if (missing == 2) s.hasPackageKey = false;
    EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), s), 0);
  }
  ExpectNothingHappened();
}

// Without a desktop no one closes the window: the run ends once its work has.
TEST_F(Start, HeadlessRunEndsWithItsWork) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  VersionServer versions(kOffered);
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), Settings(versions.port())), 0);
  EXPECT_FALSE(headless_window::Get().open);
  ExpectInstalled(0);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly"}));
}

// The start removes only the package files the updater wrote (those its
// marker vouches for); a user's file or link of a package's name stays.
TEST_F(Start, OnlyTheUpdatersOwnPackageFilesAreRemoved) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  UpdaterFolder elsewhere;
  WriteBytes(elsewhere.File("kept"), Bytes{5, 6});
  auto mark = [&](ProductVersion v, uint64_t size) {
    std::string package = PackageFileFor(dir_.path(), v);
    ASSERT_TRUE(WriteInstallMarker(package + ".mark", MakeInstallMarker(0, v, size, Bytes(64))));
  };
  // Ours: a package cut short by a kill, and a marker whose package never came.
  mark({4, 1, 6}, 100);
  WriteBytes(dir_.File("4.1.6.BIN"), Bytes(60, 1));
  mark({4, 1, 7}, 100);
  WriteBytes(dir_.File("tessaly.new"), Bytes{1, 2, 3});
  // Not ours: a user's file, links, and a file that only looks like a marker.
  WriteBytes(dir_.File("4.1.5.BIN"), Bytes{4});
  ::symlink(elsewhere.File("kept").c_str(), dir_.File("10.0.22.BIN").c_str());
  mark({4, 1, 8}, 100);
  ::symlink(elsewhere.File("kept").c_str(), dir_.File("4.1.8.BIN").c_str());
  WriteBytes(dir_.File("4.1.9.BIN"), Bytes{4});
  WriteBytes(dir_.File("4.1.9.BIN.mark"), Bytes(104, 't'));

  VersionServer versions(kInstalled);
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), Settings(versions.port())), 0);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"10.0.22.BIN", "4.1.5.BIN", "4.1.8.BIN",
                                                    "4.1.9.BIN", "4.1.9.BIN.mark", "config.cfg",
                                                    "tessaly"}));
  EXPECT_EQ(ReadBytes(dir_.File("4.1.5.BIN")), Bytes{4});
  EXPECT_EQ(ReadBytes(elsewhere.File("kept")), (Bytes{5, 6}));
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);

  // Where a step was under way and the program itself is missing, its
  // backup is the program.
  ASSERT_TRUE(RemoveFile(dir_.File("tessaly")));
  WriteBytes(dir_.File("prev_tq"), oldProgram_);
  mark({4, 1, 6}, 100);
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), Settings(versions.port())), 0);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
  EXPECT_FALSE(PathExists(dir_.File("prev_tq")));
  EXPECT_FALSE(PathExists(dir_.File("4.1.6.BIN.mark")));
}

// Without a marker of the product no install step was under way: files of
// the backup's and the unpacked program's names are the user's, and the
// start leaves them as they are, also where the program is missing.
TEST_F(Start, WithoutAnInstallUnderWayProgramFilesStay) {
  const struct {
    const char* name;
    int t;
    bool program;
  } cases[] = {
      {"record 0, program in place", 0, true},
      {"record 0, program missing", 0, false},
      {"record 2, program in place", 2, true},
      {"record 2, program missing", 2, false},
  };
  VersionServer versions(kInstalled);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir_.Names()) RemoveFile(dir_.File(name));
    WriteConfig(dir_.File("config.cfg"), c.t, kInstalled);
    if (c.program) WriteBytes(dir_.File("tessaly"), oldProgram_, 0755);
    WriteBytes(dir_.File("prev_tq"), Bytes{7});
    WriteBytes(dir_.File("prev_tq4"), Bytes{8});
    WriteBytes(dir_.File("tessaly.new"), Bytes{9});
    // A marker of the other record names another backup.
    std::string other = PackageFileFor(dir_.path(), {4, 1, 6});
    ASSERT_TRUE(WriteInstallMarker(other + ".mark",
                                   MakeInstallMarker(2 - c.t, {4, 1, 6}, 100, Bytes(64))));
    const std::vector<std::string> before = dir_.Names();

    std::string said = RunMain(dir_.path(), Settings(versions.port()));
    EXPECT_EQ(said.find("taken back"), std::string::npos) << said;
    std::vector<std::string> after = before;
    std::erase(after, "4.1.6.BIN.mark");  // the other record's own marker goes
    EXPECT_EQ(dir_.Names(), after);
    EXPECT_EQ(ReadBytes(dir_.File("prev_tq")), Bytes{7});
    EXPECT_EQ(ReadBytes(dir_.File("prev_tq4")), Bytes{8});
    EXPECT_EQ(ReadBytes(dir_.File("tessaly.new")), Bytes{9});
    if (c.program) {
      EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
    }
  }
}

// Without a desktop no one can close the window: a version server that
// cannot be reached ends the run once the connect budget is spent, so that
// the main program, which waits for the updater, can end too.
TEST_F(Start, HeadlessRunGivesUpOnAnUnreachableVersionServer) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  uint16_t closedPort;
  {
    LoopbackServer gone([](int) {});
    closedPort = gone.port();
  }
  UpdaterSettings settings = Settings(closedPort);
  std::string text = RunHeadlessUntilItEnds(settings);
  EXPECT_NE(text.find("could not be reached"), std::string::npos) << text;
  EXPECT_EQ(downloads_.accepted(), 0);
  EXPECT_FALSE(headless_window::Get().open);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
}

// A version server that takes the hello and then sends a byte now and then,
// never a reply: the run ends at the reply's deadline, so that the main
// program waiting for it is not held either.
TEST_F(Start, HeadlessRunEndsWhenTheVersionServerTrickles) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  LoopbackServer trickling([this](int fd) {
    uint8_t hello[2 + 164];
    if (RecvAll(fd, hello, sizeof hello) != 0) return;
    int reader = PeerInProcess(fd);
    EXPECT_GE(reader, 0);
    Bytes heartbeats(20000);
    for (size_t i = 0; i < heartbeats.size(); ++i) heartbeats[i] = i % 2 == 0 ? 0x04 : 0x10;
    TrickleBytes(fd, reader, heartbeats, &clock_, 1000);
  });
  UpdaterSettings settings = Settings(trickling.port());
  settings.versionReplyDeadlineMs = 60000;
  EXPECT_EQ(RunHeadlessUntilItEnds(settings), "update: the version server sent no whole reply within 60 s; giving up\n");
  EXPECT_EQ(downloads_.accepted(), 0);
  EXPECT_FALSE(headless_window::Get().open);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
  trickling.Stop();
}

TEST(ProgressWindow, BarGrowsFourPixelsPerPercent) {
  UpdaterSession session;
  ProgressWindow window;
  InitProgressWindow(&window, session);
  EXPECT_EQ(session.Status(), "正在连接更新服务器……");
  IMAGE frame(500, 200);
  const color_t green = 0xff00a800, track = 0xff272727, background = 0xff151515;

  DrawProgressWindow(&frame, window, session.Status(), 0);
  EXPECT_EQ(getpixel(30, 135, &frame), track);
  EXPECT_EQ(getpixel(29, 135, &frame), background);

  DrawProgressWindow(&frame, window, "", 100);
  for (int y : {120, 149}) {
    EXPECT_EQ(getpixel(30, y, &frame), green);
    EXPECT_EQ(getpixel(429, y, &frame), green);  // 400 pixels: the track's width
    EXPECT_EQ(getpixel(430, y, &frame), background);
  }
  EXPECT_EQ(getpixel(30, 119, &frame), background);
  EXPECT_EQ(getpixel(30, 150, &frame), background);

  DrawProgressWindow(&frame, window, "", 25);
  EXPECT_EQ(getpixel(129, 135, &frame), green);
  EXPECT_EQ(getpixel(130, 135, &frame), track);
}

#ifdef TESSALY_UPDATE_PROGRAM
// The real program, in a program folder of its own, started the way the
// main program starts it: from that folder, with an empty command line.
class Program : public Flow {
 protected:
  void SetUp() override {
    Flow::SetUp();
    std::filesystem::copy_file(TESSALY_UPDATE_PROGRAM, dir_.File("update"));
    ::chmod(dir_.File("update").c_str(), 0755);
  }
  pid_t Start(uint16_t versionPort) {
    const std::pair<const char*, std::string> settings[] = {
        {"TESSALY_VERSION_HOST", "127.0.0.1"},
        {"TESSALY_VERSION_PORT", std::to_string(versionPort)},
        {"TESSALY_DOWNLOAD_HOST", "127.0.0.1"},
        {"TESSALY_DOWNLOAD_PORT", std::to_string(downloads_.port())},
        {"TESSALY_UPDATE_KEY", signer_.PublicKeyHex()},
        {"TESSALY_ADDRESS_URL", ""},
        {"TESSALY_ADDRESS_URL2", ""},
        {"TESSALY_ADDRESS_URL3", ""},
    };
    for (const auto& [name, value] : settings) ::setenv(name, value.c_str(), 1);
    pid_t pid = SpawnProcess(dir_.File("update"), {}, dir_.path());
    for (const auto& setting : settings) ::unsetenv(setting.first);
    EXPECT_GT(pid, 0);
    return pid;
  }
};

// Headless, the process ends by itself once the update is installed.
TEST_F(Program, StartedTheWayTheMainProgramStartsIt) {
  WriteConfig(dir_.File("config.cfg"), 2, kInstalled);
  VersionServer versions(kOffered);
  pid_t pid = Start(versions.port());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitProcess(pid), 0);
  ExpectInstalled(2);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly", "update"}));
  EXPECT_EQ(versions.hello()[156], 2);
}

// SIGTERM arrives once the install step has begun (its package file
// appears): the process finishes the step and then ends, cleanly.
TEST_F(Program, StopSignalWaitsForTheInstallStep) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  Bytes large = MakeProgram(24u << 20, 23);  // an install that takes a while
  Serve(large, MakeRawPackage(large));
  VersionServer versions(kOffered);
  FolderWatch watch(dir_.path());
  pid_t pid = Start(versions.port());
  ASSERT_GT(pid, 0);
  bool begun = watch.WaitForCreated("4.1.5.BIN");
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitProcess(pid), 0);  // not ended by the signal
  ASSERT_TRUE(begun);
  ExpectInstalled(0);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly", "update"}));
}

// SIGKILL while the new version is being written to "config.cfg" (its
// temporary has appeared, the new program is in place): the next start
// completes the install it can prove, downloads nothing again, and leaves
// nothing of the step behind.
TEST_F(Program, KilledDuringTheVersionWriteIsCompletedAtTheNextStart) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  VersionServer versions(kOffered);
  FolderWatch watch(dir_.path());
  pid_t pid = Start(versions.port());
  ASSERT_GT(pid, 0);
  bool writing = watch.WaitForCreatedStartingWith("config.cfg.");
  ::kill(pid, SIGKILL);
  EXPECT_EQ(WaitProcess(pid), 128 + SIGKILL);
  ASSERT_TRUE(writing);
  ASSERT_EQ(downloads_.requests().size(), 2u);

  pid = Start(versions.port());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitProcess(pid), 0);
  ExpectInstalled(0);
  EXPECT_EQ(downloads_.requests().size(), 2u);  // nothing fetched again
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"config.cfg", "tessaly", "update"}));
}
#endif

}  // namespace
