// Between tests: the assistant floor's own state let go of through its
// owners' resets; the floors below are reset by ResetAnalysisFloor.
#pragma once

#include "analysis_floor_reset.h"
#include "assistant/assistant_slots.h"
#include "assistant/chat_client.h"

// No conversation held and no request under way.
inline void ResetAssistantFloor() {
  ClearAssistantSlots();
  ResetLlmStatus();
}
