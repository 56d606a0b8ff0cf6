// The updater as a whole: the worker against both loopback servers, the
// program's start (single instance, missing configuration, no update
// source), the progress window, and the real program started the way the
// main program starts it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <thread>

#include "platform/draw.h"
#include "platform/image.h"
#include "platform/process.h"
#include "platform/window.h"
#include "updater/hello_record.h"
#include "updater/progress_window.h"
#include "updater/single_instance.h"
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
    Bytes package = MakePackage(newProgram_);
    downloads_.PutFile("tq/4/1.5.BIN", package);
    downloads_.PutFile("tq/4/1.5.BIN.sig", signer_.Sign(package));
    WriteBytes(dir_.File("tessaly"), oldProgram_, 0755);
  }

  UpdaterSettings Settings(uint16_t versionPort) const {
    UpdaterSettings s;
    s.versionHost = "127.0.0.1";
    s.versionPort = versionPort;
    s.downloadHost = "127.0.0.1";
    s.downloadPort = downloads_.port();
    s.packageKey = signer_.publicKey();
    s.hasPackageKey = true;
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

  TempFolder dir_;
  TestSigner signer_;
  DownloadServer downloads_;
  Bytes oldProgram_, newProgram_;
};

TEST_F(Flow, NewerVersionFoundFetchedAndInstalled) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled, 0x77);
  VersionServer versions(kOffered, /*heartbeatFirst=*/true);
  auto session = Session(versions.port(), 0);
  RunWorker(session);

  EXPECT_EQ(session->updateState.load(), UPDATE_INSTALLED);
  EXPECT_EQ(session->uiState.load(), -1);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), newProgram_);
  EXPECT_EQ(FileMode(dir_.File("tessaly")), 0755u);
  ConfigImage after;
  ASSERT_EQ(ReadConfigImage(dir_.File("config.cfg"), after), 0);
  EXPECT_TRUE(SameVersion(ReadRecordVersion(ProductRecordAt(after, 0)), kOffered));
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
  EXPECT_TRUE(SessionThreadsEnded(session));
}

TEST_F(Flow, NoNewerVersionFetchesNothing) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  Bytes configBefore = ReadBytes(dir_.File("config.cfg"));
  VersionServer versions(kInstalled);
  auto session = Session(versions.port(), 0);
  RunWorker(session);

  EXPECT_EQ(session->updateState.load(), UPDATE_NONE);
  EXPECT_EQ(session->Status(), "没有新版本, 当前为 4.1.0\n\n");
  EXPECT_EQ(downloads_.accepted(), 0);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
  EXPECT_EQ(ReadBytes(dir_.File("config.cfg")), configBefore);
  versions.Stop();
  EXPECT_TRUE(SessionThreadsEnded(session));
}

// A listener that only counts who knocks.
struct CountingListener {
  LoopbackServer server{[](int) {}};
};

class Start : public Flow {
 protected:
  UpdaterSettings CountingSettings() const {
    UpdaterSettings s = Settings(knock_.server.port());
    s.downloadPort = knock_.server.port();
    std::string page = "http://127.0.0.1:" + std::to_string(knock_.server.port()) + "/ip.php";
    s.addressPageUrl = s.addressPageUrl2 = s.addressPageUrl3 = page;
    return s;
  }
  void ExpectNothingHappened() {
    EXPECT_EQ(knock_.server.accepted(), 0);
    EXPECT_FALSE(headless_window::Get().open);
    EXPECT_EQ(ReadBytes(dir_.File("tessaly")), oldProgram_);
  }
  CountingListener knock_;
};

TEST_F(Start, SecondInstanceExitsAtOnce) {
  WriteConfig(dir_.File("config.cfg"), 0, kInstalled);
  UpdaterInstanceLock first;
  ASSERT_TRUE(first.Acquire(dir_.path()));
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), CountingSettings()), 0);
  ExpectNothingHappened();
}

TEST_F(Start, WithoutConfigurationExitsAtOnce) {
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), CountingSettings()), 0);
  ExpectNothingHappened();
  WriteBytes(dir_.File("config.cfg"), Bytes(4376, 0x42));  // not a scrambled image
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), CountingSettings()), 0);
  ExpectNothingHappened();
}

TEST_F(Start, RecordIndexOutsideTheImageExitsAtOnce) {
  ConfigImage image;
  MakeConfigImage(image, 0, kInstalled, 1);
  image[0] = 13;  // record 13 would start at 3901 and run past the image
  ASSERT_TRUE(WriteConfigImage(dir_.File("config.cfg"), image));
  EXPECT_EQ(UpdaterMain(dir_.path(), dir_.File("config.cfg"), CountingSettings()), 0);
  ExpectNothingHappened();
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
// The main program starts "update" from its own folder with an empty command
// line, its current directory being the program folder, and waits.
TEST_F(Flow, StartedTheWayTheMainProgramStartsIt) {
  std::filesystem::copy_file(TESSALY_UPDATE_PROGRAM, dir_.File("update"));
  ::chmod(dir_.File("update").c_str(), 0755);
  WriteConfig(dir_.File("config.cfg"), 2, kInstalled);
  VersionServer versions(kOffered);

  ::setenv("TESSALY_VERSION_HOST", "127.0.0.1", 1);
  ::setenv("TESSALY_VERSION_PORT", std::to_string(versions.port()).c_str(), 1);
  ::setenv("TESSALY_DOWNLOAD_HOST", "127.0.0.1", 1);
  ::setenv("TESSALY_DOWNLOAD_PORT", std::to_string(downloads_.port()).c_str(), 1);
  ::setenv("TESSALY_UPDATE_KEY", signer_.PublicKeyHex().c_str(), 1);
  for (const char* n : {"TESSALY_ADDRESS_URL", "TESSALY_ADDRESS_URL2", "TESSALY_ADDRESS_URL3"})
    ::setenv(n, "", 1);
  pid_t pid = SpawnProcess(dir_.File("update"), {}, dir_.path());
  for (const char* n : {"TESSALY_VERSION_HOST", "TESSALY_VERSION_PORT", "TESSALY_DOWNLOAD_HOST",
                        "TESSALY_DOWNLOAD_PORT", "TESSALY_UPDATE_KEY", "TESSALY_ADDRESS_URL",
                        "TESSALY_ADDRESS_URL2", "TESSALY_ADDRESS_URL3"})
    ::unsetenv(n);
  ASSERT_GT(pid, 0);

  auto recorded = [&] {
    ConfigImage image;
    return ReadConfigImage(dir_.File("config.cfg"), image) == 0 &&
           SameVersion(ReadRecordVersion(ProductRecordAt(image, 2)), kOffered);
  };
  bool done = WaitFor(recorded, 60000);
  // The window stays until the user closes it; the test ends the process.
  ::kill(pid, SIGKILL);
  WaitProcess(pid);
  ASSERT_TRUE(done);
  EXPECT_EQ(ReadBytes(dir_.File("tessaly")), newProgram_);
  EXPECT_EQ(FileMode(dir_.File("tessaly")), 0755u);
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"config.cfg", "tessaly", "update", "update.lock"}));
  EXPECT_EQ(versions.hello()[156], 2);
}
#endif

}  // namespace
