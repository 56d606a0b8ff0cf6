/*
 * Tests the conversation table through the window. NewSession returns the new slot's index,
 * kAssistantDuplicate or kAssistantFull. Free chats get numbered titles whose count is not reset
 * by deletions. Other sessions clash when their centre matches an existing one. DeleteSession
 * moves later slots and their wait frames down one place and clears the freed last slot.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "conversation_fixture.h"

namespace {

using assistanttest::Conversations;
using analysistest::Case;

// Frame and board are -1 here, so a free chat has no centre case.
const NodeRef kNoCentre{-1, -1, 0, 0};

// The title number goes from 1 to 2 even though the slot count fell to 0 in between.
TEST_F(Conversations, FreeChatsCountOnAcrossDeletions) {
  EXPECT_EQ(window->NewSession(kNewFreeChat, "Chat", "", kNoCentre), 0);
  EXPECT_STREQ(g_assistantSlots[0].title, "助手 1");
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::IDLE);
  EXPECT_EQ(g_assistantSlots[0].askFontCode, 2);
  window->DeleteSession(0);
  EXPECT_EQ(g_assistantSlotCount, 0);
  EXPECT_EQ(window->NewSession(kNewFreeChat, "Chat", "", kNoCentre), 0);
  EXPECT_STREQ(g_assistantSlots[0].title, "助手 2");
  // Free chats are never duplicates of each other.
  EXPECT_EQ(window->NewSession(kNewFreeChat, "Chat", "", kNoCentre), 1);
  EXPECT_NE(g_assistantSlots[0].id, g_assistantSlots[1].id);
}

TEST_F(Conversations, DuplicateCentresAndTheLimit) {
  Add(Case(4, 2, 1), 0, NODE_EVENT, 0, "甲");
  EXPECT_EQ(window->NewSession(kNewCaseSession, "甲", "", Case(4, 2, 1)), 0);
  EXPECT_STREQ(g_assistantSlots[0].title, "甲");
  // Frame, board and slot decide; the kind and the first word do not.
  EXPECT_EQ(window->NewSession(kNewBoardSession, "b", "", NodeRef{7, 1, 2, 4}), kAssistantDuplicate);
  // FindSession matches the last three fields of a centre; slot 0 is found for 1, 2, 4 and none,
  // -1, for 1, 2, 5.
  EXPECT_EQ(window->FindSession(1, 2, 4), 0);
  EXPECT_EQ(window->FindSession(1, 2, 5), -1);
  // Fills slots 1 to kAssistantSlots-1, so the next request returns kAssistantFull and the count
  // stays at kAssistantSlots.
  for (int i = 1; i < kAssistantSlots; ++i)
    ASSERT_EQ(window->NewSession(kNewFreeChat, "Chat", "", kNoCentre), i);
  EXPECT_EQ(window->NewSession(kNewFreeChat, "Chat", "", kNoCentre), kAssistantFull);
  EXPECT_EQ(g_assistantSlotCount, kAssistantSlots);
}

TEST_F(Conversations, DeletingMovesLaterConversationsDown) {
  for (int i = 0; i < 3; ++i) {
    window->NewSession(kNewFreeChat, "Chat", "", kNoCentre);
    std::snprintf(g_assistantSlots[i].question, sizeof g_assistantSlots[i].question, "q%d", i);
    g_assistantSlots[i].answer = "a" + std::to_string(i);
    // States become i % 3, that is 0, 1 and 2; after slot 0 is deleted, the old slot 1's state,
    // cast from 1, must read as WAITING.
    g_assistantSlots[i].state = static_cast<AssistantState>(i % 3);
    window->waitFrame[i] = i;
  }
  const int32_t id2 = g_assistantSlots[2].id;
  window->DeleteSession(0);
  EXPECT_EQ(g_assistantSlotCount, 2);
  EXPECT_EQ(window->sessionCount, 2);
  EXPECT_STREQ(g_assistantSlots[0].question, "q1");
  EXPECT_EQ(g_assistantSlots[1].answer, "a2");
  EXPECT_EQ(g_assistantSlots[1].id, id2);
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::WAITING);
  // Wait frames move with their slots, so waitFrame[1] holds the old 2 and the vacated
  // waitFrame[2] is cleared to 0.
  EXPECT_EQ(window->waitFrame[1], 2);
  EXPECT_EQ(window->waitFrame[2], 0);
  EXPECT_EQ(g_assistantSlots[2].answer, "");
  EXPECT_EQ(g_assistantSlots[2].id, 0);
  // FindSlotByIdWithLockHeld expects g_answerLock to be held; the guard holds it to the end of the
  // test.
  std::lock_guard lock(g_answerLock);
  EXPECT_EQ(FindSlotByIdWithLockHeld(id2), 1);
  // An index outside the list changes nothing.
  window->DeleteSession(5);
  window->DeleteSession(-1);
  EXPECT_EQ(g_assistantSlotCount, 2);
}

}  // namespace
