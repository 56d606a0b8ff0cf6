// NEWBOX: the one modal input box of the main window. Its type decides the
// image, the fields and what confirming does: new board, new note, the
// password boxes and the unlock box, the options panel, the window size,
// the identity, new problem, the two sentry boxes and new resource.
//
// Sections of the implementation:
//   new_box.cpp          opening, keys, mouse, the create and size confirms
//   new_box_draw.cpp     images, drawing, relayout
//   view_lock.cpp        the password boxes and the unlock box
//   options_panel.cpp    the options panel
//   sentry_box.cpp       new sentry and redeploy
//
// Main thread only; the type is read by the long-press thread too.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "platform/rect.h"
#include "shell/boxes/text_field.h"
#include "shell/commands/auto_menu.h"
#include "storage/object_key.h"

enum NewBoxType : int32_t {
  BOX_NEW_BOARD = 1,
  BOX_NEW_NOTE = 2,
  BOX_SET_PASSWORD = 3,
  BOX_CHANGE_PASSWORD = 4,
  BOX_UNLOCK = 5,
  BOX_OPTIONS = 8,
  BOX_WINDOW_SIZE = 10,
  BOX_IDENTITY = 12,
  BOX_NEW_PROBLEM = 13,
  BOX_NEW_SENTRY = 15,
  BOX_REDEPLOY_SENTRY = 16,
  BOX_ADD_RESOURCE = 17,
};

// The open type, -1 when no box is open. Closing the box sets it to -1 and
// nothing else.
extern std::atomic<int32_t> g_newBoxType;

// Messages of the password boxes.
enum PasswordMessage : int32_t {
  kMessageNone = -1,
  kMessageMismatch = 0,   // "两次密码不同"
  kMessageNoPassword = 1, // "没有密码"
  kMessageWrongOld = 2,   // "原密码不正确"
  kMessageWrong = 3,      // "密码不正确"
};
extern const char* const kPasswordMessages[4];

inline constexpr int kNewBoxFields = 6;
inline constexpr int kOptionCount = 9;

struct NEWBOX {
  NEWBOX();
  ~NEWBOX();
  NEWBOX(const NEWBOX&) = delete;
  NEWBOX& operator=(const NEWBOX&) = delete;

  int32_t type = -1;
  int32_t index = -1;
  uint8_t editable = 1;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t letterWidth = 7, letterHeight = 14;
  int32_t okX = 0, okY = 0, closeX = 0, closeY = 0;
  bool hasOk = true, hasClose = true;
  int32_t noteKind = 102;
  int32_t okHover = 0, closeHover = 0;
  int32_t dragFlag = 0;
  std::vector<TextField> fields;
  Point textPos[kNewBoxFields] = {};
  int32_t fieldCount = 1;
  int32_t current = 0;
  int32_t message = kMessageNone;
  char sizeLabel[64] = {};
  // Sentry boxes.
  ObjectKey stamp{};
  int32_t dateMode = 0;
  char placeholders[3][8] = {};
  Point modeMark[2] = {};
  // Options panel.
  uint8_t options[kOptionCount] = {};
  // What a confirm writes to, as it was at opening (a resource's case, the
  // sentry being redeployed).
  MenuTarget target;

  // Images of the current skin.
  PIMAGE boxImage = nullptr;
  PIMAGE okImages[2] = {};
  PIMAGE closeImages[2] = {};
  PIMAGE themeImages[2] = {};
  PIMAGE switchImages[2] = {};  // off, on
  PIMAGE modeImages[2] = {};    // not chosen, chosen
  PIMAGE optionsPanel = nullptr;

  TextField& Field() { return fields[static_cast<size_t>(current)]; }
  // The field's limit for each slot; reopening gives fresh fields.
  void ResetFields(std::initializer_list<int> limits);
  void FreeImages();
};

extern NEWBOX* g_newBox;

void CreateNewBox();
void FreeNewBox();

// The caller sets g_newBoxType first; OpenNewBox also sets it.
void OpenNewBox(int32_t type, int32_t index, int32_t argument);
void CloseNewBox();
// The small box (a new note, a value added) opens where the last right
// click was; this puts that point so the box stands in the middle of the
// window, for the commands that have no click of their own to follow.
void CentreNewBoxPoint();
// The box is made (it may be hidden).
bool NewBoxMade();
// A box is shown: g_newBoxType is not -1.
bool NewBoxOpen();
void NewBoxOnKey(InputState& input, KeyCode key);
void NewBoxOnHover(InputState& input, int32_t x, int32_t y);
// The left button went up: the options panel acts here on a click (its
// press and release on one control), every box ends its drag.
void NewBoxOnRelease(const PointerFrame& pointer);
int32_t NewBoxOnDrag(InputState& input, int32_t x, int32_t y, DragEvent event);
void DrawNewBox();
void RelayoutNewBox(int32_t width, int32_t height);
void LoadNewBoxImages();

struct ChangeEvent;

// ---- steps shared by the box files ----
// Tells the peers a new or changed problem or sentry name: the event's text
// field is emptied, the name goes to 76 and, when given, the key to its
// field (a sentry's date stamp). Nothing without an event (no peers).
void QueueNameEvent(std::unique_ptr<ChangeEvent> event, std::string_view name, const ObjectKey* key = nullptr);
// The confirm of the open type; true when the box may close.
bool ConfirmNewBox(InputState& input);
// Single-field boxes: 267 x 132 with its corner at (x0, y0).
void LayoutSmallBox(NEWBOX& box, int32_t x0, int32_t y0);
// The window-size box, centred in a width x height window.
void LayoutWindowSizeBox(NEWBOX& box, int32_t width, int32_t height);
void LayoutPasswordBox(NEWBOX& box, int32_t width, int32_t height, bool atOpening);
bool ConfirmPasswordBox(InputState& input, NEWBOX& box);
void DrawPasswordBox(NEWBOX& box);
void OpenSentryBox(NEWBOX& box, int32_t type, int32_t index);
void LayoutSentryBox(NEWBOX& box, int32_t width, int32_t height);
bool ConfirmSentryBox(NEWBOX& box);
void SentryBoxClick(NEWBOX& box, const PointerFrame& pointer);
void DrawSentryBox(NEWBOX& box);
// The sentry box's normalised date: year 1..9998 (0 -> 2020), month 1..12,
// day within the month. Exposed for the preview and the tests.
void NormaliseSentryDate(int* year, int* month, int* day);
void OpenOptionsPanel(NEWBOX& box);
void RenderOptionsPanel(NEWBOX& box);
bool OptionsPanelRelease(NEWBOX& box, const PointerFrame& pointer);

// Field text colour, title colour and selection colours by skin.
color_t NewBoxTitleColour(int skin);
color_t NewBoxFieldColour(int skin);
color_t NewBoxSelectionBack(int skin);
color_t NewBoxSelectionText(int skin);
