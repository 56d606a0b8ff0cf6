#include "shell/entry/memory_end.h"

#include <cstdio>
#include <string>

#include "board/cases/autosave_sync.h"
#include "board/state/app_state.h"
#include "platform/window.h"
#include "shell/view/user_notice.h"

namespace {

bool g_endingForMemory = false;

// Frames of the end's notice: only its own input and drawing, over the last
// frame shown. Nothing else runs: no peer's change lands on a state that
// may be half made.
constexpr int kNoticeFrameRate = 30;

void ShowEndNoticeUntilClosed() {
  // A notice shown before it (a failed save) is read first.
  ShowNotice(OutOfMemoryEndText());
  while (is_run() && NoticeShown()) {
    NoticeInput();
    DrawNotice();
    delay_fps(kNoticeFrameRate, true);
  }
}

}  // namespace

const char* OutOfMemoryEndText() noexcept {
  return "内存不足，程序无法继续运行，将要退出。已保存的修改都会写入磁盘，"
         "其余卡片的修改现在再保存一次。";
}

void TellRefusedForMemory(const CommandRefusedForMemory& refused) noexcept {
  std::fputs("tessaly: out of memory: a command was refused before it changed anything\n", stderr);
  try {
    char text[256];
    std::snprintf(text, sizeof text, "内存不足，未能%s：没有做任何修改，可以稍后再试。", refused.Refused());
    ShowNotice(text);
  } catch (const std::bad_alloc&) {
    // Told on stderr only: the program goes on as it was.
  }
}

void EndForMemory() noexcept {
  std::fputs("tessaly: out of memory in the middle of a command: the program ends; "
             "every save already made is written first\n",
             stderr);
  g_endingForMemory = true;
  g_appState = QUIT;
}

bool EndingForMemory() noexcept { return g_endingForMemory; }

void ForgetEndForMemory() noexcept { g_endingForMemory = false; }

void SaveAndSayWhyItEnds() noexcept {
  try {
    WaitUntilAutosaveRests();
    if (SaveUnsavedCasesAtEnd() != 0)
      std::fputs("tessaly: some changed cards could not be saved before the end\n", stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("tessaly: no memory left to save the changed cards before the end\n", stderr);
  }
  try {
    ShowEndNoticeUntilClosed();
  } catch (const std::bad_alloc&) {
    // Said on stderr already.
  }
}
