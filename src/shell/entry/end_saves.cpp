#include "shell/entry/end_saves.h"

#include "board/cases/autosave_sync.h"
#include "board/state/app_state.h"
#include "platform/window.h"
#include "shell/view/user_notice.h"

namespace {

constexpr uint32_t kEndSaveSpacingMs = 1000;

// The user chose to end anyway; the next ending call ends.
bool g_endAnyway = false;
// When the end last tried to save, and whether it ever did.
uint32_t g_lastEndSave = 0;
bool g_endSaveTried = false;

// The end's own save, at most once a second (of the clock the frames are
// paced by) however often the user asks to end: a disk that was full a
// moment ago is full still, and each try writes and syncs every file it
// reaches. True when nothing is left unsaved.
bool SaveBeforeEnd() {
  const uint32_t now = FrameClock();
  if (g_endSaveTried && now - g_lastEndSave < kEndSaveSpacingMs) return false;
  g_endSaveTried = true;
  g_lastEndSave = now;
  WaitUntilAutosaveRests();
  return SaveUnsavedCasesAtEnd() == 0;
}

}  // namespace

void ForgetEndSaves() {
  g_endAnyway = false;
  g_endSaveTried = false;
}

const char* UnsavedAtEndText() {
  return "有卡片的修改、新建的白板、问题、岗哨或白板的删除仍无法写入工作区（磁盘已满或只读）。"
         "现在退出，这些内容将会丢失。返回程序后，可以写入时会自动再次保存。";
}

bool MayEndNow(int32_t endingState) {
  if (g_endAnyway) {
    g_endAnyway = false;
    return true;
  }
  // A close of the window waits for the answer too.
  CancelWindowClose();
  // A second way to end taken while the question waits (the window
  // manager's close, the menu's) waits for the same answer.
  if (NoticeWaiting(UnsavedAtEndText())) return false;
  if (SaveBeforeEnd()) return true;
  ShowQuestion(UnsavedAtEndText(),
               NoticeAnswer{"仍然退出",
                            [endingState] {
                              g_endAnyway = true;
                              g_appState = endingState;
                            }},
               NoticeAnswer{"返回", nullptr});
  return false;
}
