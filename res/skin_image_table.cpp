/*
 * Holds the table of every skin image the generator produces and expands it into the full list of
 * resource names. Each row gives a stem, a bit mask of the skins it is made for, a size, a number
 * of variants with the way their index is written, and the Look, Tone and other values used to
 * draw it. ExpandSkinImageNames crosses each row with each skin bit it sets and each variant
 * index, joining the skin's prefix, the stem and the index. Each resulting SkinImageName, the type
 * PaintSkinImage is given, points back at its row. The table is built once and never changed.
 */
#include "res/skin_image_table.h"

namespace {

// One- and two-letter names for the skin bits keep each row on one line. A row's mask can join
// several bits, as SW | K does on CASE_PULL, and names are made under each listed skin whose bit
// the mask sets. P and PL both lead to an empty prefix, so a light variant of a plain image gets
// its own stem, as with PICK_MODE and PICK_MODE_WHITE or PICK_SELECT_BOX and PICK_SELECT_BOX_3.
constexpr uint8_t S = kStars, W = kWhite, SW = kBothSkins, K = kBlack, P = kPlain,
                  PL = kPlainLight;
// N adds nothing, U adds an underscore and the index, and B adds the index directly. CASE_MAR_0
// with B and count 4 gives CASE_MAR_00 to CASE_MAR_03 after the skin prefix, and PICK_STATUS_1
// gives PICK_STATUS_10 to PICK_STATUS_13, as their notes say. With N every index would give the
// same name, so every N row in the table has count 1.
constexpr Suffix N = Suffix::None, U = Suffix::Underscore, B = Suffix::Bare;
// These name the two bool columns so a row reads by meaning: Opaque and Guess are true, Keyed and
// Given are false. The first flag sits right after the Tone, the second right after the caption.
constexpr bool Opaque = true, Keyed = false, Guess = true, Given = false;

using L = Look;
using T = Tone;

// Sizes come from the hit areas and positions at which each image is drawn;
// rows marked Guess had neither and were sized to fit the spot they fill.
const std::vector<SkinImageRow> kRows = {
    // --- start page (no skin: the start page is always light) ---
    {"START_LOCK", PL, 30, 50, 1, N, L::Icon, T::StartList, Opaque, 0, "lock", nullptr, Guess, "lock left of an in-use recent workspace"},
    {"START_NICK", PL, 362, 160, 1, N, L::Dialog, T::Start, Keyed, 0, nullptr, "加入协作", Guess, "nickname prompt box with its field"},
    {"START_OK", PL, 100, 32, 2, U, L::PrimaryButton, T::Panel, Keyed, 0, nullptr, "确定", Given, "nickname OK button"},
    {"START_NO", PL, 45, 20, 2, U, L::CloseButton, T::Strip, Keyed, 0, "close", nullptr, Given, "nickname prompt close button"},
    {"START_MIN", PL, 45, 29, 3, U, L::FlatButton, T::Start, Opaque, 0, "window-minimize", nullptr, Given, "start window minimise button"},
    {"START_CLOSE", PL, 45, 29, 3, U, L::CloseButton, T::Start, Opaque, 0, "window-close", nullptr, Given, "start window close button"},
    {"START_NEW", PL, 180, 32, 2, U, L::PrimaryButton, T::Start, Opaque, 0, "plus", "新建工作区", Given, "new workspace button"},
    {"START_OPEN", PL, 180, 32, 2, U, L::Button, T::Start, Opaque, 0, "folder", "打开工作区", Given, "open workspace button"},
    {"START_ABC", PL, 16, 40, 1, N, L::Icon, T::Start, Opaque, 2, "book-open-variant", nullptr, Guess, "mark of the getting-started heading"},
    {"START_FEAT", PL, 16, 40, 1, N, L::Icon, T::Start, Opaque, 2, "lightbulb", nullptr, Guess, "mark of the reference heading"},
    {"BAR_LEFT", PL, 5, 50, 1, N, L::Bar, T::StartList, Keyed, 1, nullptr, nullptr, Guess, "accent at the left end of the hovered row"},
    {"BAR_RIGHT", PL, 5, 50, 1, N, L::Bar, T::StartList, Keyed, 1, nullptr, nullptr, Guess, "accent at the right end of the hovered row"},

    // --- top bar ---
    {"TOP_LOCK", SW, 26, 20, 3, U, L::FlatButton, T::Window, Opaque, 0, "lock", nullptr, Given, "view lock button"},
    {"TOP_MIN", SW, 45, 29, 3, U, L::FlatButton, T::Window, Opaque, 0, "window-minimize", nullptr, Given, "minimise button"},
    {"TOP_REWIN", SW, 45, 29, 3, U, L::FlatButton, T::Window, Opaque, 0, "monitor", nullptr, Given, "window size button"},
    {"TOP_MAX", SW, 45, 29, 6, U, L::MaxButton, T::Window, Opaque, 0, nullptr, nullptr, Given, "maximise (0-2) and restore (3-5) button"},
    {"TOP_CLOSE", SW, 45, 29, 3, U, L::CloseButton, T::Window, Keyed, 0, "window-close", nullptr, Given, "close button"},
    {"TOP_CLOSE", P, 45, 29, 3, U, L::CloseButton, T::Window, Keyed, 0, "window-close", nullptr, Given, "close button without skin prefix"},
    {"TOP_OP", SW, 28, 29, 3, U, L::FlatButton, T::Window, Keyed, 0, "menu", nullptr, Given, "main menu button"},
    {"TOP_P2P", SW, 72, 22, 2, U, L::Button, T::Window, Keyed, 1, "lan", "协作", Guess, "collaboration indicator, off and on"},
    {"TOP_TAB_LINE", SW, 27, 3, 2, U, L::Line, T::Window, Opaque, 0, nullptr, nullptr, Given, "tab underline, hovered and current"},
    {"WHITE_LEFT_U_POINT", P, 8, 8, 1, N, L::Badge, T::None, Keyed, 0, nullptr, nullptr, Guess, "update badge dot (asked for under its WHITE_ name by every skin)"},

    // --- tool bar ---
    {"T_0", SW, 20, 65, 1, N, L::EndCap, T::Window, Keyed, 0, nullptr, nullptr, Given, "left end of the tool bar"},
    {"T_1", SW, 20, 65, 1, N, L::EndCap, T::Window, Keyed, 1, nullptr, nullptr, Given, "right end of the tool bar"},
    {"ACT_LINE", SW, 22, 3, 1, N, L::Line, T::ToolBar, Opaque, 1, nullptr, nullptr, Guess, "mark under the toggle of a shown panel"},
    {"T_NEW_RECT", SW, 186, 60, 1, N, L::GroupFrame, T::ToolBar, Opaque, 0, nullptr, nullptr, Guess, "frame around the note creation buttons"},
    {"CNT_00", P, 18, 16, 1, N, L::Badge, T::None, Keyed, 1, nullptr, nullptr, Guess, "remaining-count badge, one digit"},
    {"CNT_01", P, 24, 16, 1, N, L::Badge, T::None, Keyed, 2, nullptr, nullptr, Guess, "remaining-count badge, two digits"},
    {"T_LIST", SW, 50, 50, 2, U, L::ToolToggle, T::ToolBar, Opaque, 0, "format-list-bulleted", "白板", Given, "board manager toggle"},
    {"T_PROBLEM", SW, 50, 50, 2, U, L::ToolToggle, T::ToolBar, Opaque, 0, "flag", "问题", Given, "right bar toggle"},
    {"T_TIMELINE", SW, 50, 50, 2, U, L::ToolToggle, T::ToolBar, Opaque, 0, "chart-timeline", "时间线", Given, "timeline toggle"},
    {"T_PEER", SW, 50, 50, 2, U, L::ToolToggle, T::ToolBar, Opaque, 0, "lan", "协作", Given, "peer list toggle"},
    {"T_FIND", SW, 50, 50, 2, U, L::ToolToggle, T::ToolBar, Opaque, 0, "magnify", "搜索", Given, "search toggle"},
    {"T_AI", SW, 50, 50, 2, U, L::ToolToggle, T::ToolBar, Opaque, 0, "auto-fix", "助手", Given, "assistant toggle"},
    {"T_ADD_BOARD", SW, 60, 50, 2, U, L::ToolToggle, T::ToolBar, Keyed, 0, "presentation", "新白板", Given, "new whiteboard button"},
    {"T_ADD_CASE", SW, 60, 50, 2, U, L::ToolToggle, T::ToolBar, Keyed, 0, "note-plus", "新便签", Given, "new note button"},
    {"T_ADD_INFO", SW, 60, 50, 2, U, L::ToolToggle, T::ToolBar, Keyed, 0, "file-document", "新情报", Given, "new note button in intelligence mode"},
    {"T_ADD_WHO", SW, 46, 24, 2, U, L::ToolItem, T::ToolBar, Keyed, 0, "human", "人", Given, "new person note button"},
    {"T_ADD_OBJECT", SW, 46, 24, 2, U, L::ToolItem, T::ToolBar, Keyed, 0, "cube-outline", "物", Given, "new object note button"},
    {"T_ADD_WHAT", SW, 60, 24, 2, U, L::ToolItem, T::ToolBar, Keyed, 0, "calendar", "事件", Given, "new event note button"},
    {"T_ADD_TASK", SW, 60, 24, 2, U, L::ToolItem, T::ToolBar, Keyed, 0, "clipboard-check", "任务", Given, "new task note button"},
    {"T_ADD_PROBLEM", SW, 60, 50, 2, U, L::ToolToggle, T::ToolBar, Keyed, 0, "flag-variant", "新问题", Given, "new problem button"},
    {"T_ADD_SENTRY", SW, 60, 50, 2, U, L::ToolToggle, T::ToolBar, Keyed, 0, "radar", "新岗哨", Given, "new sentry button"},
    {"T_TRIM", SW, 107, 24, 2, U, L::ToolField, T::ToolBar, Keyed, 0, "view-dashboard", "显示模式", Given, "display mode chooser"},
    {"T_ZOOM_BAR", SW, 75, 11, 1, N, L::ZoomBar, T::ToolBar, Opaque, 0, nullptr, nullptr, Given, "zoom slider track"},
    {"T_ZOOM_MOVE", SW, 6, 11, 1, N, L::ZoomThumb, T::ToolBar, Opaque, 0, nullptr, nullptr, Given, "zoom slider thumb"},
    {"T_ZOOM_IN", SW, 18, 21, 2, U, L::FlatButton, T::ToolBar, Opaque, 0, "plus", nullptr, Given, "zoom in button"},
    {"T_ZOOM_OUT", SW, 18, 21, 2, U, L::FlatButton, T::ToolBar, Opaque, 0, "minus", nullptr, Given, "zoom out button"},
    {"T_PIN", SW, 30, 24, 3, U, L::ToolItem, T::ToolBar, Keyed, 0, "pin", nullptr, Given, "pin node button (2: no node)"},
    {"T_SHOW", SW, 30, 24, 3, U, L::ToolItem, T::ToolBar, Keyed, 0, "eye", nullptr, Given, "show content button (2: no node)"},
    {"T_MARK", SW, 30, 24, 3, U, L::ToolItem, T::ToolBar, Keyed, 0, "map-marker-plus", nullptr, Given, "add map marker button (2: not a map)"},
    {"T_UNMARK", SW, 30, 24, 3, U, L::ToolItem, T::ToolBar, Keyed, 0, "map-marker-minus", nullptr, Given, "delete map marker button (2: not a map)"},
    {"T_PICK", SW, 30, 24, 3, U, L::ToolItem, T::ToolBar, Keyed, 0, "sitemap", nullptr, Given, "explore relations button (2: no node)"},
    {"T_ASSESS", SW, 30, 24, 3, U, L::ToolItem, T::ToolBar, Keyed, 0, "chart-bubble", nullptr, Given, "assess button (2: no node)"},
    {"T_LINK", SW, 30, 24, 3, U, L::ToolItem, T::ToolBar, Keyed, 0, "link-variant", nullptr, Given, "link button (2: no node)"},
    {"T_PIN_REM", W, 110, 28, 1, N, L::Tooltip, T::None, Keyed, 0, "pin", "固定 / 取消固定", Guess, "hint under the pin button"},
    {"T_SHOW_REM", W, 110, 28, 1, N, L::Tooltip, T::None, Keyed, 0, "eye", "显示 / 隐藏内容", Guess, "hint under the show button"},
    {"T_MARK_REM", W, 110, 28, 1, N, L::Tooltip, T::None, Keyed, 0, "map-marker-plus", "添加坐标", Guess, "hint under the add marker button"},
    {"T_UNMARK_REM", W, 110, 28, 1, N, L::Tooltip, T::None, Keyed, 0, "map-marker-minus", "删除坐标", Guess, "hint under the delete marker button"},
    {"T_PICK_REM", W, 110, 28, 1, N, L::Tooltip, T::None, Keyed, 0, "sitemap", "梳理关系", Guess, "hint under the explore button"},
    {"T_ASSESS_REM", W, 110, 28, 1, N, L::Tooltip, T::None, Keyed, 0, "chart-bubble", "评估", Guess, "hint under the assess button"},
    {"T_LINK_REM", W, 110, 28, 1, N, L::Tooltip, T::None, Keyed, 0, "link-variant", "关联", Guess, "hint under the link button"},
    {"T_STATUS", SW, 79, 24, 2, U, L::ToolField, T::ToolBar, Keyed, 0, nullptr, nullptr, Given, "status field (icon and caption drawn over it)"},
    {"T_ATTR", SW, 100, 24, 2, U, L::ToolField, T::ToolBar, Keyed, 0, nullptr, nullptr, Given, "node type field"},
    {"T_ESS", SW, 113, 24, 2, U, L::ToolField, T::ToolBar, Keyed, 0, nullptr, nullptr, Given, "importance field"},
    {"T_TARGET", SW, 100, 24, 2, U, L::ToolField, T::ToolBar, Keyed, 0, nullptr, nullptr, Given, "difficulty field"},
    {"T_COG", SW, 113, 24, 2, U, L::ToolField, T::ToolBar, Keyed, 0, nullptr, nullptr, Given, "cognition field"},
    {"T_PASSWD", SW, 50, 50, 2, U, L::ToolToggle, T::ToolBar, Keyed, 0, "key-variant", "密码", Given, "set or change password button"},

    // --- popup menu ---
    {"PICK_STATUS", P, 12, 12, 4, U, L::StatusDot, T::None, Keyed, 0, nullptr, nullptr, Guess, "status icon: none, good, serious, warning"},
    {"PICK_STATUS_ALL", P, 12, 12, 1, N, L::StatusDot, T::None, Keyed, 4, nullptr, nullptr, Guess, "all statuses icon"},
    {"PICK_STATUS_1", P, 8, 8, 4, B, L::StatusDot, T::None, Keyed, 0, nullptr, nullptr, Guess, "small status icon of explorer boxes (10-13)"},
    {"LINK_NEXUS_FAR", P, 12, 12, 1, N, L::Nexus, T::None, Keyed, 0, nullptr, nullptr, Guess, "loose relation mark"},
    {"LINK_NEXUS_NEAR", P, 12, 12, 1, N, L::Nexus, T::None, Keyed, 1, nullptr, nullptr, Guess, "close relation mark"},
    {"AUTOMENU_STAR", P, 50, 10, 5, B, L::Stars, T::None, Keyed, 0, nullptr, nullptr, Guess, "importance stars, 1 to 5 filled"},
    {"CASE_AUTO", SW, 14, 14, 1, N, L::Icon, T::None, Keyed, 1, "alarm", nullptr, Guess, "pending automatic status mark"},
    {"CASE_AUTO", SW, 62, 21, 2, U, L::Button, T::Highlight, Opaque, 0, "alarm", "预留", Given, "reserve automatic status button"},
    {"CASE_AUTO_CEL", SW, 62, 21, 2, U, L::Button, T::Highlight, Opaque, 0, "close", "取消", Given, "cancel automatic status button"},
    {"AUTOMENU_MARGIN", SW, 7, 7, 4, U, L::Corner, T::Panel, Opaque, -1, nullptr, nullptr, Given, "menu corners TL, BL, TR, BR"},

    // --- cards ---
    {"CASE_TAB_BASE", SW, 40, 25, 2, U, L::Tab, T::Strip, Opaque, 0, nullptr, "属性", Given, "properties page tab"},
    {"CASE_TAB_LINK", SW, 40, 25, 2, U, L::Tab, T::Strip, Opaque, 0, nullptr, "关联", Given, "links page tab"},
    {"CASE_TAB_COMP", SW, 40, 25, 2, U, L::Tab, T::Strip, Opaque, 0, nullptr, "资源", Given, "values page tab"},
    {"CASE_TAB_NOTE", SW, 40, 25, 2, U, L::Tab, T::Strip, Opaque, 0, nullptr, "正文", Given, "body page tab"},
    {"CASE_TAB_TARGET", SW, 40, 25, 2, U, L::Tab, T::Strip, Opaque, 0, nullptr, "目标", Given, "links page tab of a task"},
    {"CASE_VIEWLINK", SW, 39, 21, 2, U, L::Button, T::Strip, Opaque, 0, "link-variant", nullptr, Given, "card link button"},
    {"CASE_VIEWPICK", SW, 39, 21, 2, U, L::Button, T::Strip, Opaque, 0, "sitemap", nullptr, Given, "card explore button"},
    {"CASE_VIEWASSLITE", SW, 39, 21, 2, U, L::Button, T::Strip, Opaque, 0, "chart-bubble", nullptr, Given, "card assess button"},
    {"CASE_VIEWLOAD", SW, 39, 21, 2, U, L::Button, T::Strip, Opaque, 0, "auto-fix", nullptr, Given, "card assistant button, also the panels' assistant button"},
    {"CASE_RESINC", SW, 17, 17, 2, U, L::Button, T::Panel, Keyed, 0, "plus", nullptr, Given, "value add button"},
    {"CASE_RESDEC", SW, 17, 17, 2, U, L::Button, T::Panel, Keyed, 0, "minus", nullptr, Given, "value subtract button"},
    {"CASE_MAR_0", SW, 8, 8, 4, B, L::Corner, T::Strip, Opaque, -1, nullptr, nullptr, Given, "card frame corners 00 TL, 01 BL, 02 TR, 03 BR"},
    {"CASE_NULL", SW, 5, 30, 4, U, L::StatusCap, T::Window, Keyed, 0, nullptr, nullptr, Guess, "title caps, status none: 0/1 box style, 2/3 filled style"},
    {"CASE_GREEN", SW, 5, 30, 4, U, L::StatusCap, T::Window, Keyed, 1, nullptr, nullptr, Guess, "title caps, status good"},
    {"CASE_RED", SW, 5, 30, 4, U, L::StatusCap, T::Window, Keyed, 2, nullptr, nullptr, Guess, "title caps, status serious"},
    {"CASE_YELLOW", SW, 5, 30, 4, U, L::StatusCap, T::Window, Keyed, 3, nullptr, nullptr, Guess, "title caps, status warning"},
    {"CASE_PULL", SW | K, 11, 11, 1, N, L::Grip, T::GripKey, Opaque, 0, nullptr, nullptr, Guess, "card resize grip"},
    {"MAP_MARK", W | K, 11, 11, 1, N, L::Marker, T::None, Keyed, 2, nullptr, nullptr, Guess, "map marker on a map card"},
    {"MAP_UNMARK", W | K, 21, 21, 1, N, L::Icon, T::None, Keyed, 3, "map-marker-minus", nullptr, Guess, "delete-marker cursor"},
    {"MAP_POS", W | K, 11, 11, 1, N, L::Icon, T::None, Keyed, 4, "crosshairs-gps", nullptr, Guess, "add-marker cursor"},
    {"TACI_00", P, 16, 16, 1, N, L::Icon, T::None, Keyed, 1, "target", nullptr, Guess, "card tactic mark"},
    {"STATUS_NULL", P, 12, 12, 1, N, L::StatusDot, T::None, Keyed, 0, nullptr, nullptr, Guess, "card status icon, none"},
    {"STATUS_OK", P, 12, 12, 1, N, L::StatusDot, T::None, Keyed, 1, nullptr, nullptr, Guess, "card status icon, good"},
    {"STATUS_BAD", P, 12, 12, 1, N, L::StatusDot, T::None, Keyed, 2, nullptr, nullptr, Guess, "card status icon, serious"},
    {"STATUS_BREAK", P, 12, 12, 1, N, L::StatusDot, T::None, Keyed, 3, nullptr, nullptr, Guess, "card status icon, warning"},
    {"TURN_UP", P, 12, 12, 1, N, L::Icon, T::None, Keyed, 5, "chevron-up", nullptr, Guess, "turn mark up"},
    {"TURN_DOWN", P, 12, 12, 1, N, L::Icon, T::None, Keyed, 5, "chevron-down", nullptr, Guess, "turn mark down"},
    {"TURN_LINE", P, 12, 12, 1, N, L::Icon, T::None, Keyed, 6, "arrow-right", nullptr, Guess, "element mark of explorer boxes"},
    {"STATUS_HUMAN", P, 13, 14, 1, N, L::Icon, T::None, Keyed, 7, "account", nullptr, Guess, "person icon, light"},
    {"STATUS_HUMAN2", P, 13, 14, 1, N, L::Icon, T::None, Keyed, 8, "account", nullptr, Guess, "person icon, dark"},
    {"STATUS_TASK", P, 12, 12, 1, N, L::Icon, T::None, Keyed, 7, "clipboard-check", nullptr, Guess, "task icon, light"},
    {"STATUS_TASK2", P, 12, 12, 1, N, L::Icon, T::None, Keyed, 8, "clipboard-check", nullptr, Guess, "task icon, dark"},
    {"STATUS_POINT", P, 8, 8, 1, N, L::StatusDot, T::None, Keyed, 5, nullptr, nullptr, Guess, "meeting point of a relation line"},
    {"STATUS_ARROW", P, 10, 10, 1, N, L::Icon, T::None, Keyed, 6, "arrow-right", nullptr, Guess, "relation arrow"},

    // --- shared panel pieces ---
    {"LEFT_BOARD_0", SW, 8, 8, 1, N, L::StripCorner, T::Panel, Opaque, 2, nullptr, nullptr, Given, "board manager top-right corner"},
    {"LEFT_BOARD_1", SW, 8, 8, 1, N, L::StripCorner, T::Panel, Opaque, 3, nullptr, nullptr, Given, "board manager bottom-right corner"},
    {"RIGHT_BOARD_2", SW, 8, 8, 1, N, L::StripCorner, T::Panel, Opaque, 0, nullptr, nullptr, Given, "right bar top-left corner"},
    {"RIGHT_BOARD_3", SW, 8, 8, 1, N, L::StripCorner, T::Panel, Opaque, 1, nullptr, nullptr, Given, "right bar bottom-left corner"},
    {"ABOUT_MARGIN", SW, 8, 8, 4, U, L::StripCorner, T::Panel, Opaque, -1, nullptr, nullptr, Given, "About panel corners TL, BL, TR, BR"},
    {"RULER_MIDDLE", SW | K, 25, 25, 1, N, L::Ruler, T::Strip, Opaque, 0, nullptr, nullptr, Given, "corner where the two rulers meet"},
    {"RESIZE", SW | K, 16, 16, 1, N, L::Grip, T::Window, Keyed, 0, nullptr, nullptr, Given, "window resize grip"},

    // --- board manager and navigator ---
    {"LEFT_BAR", SW, 176, 44, 2, U, L::Bar, T::Panel, Keyed, 0, nullptr, nullptr, Guess, "board row highlight, plain and current"},
    {"LEFT_TAB_LINE", SW, 40, 2, 1, N, L::Line, T::Panel, Keyed, 1, nullptr, nullptr, Guess, "tab underline of the board manager"},
    {"LEFT_PREVIEW", SW, 39, 21, 2, U, L::Button, T::Highlight, Keyed, 0, "eye", nullptr, Given, "board preview button"},
    {"LEFT_SW_NULL", SW, 35, 35, 2, U, L::FilterSwitch, T::Panel, Opaque, 0, nullptr, nullptr, Given, "navigator filter, status none, off and on"},
    {"LEFT_SW_GREEN", SW, 35, 35, 2, U, L::FilterSwitch, T::Panel, Opaque, 1, nullptr, nullptr, Given, "navigator filter, status good"},
    {"LEFT_SW_RED", SW, 35, 35, 2, U, L::FilterSwitch, T::Panel, Opaque, 2, nullptr, nullptr, Given, "navigator filter, status serious"},
    {"LEFT_SW_YELLOW", SW, 35, 35, 2, U, L::FilterSwitch, T::Panel, Opaque, 3, nullptr, nullptr, Given, "navigator filter, status warning"},

    // --- right bar ---
    {"RIGHT_BAR", SW, 176, 33, 2, U, L::Bar, T::Panel, Keyed, 0, nullptr, nullptr, Guess, "problem, sentry and conversation row highlight"},
    {"RIGHT_POINT", SW, 8, 14, 1, N, L::Marker, T::None, Keyed, 1, nullptr, nullptr, Guess, "element marker beside the panel"},
    {"RIGHT_SENTRY_POINT", SW, 11, 11, 1, N, L::Marker, T::None, Keyed, 0, nullptr, nullptr, Guess, "date marker on a sentry window bar"},
    {"RIGHT_SELECT", SW, 190, 30, 1, N, L::Bar, T::Panel, Keyed, 0, nullptr, nullptr, Guess, "element and watch row highlight"},
    {"RIGHT_LINE2", SW, 184, 2, 1, N, L::Line, T::Panel, Keyed, 0, nullptr, nullptr, Guess, "divider above the element panel"},

    // --- search panel, peer list, assistant window ---
    {"LIST_PULL", SW, 11, 11, 1, N, L::Grip, T::Panel, Opaque, 0, nullptr, nullptr, Given, "panel resize grip"},
    {"LIST_PULL", K, 15, 15, 1, N, L::Grip, T::None, Keyed, 0, nullptr, nullptr, Given, "assessment window resize grip"},
    {"LIST_NO", SW, 22, 20, 2, U, L::CloseButton, T::Strip, Opaque, 0, "close", nullptr, Given, "panel close button"},
    {"SEARCH", SW, 22, 26, 2, U, L::FlatButton, T::Panel, Opaque, 0, "magnify", nullptr, Given, "search button"},
    {"ARROW", SW, 16, 26, 3, U, L::FlatButton, T::Panel, Opaque, 0, "chevron-down", nullptr, Given, "list arrow: normal, hovered, open"},
    {"SLOT_MERGE_0", SW, 8, 8, 4, B, L::StripCorner, T::Panel, Opaque, -1, nullptr, nullptr, Given, "assistant window corners 00 TL, 01 BL, 02 TR, 03 BR"},
    {"SLOT_ALLSTART", SW, 64, 39, 2, U, L::Button, T::Panel, Opaque, 0, "play", "全部", Given, "assistant start-all button (shown dimmed)"},
    {"SLOT_MERGE", SW, 64, 39, 2, U, L::Button, T::Panel, Opaque, 0, "source-branch", "合并", Given, "assistant merge button (shown dimmed)"},
    {"SLOT_WAIT", SW, 6, 6, 3, U, L::WaitDot, T::None, Keyed, 0, nullptr, nullptr, Guess, "wait animation frames"},
    {"SLOT_0", SW, 17, 17, 2, B, L::FlatButton, T::Panel, Keyed, 0, "send", nullptr, Given, "conversation send icon (00 normal, 01 hovered)"},
    {"ASK_SEND", SW, 63, 32, 3, U, L::PrimaryButton, T::Panel, Opaque, 0, "send", "发送", Given, "ask send button: normal, hovered, disabled"},

    // --- About panel, update notice, assessment windows ---
    {"ABOUT_TITLE", SW, 320, 64, 1, N, L::Title, T::Strip, Opaque, 0, "cube-outline", nullptr, Guess, "product title in the About strip"},
    {"UPDATE_NO", SW, 45, 20, 2, U, L::CloseButton, T::Strip, Keyed, 0, "close", nullptr, Given, "window close button"},
    {"UPDATE_MIN", SW, 45, 20, 2, U, L::FlatButton, T::Strip, Keyed, 0, "window-minimize", nullptr, Given, "window minimise button"},
    {"UPDATE_MAX", SW, 45, 20, 2, U, L::FlatButton, T::Strip, Keyed, 0, "window-restore", nullptr, Given, "window restore button"},
    {"UPDATE_YES", SW, 100, 32, 2, U, L::PrimaryButton, T::Panel, Keyed, 0, "download", "立即更新", Given, "update button"},
    {"UPDATE_NOTE", SW, 16, 16, 1, N, L::Icon, T::Panel, Keyed, 2, "information-outline", nullptr, Guess, "note icon before the update hint"},

    // --- input boxes ---
    {"NEWBOX_BOARD", SW, 267, 132, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, "新建「白板」", Given, "new whiteboard box"},
    {"NEWBOX_CASE", SW, 267, 132, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, nullptr, Given, "new note and new resource box (title drawn by the program)"},
    {"NEWBOX_PROBLEM", SW, 267, 132, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, "新建「问题」", Given, "new problem box"},
    {"NEWBOX_ID", SW, 363, 175, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, "开启协作服务", Given, "collaboration nickname box"},
    {"NEWBOX_RESIZE", SW, 255, 180, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, "调整窗口大小", Given, "window size box"},
    {"NEWBOX_PWDSET", SW, 305, 180, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, "设置密码", Given, "set password box"},
    {"NEWBOX_PWDRESET", SW, 305, 228, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, "修改密码", Given, "change password box"},
    {"NEWBOX_LOCK", SW, 234, 32, 1, N, L::Dialog, T::Window, Opaque, 0, nullptr, nullptr, Given, "unlock field"},
    {"NEWBOX_SENTRY", SW, 616, 343, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, nullptr, Given, "new and redeploy sentry box (title drawn by the program)"},
    {"NEWBOX_YES", SW, 100, 32, 2, U, L::PrimaryButton, T::Panel, Keyed, 0, nullptr, "确定", Given, "input box OK button"},
    {"NEWBOX_NO", SW, 45, 20, 2, U, L::CloseButton, T::Strip, Keyed, 0, "close", nullptr, Given, "input box close button"},
    {"NEWBOX_THEME_2", W, 26, 15, 1, N, L::Swatch, T::Options, Keyed, 2, nullptr, nullptr, Given, "dark theme button"},
    {"NEWBOX_THEME_3", W, 26, 15, 1, N, L::Swatch, T::Options, Keyed, 3, nullptr, nullptr, Given, "light theme button"},
    {"OPTION_OPEN", SW, 44, 20, 1, N, L::Switch, T::Options, Opaque, 1, nullptr, nullptr, Given, "option switch on"},
    {"OPTION_CLOSE", SW, 44, 20, 1, N, L::Switch, T::Options, Opaque, 0, nullptr, nullptr, Given, "option switch off"},
    {"RENBOX_GEN", SW, 267, 131, 1, N, L::Dialog, T::Window, Keyed, 0, nullptr, nullptr, Given, "rename box"},
    {"RENBOX_YES", SW, 100, 32, 2, U, L::PrimaryButton, T::Panel, Keyed, 0, nullptr, "确定", Given, "rename box OK button"},
    {"RENBOX_NO", SW, 45, 20, 2, U, L::CloseButton, T::Strip, Keyed, 0, "close", nullptr, Given, "rename box close button"},

    // --- relation explorer and timeline ---
    {"PICK_MODE", P, 70, 25, 2, U, L::Radio, T::None, Keyed, 0, nullptr, nullptr, Given, "view tab and date mode mark, off and on"},
    {"PICK_MODE_WHITE", PL, 70, 25, 2, U, L::Radio, T::Explorer, Opaque, 0, nullptr, nullptr, Given, "the same for the light skin"},
    {"PICK_SELECT_BOX", P, 14, 14, 2, U, L::Check, T::Key05, Opaque, 0, nullptr, nullptr, Guess, "filter select box, off and on"},
    {"PICK_SELECT_BOX_3", PL, 14, 14, 2, B, L::Check, T::Key05, Opaque, 0, nullptr, nullptr, Guess, "the same for the light skin (30, 31)"},
    {"PICK_CLOSE_0", P, 45, 29, 4, B, L::CloseButton, T::Explorer, Opaque, -1, "close", nullptr, Given, "explorer close button by skin value (00-03)"},
    {"PICK_CLOSE_99", P, 45, 29, 1, N, L::CloseButton, T::Explorer, Opaque, 1, "close", nullptr, Given, "explorer close button hovered"},
    {"PICK_PCON_BACK", P, 100, 100, 4, U, L::Pad, T::None, Keyed, 0, nullptr, nullptr, Given, "explorer control pad by skin value"},
    {"PICK_PCON_BALL", P, 46, 46, 1, N, L::Ball, T::None, Keyed, 0, nullptr, nullptr, Given, "explorer control ball"},
    {"TL_ACT_NULL", P, 22, 22, 1, N, L::StatusRing, T::None, Keyed, 0, nullptr, nullptr, Guess, "selected timeline entry ring (dark skin)"},
    {"TL_ACT_OK", P, 22, 22, 1, N, L::StatusRing, T::None, Keyed, 1, nullptr, nullptr, Guess, "timeline ring, good"},
    {"TL_ACT_BAD", P, 22, 22, 1, N, L::StatusRing, T::None, Keyed, 2, nullptr, nullptr, Guess, "timeline ring, serious"},
    {"TL_ACT_BREAK", P, 22, 22, 1, N, L::StatusRing, T::None, Keyed, 3, nullptr, nullptr, Guess, "timeline ring, warning"},
    {"TL_ACT_BLUE", P, 22, 22, 1, N, L::StatusRing, T::None, Keyed, 4, nullptr, nullptr, Guess, "timeline ring, blue"},
    {"TL_ACT_BLACK", P, 22, 22, 1, N, L::StatusRing, T::None, Keyed, 5, nullptr, nullptr, Guess, "selected timeline entry ring (light skin)"},
    {"TL_MORE", P, 10, 12, 1, N, L::Icon, T::None, Keyed, 5, "dots-vertical", nullptr, Guess, "selected entry lies outside the band"},
};

// Plain, PlainLight and any other skin not listed give no prefix, so their names begin with the
// stem itself. For example, the Plain TOP_CLOSE row, with U and count 3, gives TOP_CLOSE_0 to
// TOP_CLOSE_2.
std::string PrefixOf(ImageSkin skin) {
  switch (skin) {
    case ImageSkin::Stars: return "STARS_";
    case ImageSkin::White: return "WHITE_";
    case ImageSkin::Black: return "BLACK_";
    default: return "";
  }
}

}  // namespace

