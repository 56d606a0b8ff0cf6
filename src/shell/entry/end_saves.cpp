#include "shell/entry/end_saves.h"

#include "board/cases/autosave_sync.h"
#include "board/state/app_state.h"
#include "platform/window.h"
#include "shell/view/user_notice.h"

namespace {

// The user chose to end anyway; the next ending call ends.
bool g_endAnyway = false;

}  // namespace

const char* UnsavedAtEndText() {
  return "有卡片的修改仍无法写入工作区（磁盘已满或只读）。现在退出，这些修改将会丢失。"
         "返回程序后，可以写入时会自动再次保存。";
}

bool MayEndNow(int32_t endingState) {
  if (g_endAnyway) {
    g_endAnyway = false;
    return true;
  }
  WaitUntilAutosaveRests();
  if (SaveUnsavedCasesAtEnd() == 0) return true;
  // A close of the window waits for the answer too.
  CancelWindowClose();
  ShowQuestion(UnsavedAtEndText(),
               NoticeAnswer{"仍然退出", [endingState] {
                              g_endAnyway = true;
                              g_appState = endingState;
                            }},
               NoticeAnswer{"返回", nullptr});
  return false;
}
