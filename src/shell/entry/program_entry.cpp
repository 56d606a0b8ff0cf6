#include "shell/entry/program_entry.h"

#include <cstring>

#include "board/cases/autosave_sync.h"
#include "board/cases/waiting_merges_file.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/asset_download.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_queue.h"
#include "collab/collab_server.h"
#include "collab/lan_discovery.h"
#include "collab/peer_mesh.h"
#include "platform/canvas_window.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "res/skin_images.h"
#include "shell/bars/ticker.h"
#include "shell/commands/commands.h"
#include "shell/commands/workspace_file_dialog.h"
#include "shell/entry/collaboration_start.h"
#include "shell/entry/end_saves.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/memory_end.h"
#include "shell/entry/updater_launch.h"
#include "shell/entry/upward_hooks.h"
#include "shell/entry/version_check.h"
#include "shell/entry/window_geometry.h"
#include "shell/input/input_routing.h"
#include "shell/start/start_window.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "shell/view/user_notice.h"
#include "storage/capacities.h"
#include "storage/product_config.h"
#include "storage/random.h"
#include "storage/recent_workspaces.h"
#include "storage/scratch_folder.h"
#include "storage/store_writer.h"
#include "storage/service_config.h"
#include "storage/settings.h"
#include "storage/user_identity.h"
#include "storage/utilities.h"
#include "storage/workspace_header.h"

namespace {

constexpr int kWindowFlags = INIT_NOBORDER | INIT_RENDERMANUAL | INIT_NOFORCEEXIT;  // 25

// Brings the window to g_window.width x g_window.height for the next window
// generation. The window is resized in place, not re-created: a grip drag
// asks for a generation at every step, and a new window would lose the
// pointer capture, the held button and the queued messages, so the drag's
// release would never arrive.
void PlaceWindowForNextGeneration() {
  if (g_window.keepPosition == 0) {
    g_window.x = 0;
    g_window.y = 0;
  }
  resizewindow(g_window.width, g_window.height);
  SetWindowPos(getHWnd(), g_window.x, g_window.y);
  SetFrameImage(g_frameImage);
  setbkmode(TRANSPARENT, g_frameImage);
}

}  // namespace

bool IsTestModeArgument(int argc, char** argv) {
  return argc > 1 && argv[1] && std::strcmp(argv[1], "-test") == 0;
}

void PrepareProgram(int argc, char** argv) {
  RegisterSkinImages();
  ResetCapacities();

  if (IsTestModeArgument(argc, argv)) {
    g_testMode = 1;
    g_baseFrameRate = 30;
  }

  g_programDir = CurrentDirectory();
  g_defaultWorkspaceFolder = g_programDir + "/workspace";
  g_recentListPath = g_programDir + "/table.cfg";
  g_productConfigPath = g_programDir + "/config.cfg";
  CreateScratchFolder();
  MakeDirs(g_defaultWorkspaceFolder);
  g_rngSeed = static_cast<int32_t>(GetTickCount());

  LoadRecentList();
  DropMissingRecentEntries();
  RefreshRecentFlags();
  LoadServiceConfig();
  if (g_serviceConfig.userName[0] != '\0') LoadUserIdentity(g_serviceConfig.userName);
  // The option switches decide the discovery threads and the frame rates.
  LoadProductConfig();

  HttpGlobalInit();
  StartVersionQuery();
  // Every lock exists already (they are made with the program), so the
  // threads below may start.
  PrepareCollaboration();
  StartProgramThread(AssetRefreshThread);
  StartLanDiscovery();
  if (IsOptionOn(OptionSwitch::SCAN_LIST)) StartScanListDiscovery();
}

void OpenMainWindow() {
  int32_t workW = 0, workH = 0;
  GetWorkAreaSize(&workW, &workH);
  MainWindowGeometry g = ChooseMainWindowGeometry(g_workspaceHeader.windowWidth,
                                                  g_workspaceHeader.windowHeight, workW, workH);
  if (g.storeSize) {
    EditWorkspaceHeader([&g](WorkspaceHeader& h) {
      h.windowWidth = static_cast<uint16_t>(g.width);
      h.windowHeight = static_cast<uint16_t>(g.height);
    });
    SaveWorkspaceHeader();
  }
  if (g.placeAtOrigin) g_window.keepPosition = 0;
  g_window.x = g.x;
  g_window.y = g.y;
  setinitmode(kWindowFlags, g.x, g.y);
  initgraph(g.width, g.height, kWindowFlags);
  SetWindowPos(getHWnd(), g.x, g.y);
  setcaption(g_windowCaption);

  // The window's first picture, in the skin's colour, until the main view
  // has composed its first frame.
  PIMAGE first = newimage(g.width, g.height);
  setbkmode(TRANSPARENT, first);
  setfillcolor(SkinBackgroundColour(CurrentSkinColumn()), first);
  bar(0, 0, g.width, g.height, first);
  SetFrameImage(first);
  delay_fps(240);

  g_window.width = g.width;
  g_window.height = g.height;
  g_mainView = new CMainView(g.width, g.height);
  delimage(first);
  ResetInputRouting(*g_mainView);

  StartAutosaveSyncThread();
  g_mainView->hoverDwell.Start();
}

int RunMainLoop() {
  ForgetEndSaves();
  ForgetEndForMemory();
  for (;;) {
    RunFrameLoop();
    if (EndingForMemory()) {
      SaveAndSayWhyItEnds();
      return g_appState;
    }
    const int32_t state = g_appState;
    if (state == RELAYOUT) {
      RelayoutMainView(g_window.width, g_window.height);
    } else if (state == RESTART_WINDOW) {
      ResizeMainView(g_window.width, g_window.height);
    }
    if (IsAppEnding(state)) {
      if (MayEndNow(state)) return state;
      continue;  // the user is asked first, in the same window
    }
    PlaceWindowForNextGeneration();
  }
}

void ShutDown() {
  WaitUntilAutosaveRests();
  StopAutosaveSyncThread();
  // What waits to merge outlasts the program; then nothing of it is left.
  CloseWaitingMerges();
  // What the last saves queued reaches the peers before the goodbye.
  SendQueuedChangeEvents();
  BroadcastBye();
  // After the goodbye no peer is served; the peers' connections close here.
  StopCollabServer();
  g_mainView->hoverDwell.Stop();
  StopProgramThreads();
  StopTickerThread();
  closegraph();
  StopClipboardWatcher();
  SetFrameImage(nullptr);
  delete g_mainView;
  g_mainView = nullptr;
  // Every save handed to the store's writer is on the disk before the
  // process ends (an update closes the workspace, which waits too).
  FinishStoreWrites();
  if (g_appState == UPDATE) {
    CloseWorkspaceHeader();
    LaunchUpdater();
  }
}

int TessalyMain(int argc, char** argv) {
  SetUpwardHooks();
  PrepareProgram(argc, argv);
  // Closing the start window ends the process inside; a run that comes
  // back without a workspace has nothing to show.
  if (RunStartWindow() != 0) {
    StopProgramThreads();
    StopTickerThread();
    return 0;
  }
  FreeStartImages();
  OpenMainWindow();
  RunMainLoop();
  ShutDown();
  return EndingForMemory() ? kOutOfMemoryExit : 0;
}
