// The command set and the one popup menu of the main window.
//
// Commands 0..112 (AutoMenuCommand) each have a 64-byte caption. The menu
// (CAutoMenu, one instance g_autoMenu) is built for the region under the
// mouse: its rows, accelerators, separators, the node it acts on and where
// it shows. Asked for a kind 1..4 instead, Build returns the region's
// default command (link, sort, assess, hand to the assistant) and stays
// hidden. Execute (commands*.cpp) runs one command for the last built menu.
//
// Sections of the implementation:
//   auto_menu.cpp            captions, construction, Close, the open-menu guard
//   auto_menu_build.cpp      Build: the common steps, shared row groups, placement
//   auto_menu_regions.cpp    FillRows: the rows of each region and panel
//   auto_menu_card_rows.cpp  FillCardRows: the rows of a card, by form and page
//   auto_menu_fill.h         default commands of each menu
//   auto_menu_draw.cpp       row images, background, Draw
//   auto_menu_input.cpp      OnMouse, OnKey
//   commands*.cpp            Execute
//
// Main thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/state/input_state.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

class CCaseView;
struct CaseRecord;
struct RightBarSelection;

inline constexpr int kCommandCount = 113;
inline constexpr int kCaptionSize = 64;

// The commands the code names; the rest are numbers of the caption table.
enum AutoMenuCommand : int32_t {
  CMD_NEW_BOARD = 0,
  CMD_DELETE_BOARD = 1,
  CMD_RENAME = 2,
  CMD_NEW_NOTE = 3,
  CMD_DELETE_CASE = 4,
  CMD_CUT_NOTE = 5,
  CMD_PASTE_NOTE = 6,
  CMD_LOCK = 7,
  CMD_SET_PASSWORD = 8,
  CMD_CHANGE_PASSWORD = 9,
  CMD_WINDOW_SIZE = 10,
  CMD_SHOW_CONTENT = 11,
  CMD_HIDE_CONTENT = 12,
  CMD_COPY = 13,
  CMD_CUT = 14,
  CMD_PASTE = 15,
  CMD_TO_MAP = 16,
  CMD_TO_PHOTO = 17,
  CMD_TO_NOTE = 18,
  CMD_ZOOM_IN = 19,
  CMD_ZOOM_OUT = 20,
  CMD_TO_BOTTOM = 23,
  CMD_LOCK_BOTTOM = 24,
  CMD_UNLOCK_BOTTOM = 25,
  CMD_PIN = 26,
  CMD_UNPIN = 27,
  CMD_STATUS_GOOD = 28,
  CMD_STATUS_SERIOUS = 29,
  CMD_STATUS_WARNING = 30,
  CMD_STATUS_NONE = 31,
  CMD_PREVIEW = 32,
  CMD_CLOSE = 33,
  CMD_COPY_LINK = 34,
  CMD_NEW_BOARD_HERE = 35,
  CMD_EXPORT_IMAGE = 36,
  CMD_START_COLLAB = 37,
  CMD_NEW_PROBLEM = 39,
  CMD_DELETE_PROBLEM = 40,
  CMD_DESCRIBE_PROBLEM = 41,
  CMD_DESCRIBE_ELEMENT = 42,
  CMD_FLOAT = 47,
  CMD_UNFLOAT = 48,
  CMD_LINK = 50,
  CMD_LINK_FROM_LIST = 51,
  CMD_SORT = 52,
  CMD_SORT_2 = 53,
  CMD_PASTE_IMAGE = 54,
  CMD_PASTE_FILES = 55,
  CMD_NEW_NOTE_AND_PASTE = 56,
  CMD_JUMP = 57,
  CMD_BOARD_PREVIEW = 59,
  CMD_TYPE_NONE = 65,
  CMD_TYPE_PERSON = 66,
  CMD_TYPE_OBJECT = 67,
  CMD_TYPE_EVENT = 68,
  CMD_IMPORTANCE_FIRST = 69,
  CMD_IMPORTANCE_LAST = 73,
  CMD_LOOSE = 74,
  CMD_CLOSE_LINK = 75,
  CMD_ASSESS_CASE = 76,
  CMD_ASSESS_PROBLEM = 77,
  CMD_NEW_SENTRY = 78,
  CMD_DELETE_SENTRY = 79,
  CMD_DESCRIBE_SENTRY = 80,
  CMD_REDEPLOY = 81,
  CMD_TYPE_TASK = 82,
  CMD_DIFFICULTY_FIRST = 83,
  CMD_DIFFICULTY_LAST = 85,
  CMD_COGNITION_FIRST = 86,
  CMD_COGNITION_LAST = 88,
  CMD_ADD_VALUE = 89,
  CMD_RENAME_VALUE = 90,
  CMD_CLEAR_VALUE = 91,
  CMD_SYNC_LINKED = 92,
  CMD_SYNC_BOARD = 93,
  CMD_DELETE_VALUE = 94,
  CMD_EDIT_VALUE = 95,
  CMD_EDIT_STACKED = 96,
  CMD_AUTO_STATUS = 97,
  CMD_ASSESS_BOARD = 98,
  CMD_COMPACT = 99,
  CMD_SPACED = 100,
  CMD_BY_STATUS = 101,
  CMD_ABOUT = 102,
  CMD_CHECK_UPDATE = 103,
  CMD_COPY_ANSWER = 106,
  CMD_NEW_ASSISTANT = 107,
  CMD_DELETE_CONVERSATION = 108,
  CMD_DELETE_BOARD_WITH_CASES = 109,
  CMD_HAND_CASE = 110,
  CMD_HAND_BOARD = 111,
  CMD_HAND_PROBLEM = 112,
};