// The vector lives for the rest of the program and is never changed, so references and row
// pointers taken from it stay valid.
const std::vector<SkinImageRow>& SkinImageRows() { return kRows; }

// Each call builds the list anew and returns it by value. Names come out grouped by row in table
// order, then by skin in kSkins order, then by index. For example, MAP_MARK (W | K, count 1) gives
// WHITE_MAP_MARK and then BLACK_MAP_MARK.
std::vector<SkinImageName> ExpandSkinImageNames() {
  // These are the five skin bits the expansion knows, each paired with its skin. A bit in a row's
  // mask that is not listed here yields no names, and the order of this list fixes the order of
  // skins in the result.
  static constexpr struct {
    uint8_t bit;
    ImageSkin skin;
  } kSkins[] = {{kStars, ImageSkin::Stars},
                {kWhite, ImageSkin::White},
                {kBlack, ImageSkin::Black},
                {kPlain, ImageSkin::Plain},
                {kPlainLight, ImageSkin::PlainLight}};
  std::vector<SkinImageName> names;
  for (const SkinImageRow& row : kRows) {
    for (const auto& s : kSkins) {
      // A skin whose bit the row's mask lacks adds nothing for this row.
      if (!(row.skins & s.bit)) continue;
      // count sets how many variants the row has, indexed from 0; a count of 0 or less adds no
      // names for the row.
      for (int i = 0; i < row.count; ++i) {
        // Prefix and stem come first for every suffix style. AUTOMENU_STAR (Plain, B, count 5)
        // gives AUTOMENU_STAR0 to AUTOMENU_STAR4, and T_PIN_REM (White, N, count 1) gives
        // WHITE_T_PIN_REM.
        std::string name = PrefixOf(s.skin) + row.stem;
        // In the underscore style, T_PIN with its three variants ends in _0, _1 and _2 after the
        // skin prefix.
        if (row.suffix == Suffix::Underscore) name.append("_").append(std::to_string(i));
        // The bare style joins the digit straight onto the stem, so SLOT_0 with count 2 ends in
        // SLOT_00 and SLOT_01, matching the 00 and 01 of its note.
        if (row.suffix == Suffix::Bare) name += std::to_string(i);
        // Each entry keeps the row's address, the variant index and the skin, so the name carries
        // what is needed to reach its row, variant and skin. The address points into kRows, which
        // is never changed, so it stays valid.
        names.push_back({std::move(name), &row, i, s.skin});
      }
    }
  }
  return names;
}
