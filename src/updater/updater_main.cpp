#include "updater/updater_main.h"

#include <cstdio>
#include <mutex>

#include "platform/canvas_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/image.h"
#include "platform/net.h"
#include "platform/video_mode.h"
#include "platform/window.h"
#include "updater/install_recovery.h"
#include "updater/package_download.h"
#include "updater/progress_window.h"
#include "updater/single_instance.h"
#include "updater/version_exchange.h"

namespace {

constexpr color_t kWindowBackground = 0xffebebec;

}  // namespace

void UpdateThread(const std::shared_ptr<UpdaterSession>& session) {
  UpdaterSession& s = *session;
  s.ownAddress.store(OwnIpv4Address());
  std::string host = s.settings.versionHost;
  StartSessionThread(session, [host](const std::shared_ptr<UpdaterSession>& self) {
    VersionServerThread(self, host);
  });
  while (s.updateState.load() == kUpdateChecking && !s.exchangeFailed.load() && !s.stopping.load())
    Sleep(20);
  if (s.updateState.load() == kUpdateFound && !s.stopping.load()) DownloadAndInstall(s);
  Sleep(500);
  s.uiState.store(-1);
}

void EndUpdaterRun(UpdaterSession& session) {
  session.stopping.store(true);
  // An install step under way finishes (or puts the old program back)
  // before the run may end; one not yet begun now never begins.
  std::lock_guard wait(session.installStep);
}

int UpdaterMain(const std::string& programDir, const std::string& configPath,
                const UpdaterSettings& settings) {
  auto session = std::make_shared<UpdaterSession>();
  UpdaterSession& s = *session;
  s.programDir = programDir;
  s.configPath = configPath;
  s.settings = settings;

  UpdaterInstanceLock instance;
  if (instance.Acquire(programDir) != kUpdaterLockTaken) {
    std::printf("update: %s\n", instance.why().c_str());
    return kUpdaterDone;
  }

  // Without a complete source there is nothing to ask and nothing could be
  // checked, so nothing is contacted at all.
  if (const char* missing = MissingUpdateSource(settings)) {
    std::printf("update: %s\n", missing);
    return kUpdaterDone;
  }

  FillHelloRecord(&s.hello, ProbeMachine());

  if (!PathExists(configPath)) return kUpdaterDone;
  // Read in memory only: the plain image never lies on disk.
  if (ReadConfigImage(configPath, s.configImage) != 0) return kUpdaterDone;

  s.productIndex = s.configImage[0];
  const uint8_t* record = ProductRecordAt(s.configImage, s.productIndex);
  if (record == nullptr) {
    // An index past the image names no record: there is no installed
    // version to compare with, and the file is not what the updater expects.
    std::fprintf(stderr,
                 "update: %s names product record %d, but it holds records 0 to %d only; "
                 "nothing was checked\n",
                 configPath.c_str(), s.productIndex, kProductRecordCount - 1);
    return kUpdaterBadRecordIndex;
  }
  s.hello.productIndex = static_cast<uint8_t>(s.productIndex);
  s.hello.productByte = record[0];

  s.product = FindProduct(s.productIndex);
  if (s.product) {
    s.backupPath = ProgramFilePath(programDir, s.product->backupName);
    s.executablePath = ProgramFilePath(programDir, s.product->executableName);
    // Holding the lock, no other updater is in the middle of an install here.
    RecoverInterruptedInstall(s);
  }

  HttpGlobalInit();
  int screenWidth = 0, screenHeight = 0;
  GetScreenSize(&screenWidth, &screenHeight);
  setcaption(s.product ? s.product->windowTitle : "");
  setinitmode(INIT_NOFORCEEXIT, screenWidth / 2 - kProgressWindowWidth / 2,
              screenHeight / 2 - kProgressWindowHeight / 2);
  initgraph(kProgressWindowWidth, kProgressWindowHeight, INIT_NOFORCEEXIT);
  IMAGE frame(kProgressWindowWidth, kProgressWindowHeight);
  SetFrameImage(&frame);
  ProgressWindow window;
  InitProgressWindow(&window, s);
  setbkmode(TRANSPARENT);
  setbkcolor(kWindowBackground);

  // Without a desktop no one can close the window to end the attempts.
  if (HeadlessVideo()) s.connectBudgetMs = static_cast<uint32_t>(settings.headlessConnectBudgetMs);
  StartSessionThread(session, UpdateThread);
  RunProgressWindow(window, s);

  EndUpdaterRun(s);
  SetFrameImage(nullptr);
  closegraph();
  return kUpdaterDone;
}
