/*
 * Holds the shared conversation table, its count and the lock that guards answers, and resets
 * slots to their defaults.
 */
#include "assistant/assistant_slots.h"

#include <cstring>

AssistantSlot g_assistantSlots[kAssistantSlots];
int32_t g_assistantSlotCount = 0;
std::recursive_mutex g_answerLock;

void AssistantSlot::Clear() {
  id = 0;
  state = AssistantState::IDLE;
  askFontCode = 2;
  reportFontCode = 2;
  std::memset(title, 0, sizeof title);
  std::memset(prompt, 0, sizeof prompt);
  std::memset(question, 0, sizeof question);
  answer.clear();
  // Asks to release the memory a long answer grew to, which can reach 1 MiB, instead of keeping it
  // for the next conversation.
  answer.shrink_to_fit();
}

void ClearAssistantSlots() {
  std::lock_guard lock(g_answerLock);
  for (AssistantSlot& slot : g_assistantSlots) slot.Clear();
  g_assistantSlotCount = 0;
}

int FindSlotByIdWithLockHeld(int32_t id) {
  for (int i = 0; i < g_assistantSlotCount; ++i)
    if (g_assistantSlots[i].id == id) return i;
  return -1;
}
