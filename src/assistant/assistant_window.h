// The assistant window: the list of conversations on the left of the
// whiteboard and the owner of their analyses. This header offers the
// conversation operations (make, find, rebuild, delete), the case analysis
// and the prompt builders that the commands and the window call.
#pragma once

#include <cstdint>
#include <memory>

#include "assistant/assistant_session.h"
#include "assistant/assistant_slots.h"
#include "board/panels/panel_stack.h"
#include "board/state/drag_event.h"
#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/key_code.h"

struct InputState;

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

  // ---- the window (assistant_window_ui.cpp, assistant_window_draw.cpp) ----
  // Lays out, loads the images and makes the first free chat.
  void Start();
  void Layout();
  // Recomputes the derived positions and saves the workspace header.
  void UpdateRect();
  // The derived positions (list, scroll metrics, panel rectangle) only.
  void Place();
  // Hover and clicks of the list, while the pointer's owner is the window
  // (PointerFrame::Elsewhere() when away). A row is chosen, and its send
  // icon starts a request, by a click pressed and released on it.
  void OnMouse(InputState& input, const PointerFrame& pointer);
  // Row r's area on the list, send icon included, and its send icon; r is
  // a visible row.
  Rect RowArea(int r) const;
  Rect SendIconArea(int r) const;
  // Once a frame whatever the pointer does (StepAssistantFrame): a pending
  // send (true when one was taken) and the streamed answer carried into
  // the Report panel.
  bool FrameStep();
  int OnDrag(InputState& input, int x, int y, int dx, int dy, DragEvent event);
  void Scroll(int delta);
  void Scroll(int marker, int dy);  // marker -9999: a thumb drag step
  void OnKey(InputState& input, KeyCode key);
  void RebuildImages();
  void Draw();
  void DrawSessionList();
  // Starts the request of conversation index (rebuilding its prompt first
  // when asked); false while one runs.
  bool StartRequest(int index, bool rebuild, bool takeQuestion);
  // Selects row r: the Report and Ask panels open, rise and bind to it.
  void Select(InputState& input, int r);
  ~CAssistantWindow();
  // One frame of the wait animation of the waiting conversations.
  void StepWaitAnimation();
  static constexpr int kListWidth = 196;

  const PanelOpenState open{ASSISTANT};
  int32_t left = 213, top = 0, width = 208, height = 600;
  int32_t tabWidth = 0, tabHeight = 0;
  bool tabHovered = false;
  int32_t listTop = 0, listHeight = 0, visibleRows = 1, firstRow = 0, hoveredRow = -1;
  bool sendIconHovered = false;
  double thumbHeight = 0, pixelsPerRow = 0;
  int32_t thumbOffset = 0, dragBase = 0, dragAccumulator = 0;
  bool thumbHovered = false, thumbDragging = false, moving = false;
  int32_t paintCounter = 0;
  int32_t moveStartLeft = 0, moveStartTop = 0;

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
  // Images of the current skin.
  PIMAGE background_ = nullptr, list_ = nullptr;
  PIMAGE tabs_[2] = {}, rows_[2] = {}, sendIcon_[2] = {}, wait_[3] = {}, buttons_[2] = {};
};

// Made by the main view for the whole run; null before.
extern CAssistantWindow* g_assistantWindow;

// The frame loop's call, every frame: the window's FrameStep once it exists.
void StepAssistantFrame();
