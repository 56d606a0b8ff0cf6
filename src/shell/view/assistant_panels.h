// The assistant window and its Ask and Report panels in the main view: made
// once, reached by the input routing, drawn with the open panels, laid out
// with the others and freed at teardown.
#pragma once

#include <cstdint>

// Made and started once; a workspace closed with the assistant shown opens
// with it shown.
void CreateAssistantPanels();
// A new window size, or a new skin (`skinChanged`: their images again).
void LayoutAssistantPanels(bool skinChanged = false);
void FreeAssistantPanels();
// Draws the open panel `id` when it is one of the three; false otherwise.
bool DrawAssistantPanel(int32_t id);
// Esc on the assistant window: its open flag, and the header's, cleared.
void AssistantOnEscClose();
