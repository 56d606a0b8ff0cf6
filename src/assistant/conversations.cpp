/*
 * Keeps the assistant's conversations as three arrays that share one index: g_assistantSlots,
 * sessions_ and waitFrame, with g_assistantSlotCount as their length and sessionCount as a copy of
 * it. NewSession adds a conversation at the end under g_answerLock, and DeleteSession shifts later
 * ones down, so the arrays stay in step. Rebuild fills a conversation's prompt and data according
 * to its kind. Both changing calls end with Place.
 */
#include <cstdio>
#include <cstring>
#include <utility>

#include "assistant/assistant_window.h"
#include "platform/gbk.h"
#include "storage/random.h"

CAssistantWindow* g_assistantWindow = nullptr;

int CAssistantWindow::NewSession(int32_t kindCode, const char* title, const char* reserved,
                                 const NodeRef& centre) {
  std::lock_guard lock(g_answerLock);
  // The duplicate check runs before the full check, so a duplicate centre gets kAssistantDuplicate
  // even when every slot is taken.
  const int count = g_assistantSlotCount;
  for (int i = 0; i < count; ++i) {
    const NodeRef& c = sessions_[i].centre;
    // Free chats are left out, so any number of them may share a centre; other kinds match on
    // frame, board and slot.
    if (sessions_[i].kind != kAssistantFreeChat && c.frame == centre.frame && c.board == centre.board &&
        c.slot == centre.slot)
      return kAssistantDuplicate;
  }
  if (count >= kAssistantSlots) return kAssistantFull;

  AssistantSlot& slot = g_assistantSlots[count];
  slot.Clear();
  // The slot, the session and its wait frame are reset first, so nothing left by a deleted
  // conversation carries over.
  sessions_[count] = AssistantSession{};
  waitFrame[count] = 0;
  GbkCopyToField(slot.title, sizeof slot.title, title ? title : "");
  slot.id = NextRandom();

  AssistantSession& session = sessions_[count];
  session.centre = centre;
  // The given title is replaced by a numbered caption. Deleting does not lower freeChatCounter, so
  // numbers are not reused.
  if (kindCode == kNewFreeChat) {
    ++freeChatCounter;
    session.kind = kAssistantFreeChat;
    std::snprintf(slot.title, sizeof slot.title, "%s %d", "助手", freeChatCounter);
  } else {
    // Other codes become kinds by their offset from kNewCaseSession.
    session.kind = kindCode - kNewCaseSession;
  }
  Rebuild(count);

  // The count goes up only after Rebuild has filled the new index.
  g_assistantSlotCount = count + 1;
  sessionCount = g_assistantSlotCount;
  Place();
  return count;
}

// Gives 0 when a conversation other than a free chat is centred on the node, else -1. It does not
// take g_answerLock.
int CAssistantWindow::FindSession(int32_t frame, int32_t board, int32_t slot) const {
  for (int i = 0; i < g_assistantSlotCount; ++i) {
    const AssistantSession& s = sessions_[i];
    if (s.kind != kAssistantFreeChat && s.centre.frame == frame && s.centre.board == board &&
        s.centre.slot == slot)
      return 0;
  }
  return -1;
}

// An index outside the slots is ignored. BuildCasePrompt and BuildReportTable read the session's
// collected nodes, so they run after CollectCaseNodes.
int CAssistantWindow::Rebuild(int index) {
  if (index < 0 || index >= kAssistantSlots) return 0;
  switch (sessions_[index].kind) {
    case kAssistantCase:
      CollectCaseNodes(index, sessions_[index].centre);
      ComputeKeyNodes(index);
      CountStatuses(index);
      CollectPersons(index);
      CollectObjects(index);
      BuildCasePrompt(index);
      BuildReportTable(index);
      break;
    case kAssistantBoard: BuildBoardPrompt(index); break;
    case kAssistantProblem: BuildProblemPrompt(index); break;
    default: break;
  }
  return 0;
}

int CAssistantWindow::DeleteSession(int index) {
  std::lock_guard lock(g_answerLock);
  const int oldCount = g_assistantSlotCount;
  if (index < 0 || index >= oldCount) return 0;
  // Example: with 4 conversations, deleting index 1 moves 2 to 1 and 3 to 2, clears 3, and leaves
  // a count of 3.
  for (int i = index; i + 1 < oldCount; ++i) {
    g_assistantSlots[i] = std::move(g_assistantSlots[i + 1]);
    sessions_[i] = sessions_[i + 1];
    waitFrame[i] = waitFrame[i + 1];
  }
  g_assistantSlots[oldCount - 1].Clear();
  sessions_[oldCount - 1] = AssistantSession{};
  waitFrame[oldCount - 1] = 0;
  g_assistantSlotCount = oldCount - 1;
  sessionCount = g_assistantSlotCount;
  // The selection is reset only when it now lies past the end.
  if (selected >= g_assistantSlotCount) selected = -1;
  Place();
  return 0;
}
