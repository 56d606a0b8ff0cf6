// NEWBOX: its skin images, its drawing and its place after a resize.
#include <string>

#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/line_editor_draw.h"
#include "platform/text.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/new_box.h"
#include "shell/view/skin.h"

namespace {

// Colour tables with one entry per skin column (kSkinCount entries). Every lookup in this file
// indexes them with a column from CurrentSkinColumn or SkinColumn.
constexpr color_t kTitle[kSkinCount] = {0xFFD7D7CA, 0xFFFCFCFC, 0xFFFCFCFC, 0xFF010101};
constexpr color_t kField[kSkinCount] = {0xFFD7D7CA, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
constexpr color_t kSelectionBack[kSkinCount] = {0xFF2E6092, 0xFF2E6092, 0xFF2E6092, 0xFF9BCAEF};
constexpr color_t kSelectionText[kSkinCount] = {0xFFFAFAFA, 0xFFFAFAFA, 0xFFFAFAFA, 0xFF000000};
constexpr color_t kSizeLabel[kSkinCount] = {0xFFE0E0E0, 0xFFE0E0E0, 0xFFE0E0E0, 0xFF010101};

// Maps a box type to the stem of its background image. Several types share a stem: note and
// add-resource both use NEWBOX_CASE, and both sentry types use NEWBOX_SENTRY. Any type not listed,
// such as BOX_OPTIONS, gets nullptr, and LoadNewBoxImages then loads no background for it.
const char* BoxImageStem(int type) {
  switch (type) {
    case BOX_NEW_BOARD: return "NEWBOX_BOARD";
    case BOX_NEW_NOTE:
    case BOX_ADD_RESOURCE: return "NEWBOX_CASE";
    case BOX_WINDOW_SIZE: return "NEWBOX_RESIZE";
    case BOX_UNLOCK: return "NEWBOX_LOCK";
    case BOX_SET_PASSWORD: return "NEWBOX_PWDSET";
    case BOX_CHANGE_PASSWORD: return "NEWBOX_PWDRESET";
    case BOX_IDENTITY: return "NEWBOX_ID";
    case BOX_NEW_PROBLEM: return "NEWBOX_PROBLEM";
    case BOX_NEW_SENTRY:
    case BOX_REDEPLOY_SENTRY: return "NEWBOX_SENTRY";
    default: return nullptr;
  }
}

// Title for a new-note box, chosen by noteKind. Only the four listed kinds get a suffix; any other
// value, including zero, gets the plain title.
const char* NoteTitle(int kind) {
  switch (kind) {
    case 101: return "新建「便签」- 物";
    case 103: return "新建「便签」- 人";
    case 106: return "新建「便签」- 事件";
    case 110: return "新建「便签」- 任务";
    default: return "新建「便签」";
  }
}

// Line-editor look taken from the skin tables: the field colour for the text, then the selection
// text and background. The last member, 15, fills the slot that NickPrompt fills with its
// caretHeight.
FieldLook Look(int skin) {
  return {kField[skin], kSelectionText[skin], kSelectionBack[skin], 15};
}


// A button is drawn only when the box has it. Each button uses image 1 while hovered and image 0
// otherwise, with 0xFF000000 as the transparent colour and the caller's alpha.
void DrawButtons(const NEWBOX& b, int alpha) {
  if (b.hasOk)
    putimage_alphatransparent(nullptr, b.okImages[b.okHover ? 1 : 0], b.okX, b.okY, 0xFF000000, alpha);
  if (b.hasClose)
    putimage_alphatransparent(nullptr, b.closeImages[b.closeHover ? 1 : 0], b.closeX, b.closeY,
                              0xFF000000, alpha);
}

}  // namespace

// Colour getters shared with other boxes; the rename box draws with them. They pass the skin
// through SkinColumn before indexing.
color_t NewBoxTitleColour(int skin) { return kTitle[SkinColumn(skin)]; }
color_t NewBoxFieldColour(int skin) { return kField[SkinColumn(skin)]; }
color_t NewBoxSelectionBack(int skin) { return kSelectionBack[SkinColumn(skin)]; }
color_t NewBoxSelectionText(int skin) { return kSelectionText[SkinColumn(skin)]; }

// Frees every image slot the box owns, including the options-panel canvas. LoadNewBoxImages calls
// this first, so a reload replaces the images instead of keeping the old ones beside them.
void NEWBOX::FreeImages() {
  for (PIMAGE* slot : {&boxImage, &okImages[0], &okImages[1], &closeImages[0], &closeImages[1],
                       &themeImages[0], &themeImages[1], &switchImages[0], &switchImages[1],
                       &modeImages[0], &modeImages[1], &optionsPanel})
    FreeImage(slot);
}

// Reloads every image for the current box type and skin column; it does nothing when no box
// exists.
void LoadNewBoxImages() {
  if (!g_newBox) return;
  NEWBOX& b = *g_newBox;
  b.FreeImages();
  const int skin = CurrentSkinColumn();
  // Skin 1 borrows the BLACK buttons and switches.
  const int buttonSkin = skin == SKIN_WORKDAY ? SKIN_BLACK : skin;
  // Only types with a stem get a background image; for the others boxImage stays freed after
  // FreeImages.
  if (const char* stem = BoxImageStem(b.type)) LoadSkinImage(&b.boxImage, SkinImageName(skin, stem));
  LoadSkinImage(&b.okImages[0], SkinImageName(buttonSkin, "NEWBOX_YES_0"));
  LoadSkinImage(&b.okImages[1], SkinImageName(buttonSkin, "NEWBOX_YES_1"));
  LoadSkinImage(&b.closeImages[0], SkinImageName(buttonSkin, "NEWBOX_NO_0"));
  LoadSkinImage(&b.closeImages[1], SkinImageName(buttonSkin, "NEWBOX_NO_1"));
  // The two theme swatches always load the white-skin names, whatever the current skin is.
  LoadSkinImage(&b.themeImages[0], "WHITE_NEWBOX_THEME_2");
  LoadSkinImage(&b.themeImages[1], "WHITE_NEWBOX_THEME_3");
  LoadSkinImage(&b.switchImages[0], SkinImageName(buttonSkin, "OPTION_CLOSE"));
  LoadSkinImage(&b.switchImages[1], SkinImageName(buttonSkin, "OPTION_OPEN"));
  // The mode images depend on the skin alone: the white skin has its own pair, and every other
  // skin shares the plain pair.
  LoadSkinImage(&b.modeImages[0], skin == SKIN_WHITE ? "PICK_MODE_WHITE_0" : "PICK_MODE_0");
  LoadSkinImage(&b.modeImages[1], skin == SKIN_WHITE ? "PICK_MODE_WHITE_1" : "PICK_MODE_1");
  // The options canvas is 440 wide and as tall as the window. The height is clamped to at least 1,
  // so a zero or negative window height still yields an image. Because the canvas is recreated on
  // every reload, a resize also refreshes its height.
  b.optionsPanel = newimage(440, std::max(1, static_cast<int>(g_window.height)));
}

// Repositions the box for a window of W by H. The switch reads g_newBoxType, not b.type. Types
// without a case here (new board, identity, problem, options) keep their old coordinates, but they
// still get their images reloaded.
void RelayoutNewBox(int32_t W, int32_t H) {
  if (!g_newBox) return;
  NEWBOX& b = *g_newBox;
  switch (g_newBoxType.load()) {
    case BOX_NEW_NOTE:
    case BOX_ADD_RESOURCE:
      // Centres the small box: a 1280×720 window puts its corner at (640−133, 360−66) = (507,
      // 294).
      LayoutSmallBox(b, W / 2 - 133, H / 2 - 66);
      break;
    case BOX_SET_PASSWORD:
    case BOX_CHANGE_PASSWORD:
      // The flag is true for the set and change password boxes and false for the unlock box.
      LayoutPasswordBox(b, W, H, true);
      break;
    case BOX_UNLOCK:
      LayoutPasswordBox(b, W, H, false);
      break;
    case BOX_WINDOW_SIZE:
      LayoutWindowSizeBox(b, W, H);
      break;
    case BOX_NEW_SENTRY:
    case BOX_REDEPLOY_SENTRY:
      LayoutSentryBox(b, W, H);
      break;
    default:
      break;
  }
  // Reloading after every relayout also recreates the options canvas at the new window height.
  LoadNewBoxImages();
  // Only the close button is placed here: 47 pixels left of the right edge and 2 below the top.
  // For example, x1 = 773 and y0 = 294 give (726, 296).
  if (b.hasClose) {
    b.closeX = b.x1 - 47;
    b.closeY = b.y0 + 2;
  }
}

// Draws the open box to the screen (a nullptr target). Nothing is drawn when no box exists or
// while g_newBoxType is -1. The options and unlock boxes draw themselves completely and skip the
// shared background and buttons.
void DrawNewBox() {
  if (!g_newBox || g_newBoxType.load() == -1) return;
  NEWBOX& b = *g_newBox;
  const int skin = CurrentSkinColumn();
  switch (b.type) {
    case BOX_OPTIONS:
      RenderOptionsPanel(b);
      // The panel is rendered into its own canvas first and then copied to the window origin.
      putimage(0, 0, b.optionsPanel);
      return;
    case BOX_UNLOCK:
      DrawPasswordBox(b);
      return;
    default:
      break;
  }
  putimage_alphatransparent(nullptr, b.boxImage, b.x0, b.y0, 0xFF000000, 255);
  // The add-resource box draws its buttons at alpha 240; every other type draws them fully opaque.
  DrawButtons(b, b.type == BOX_ADD_RESOURCE ? 240 : 255);
  setbkmode(TRANSPARENT);
  switch (b.type) {
    case BOX_SET_PASSWORD:
    case BOX_CHANGE_PASSWORD:
      DrawPasswordBox(b);
      return;
    case BOX_NEW_SENTRY:
    case BOX_REDEPLOY_SENTRY:
      DrawSentryBox(b);
      return;
    case BOX_WINDOW_SIZE:
      // Window-size box: the field not being edited is drawn as plain text, and only the current
      // field goes through the line editor, so only it shows a caret and selection.
      setfont(14, 0, "宋体");
      setcolor(kField[skin]);
      for (int i = 0; i < 2; ++i)
        if (i != b.current) outtextxy(b.textPos[i].x, b.textPos[i].y, b.fields[static_cast<size_t>(i)].Text());
      DrawLineEditor(b.Field(), nullptr, b.textPos[b.current], Look(skin), g_caretBlink.Shown());
      setfont(13, 0, "微软雅黑");
      setcolor(kSizeLabel[skin]);
      // The size label sits at a fixed offset of (34, 96) from the box corner.
      outtextxy(b.x0 + 34, b.y0 + 96, b.sizeLabel);
      return;
    default:
      break;
  }
  // Only the note and add-resource boxes draw a title; the note title depends on noteKind.
  if (b.type == BOX_NEW_NOTE || b.type == BOX_ADD_RESOURCE) {
    setfont(13, 0, "微软雅黑");
    setcolor(kTitle[skin]);
    outtextxy(b.x0 + 8, b.y0 + 3, b.type == BOX_NEW_NOTE ? NoteTitle(b.noteKind) : "添加「资源」");
  }
  // Every remaining type draws only its first field, in Consolas with 7-pixel cells.
  setfont(16, 7, "Consolas");
  DrawLineEditor(b.fields[0], nullptr, b.textPos[0], Look(skin), g_caretBlink.Shown());
}