// The four rows that set a case's status.
inline bool IsStatusRow(int command) { return command >= CMD_STATUS_GOOD && command <= CMD_STATUS_NONE; }
// The status a status row sets: rows 28..31 stand for statuses 1, 2, 3, 0.
inline int StatusOfRow(int command) { return command == CMD_STATUS_NONE ? 0 : command - CMD_STATUS_GOOD + 1; }

// The caption table (GBK, NUL-terminated), writable: the options panel may
// write rows again.
extern char g_commandCaptions[kCommandCount][kCaptionSize];
// Writes every row with its caption.
void ResetCommandCaptions();

// What the menu was built on, kept so a command or box checks that the
// object still sits where it was when the menu was built (a peer's change
// may have moved or deleted it since).
struct MenuTarget {
  enum class Kind : uint8_t { kNone, kCase, kProblem, kSentry, kBoard };
  Kind kind = Kind::kNone;
  NodeRef ref{};      // case: its place; problem/sentry: index in frame; board: {0, 0, board, 0}
  ObjectKey key{};
  // The object at ref still holds key (kNone: true).
  bool StillThere() const;
  static MenuTarget OfCase(const NodeRef& ref);
  static MenuTarget OfProblem(int32_t index);
  static MenuTarget OfSentry(int32_t index);
  static MenuTarget OfBoard(int32_t board);
};

class CAutoMenu {
 public:
  CAutoMenu();
  ~CAutoMenu();
  CAutoMenu(const CAutoMenu&) = delete;
  CAutoMenu& operator=(const CAutoMenu&) = delete;

  static constexpr int kRowWidth = 180;
  static constexpr int kRowHeight = 23;
  static constexpr int kSeparatorStep = 30;
  static constexpr int kMenuWidth = 190;

  int32_t Build(int32_t region, int32_t x, int32_t y, int32_t kind);
  void OnKey(InputState& input, KeyCode key);
  void OnMouse(InputState& input, int32_t x, int32_t y);
  void Draw();
  void BuildRowImages();
  void BuildBackground();
  void ClampToScreen();
  // 0 when the point lies strictly inside the rectangle, else -1.
  int32_t HitTest(int32_t x, int32_t y) const;
  // Hides the menu, lets go of the bars' pressed buttons and sets the main
  // view's mouse state back to idle.
  void Close(InputState& input);
  // commands*.cpp
  void Execute(InputState& input, int32_t command);

  int32_t region = -9999;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t textX = 30, iconX = 7;
  int32_t linkLine = -1;
  int32_t rowX[kCommandCount] = {}, rowY[kCommandCount] = {};
  int32_t rowCount = 0;
  int32_t rowCommand[kCommandCount] = {};
  int32_t rowAccel[kCommandCount] = {};
  int32_t rowSeparator[kCommandCount] = {};
  PIMAGE rowImage[kCommandCount][2] = {};
  PIMAGE background = nullptr;
  PIMAGE statusIcons[4] = {};
  PIMAGE nexusFar = nullptr, nexusNear = nullptr;
  PIMAGE stars[5] = {};
  PIMAGE caseAuto = nullptr, caseAutoButton[2] = {}, caseAutoCancel[2] = {};
  PIMAGE margins[4] = {};
  NodeRef sourceNode{};
  NodeRef targetNode{};
  int32_t conversationIndex = -1;
  int32_t hover[kCommandCount] = {};
  int32_t autoButtonHover = 0;
  int32_t autoStatusRequest = 0;
  // The objects the menu acts on, as they were when it was built.
  MenuTarget target;        // targetNode's case, or the region's problem/sentry/board
  MenuTarget source;        // sourceNode's case (links page menus)
  // The value or link line the menu was opened on (-1 none) and the board
  // manager's slot or row under the mouse.
  int32_t valueLine = -1;
  int32_t listSlot = -1;
  int32_t listRowTop = 0;
  // The board manager's tab when the menu was built.
  int32_t managerTab = -1;
  int32_t rightBarTab = -1;

