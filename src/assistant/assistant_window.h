// The assistant window: the list of conversations on the left of the
// whiteboard and the owner of their analyses. This header offers the
// conversation operations (make, find, rebuild, delete), the case analysis
// and the prompt builders that the commands and the window call.
#pragma once

#include <cstdint>
#include <memory>

#include "assistant/assistant_session.h"
#include "assistant/assistant_slots.h"

enum AssistantResult : int32_t {
  kAssistantOk = 0,
  kAssistantFull = -1,       // 30 conversations exist
  kAssistantDuplicate = -2,  // a centred conversation has this centre
};

// The kind codes the commands pass to NewSession.
inline constexpr int32_t kNewFreeChat = -1;
inline constexpr int32_t kNewCaseSession = 110;
inline constexpr int32_t kNewBoardSession = 111;
inline constexpr int32_t kNewProblemSession = 112;

class CAssistantWindow {
 public:
  // ---- conversations (conversations.cpp) ----
  // The index of the new conversation, kAssistantFull or kAssistantDuplicate.
  int NewSession(int32_t kindCode, const char* title, const char* reserved, const NodeRef& centre);
  // 0 when a centred conversation's centre has this frame, board and slot.
  int FindSession(int32_t frame, int32_t board, int32_t slot) const;
  int Rebuild(int index);
  // Removes conversation index; an index outside the list changes nothing.
  int DeleteSession(int index);

  // ---- case analysis (case_analysis.cpp) ----
  void CollectCaseNodes(int index, const NodeRef& centre);
  int HasCollectedNode(int index, int32_t frame, int32_t board, int32_t slot) const;
  void ComputeKeyNodes(int index);
  void CountStatuses(int index);
  void CollectPersons(int index);
  void CollectObjects(int index);

  // ---- prompts and the table (prompt_builders.cpp, report_table.cpp) ----
  void BuildProblemPrompt(int index);
  void BuildCasePrompt(int index);
  void BuildBoardPrompt(int index);
  void BuildReportTable(int index);

  AssistantSession& Session(int index) { return sessions_[index]; }
  const AssistantSession& Session(int index) const { return sessions_[index]; }

  // Per conversation the frame of its wait animation (0..2).
  int32_t waitFrame[kAssistantSlots] = {};
  int32_t freeChatCounter = 0;
  int32_t selected = -1;        // the selected conversation, -1 none
  int32_t sessionCount = 0;     // copy of g_assistantSlotCount
  int32_t lastRequest = -1;     // the conversation whose request started last
  // Set by the Ask panel's send button and key 10 in its editor; taken by
  // the next frame of the window.
  int32_t sendRequest = 0;

 private:
  AssistantSession sessions_[kAssistantSlots];
};

// Made by the main view for the whole run; null before.
extern CAssistantWindow* g_assistantWindow;
