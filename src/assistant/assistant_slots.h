// The conversations' texts: the table of AssistantSlot records shared by the
// assistant window, its two text panels and the chat client's thread.
//
// A conversation is found by its id wherever text is written later than the
// moment it was looked up (a request thread, an editor's write-back): a
// deleted conversation then takes no text and none lands in its successor.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

inline constexpr int kAssistantSlots = 30;
inline constexpr size_t kTitleField = 256;
inline constexpr size_t kPromptField = 65535;    // 65534 bytes of text and the NUL
inline constexpr size_t kQuestionField = 65536;
inline constexpr size_t kAnswerLimit = 1u << 20;  // an answer grows to 1 MiB in memory

enum class AssistantState : uint8_t {
  IDLE = 0,      // no question sent
  WAITING = 1,   // request sent, answer pending or streaming
  ANSWERED = 2,  // the request ended
};

struct AssistantSlot {
  int32_t id = 0;
  AssistantState state = AssistantState::IDLE;
  uint8_t askFontCode = 2;
  uint8_t reportFontCode = 2;
  char title[kTitleField] = {};
  char prompt[kPromptField] = {};
  char question[kQuestionField] = {};
  // Written by the request thread and the Report editor, both under
  // g_answerLock; read under it while a request may stream.
  std::string answer;

  void Clear();
};

// Indices 0 .. g_assistantSlotCount - 1 are in use, without gaps. The count
// and the order of the slots change only under g_answerLock (on the main
// thread), so a thread that resolves an id under the lock sees them whole.
extern AssistantSlot g_assistantSlots[kAssistantSlots];
extern int32_t g_assistantSlotCount;
extern std::recursive_mutex g_answerLock;

// Empties every slot and the count (start-up, tests).
void ClearAssistantSlots();

// The index of the conversation with this id, -1 when none has it. The
// caller holds g_answerLock.
int FindSlotByIdWithLockHeld(int32_t id);