 private:
  void ClearRows();
  void AddRow(int32_t command, int32_t accel = -1, bool separator = false);
  void AddStatusRows();
  // The rows that set one property of a case.
  enum class CaseProperty : uint8_t { kType, kImportance, kDifficulty, kCognition };
  void AddPropertyRows(CaseProperty property);
  void AddCaseActionRows(bool withLink, bool withHand);
  void AddNodeRows(bool withLink = true);
  void AddPictureRows(const CaseRecord& rec, int32_t toOtherPicture);
  void PlaceRows();
  void SetNode(const NodeRef& node, bool contextToo = true);
  // Each fill appends the rows of one menu and returns its default command
  // for the kind; *shown := false where the region has no menu.
  int32_t FillRows(int32_t region, int32_t x, int32_t y, int32_t kind, bool* shown);
  int32_t FillToolBarRows(int32_t x, int32_t y, int32_t kind, bool* shown);
  int32_t FillProblemLabelRows(int32_t problem, int32_t kind);
  int32_t FillAssistantRows(int32_t x, int32_t y);
  int32_t FillAssessmentRows(int32_t region, int32_t kind, bool* shown);
  int32_t FillListHitRows(int32_t region, int32_t kind, bool* shown);
  int32_t FillTopBarRows(int32_t x, int32_t y, bool* shown);
  void FillEmptyBoardRows();
  int32_t FillExplorerRows(int32_t kind);
  int32_t FillRightBarRows(int32_t kind, bool* shown);
  void FillSentryTabRows(const RightBarSelection& sel);
  int32_t FillProblemTabRows(const RightBarSelection& sel, int32_t kind);
  int32_t FillBoardManagerRows(int32_t kind, bool* shown);
  int32_t FillBoardListRows(int32_t kind);
  int32_t FillManagerCaseRows(int32_t kind);
  int32_t FillCardRows(int32_t slot, int32_t x, int32_t y, int32_t kind);
  void FillTitleCardRows(const CaseRecord& rec);
  void FillPhotoCardRows(const CaseRecord& rec);
  void FillMapCardRows(const CaseRecord& rec);
  int32_t FillNoteCardRows(const CCaseView& view, int32_t x, int32_t y, int32_t kind);
  void FillPropertyLineRows(int32_t line);
  int32_t FillLinkLineRows(const CCaseView& view, int32_t kind);
  void FillValueLineRows(int32_t line);
  bool FillBodyLineRows(const CCaseView& view, int32_t x, int32_t y);
  void FillNoteGeneralRows(const CaseRecord& rec);
  void LoadIcons();
  void FreeImages();
};

extern CAutoMenu* g_autoMenu;
// 0 while the menu is shown, -1 while hidden.
extern std::atomic<int32_t> g_autoMenuVisible;

// The captions' skin colours; the skin's default text colour after Draw.
color_t AutoMenuDefaultTextColour(int skin);

// Makes g_autoMenu (the main view's constructor) and frees it (teardown).
void CreateAutoMenu();
void FreeAutoMenu();
// g_autoMenu->Build while the menu exists; -1 (no default) before.
int32_t BuildAutoMenu(int32_t region, int32_t x, int32_t y, int32_t kind);

// The menu as the input routing reaches it. Before the menu is made each
// answers "not shown" and does nothing.
bool AutoMenuShown();
// Shown, and opened by the top bar.
bool AutoMenuOfTopBar();
// Esc and the accelerators; closes the menu itself.
void AutoMenuOnKey(InputState& input, KeyCode key);
void AutoMenuOnMouse(InputState& input, int32_t x, int32_t y);
// Shown, and the point lies strictly inside it.
bool AutoMenuContains(int32_t x, int32_t y);
// Builds and shows the menu of a region at a point.
void OpenAutoMenu(int32_t region, int32_t x, int32_t y);
void CloseAutoMenu(InputState& input);
