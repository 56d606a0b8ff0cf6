// The password boxes (set, change) and the unlock box of the view lock.
#include <cstring>
#include <string>

#include "board/state/input_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/line_editor_draw.h"
#include "platform/text.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/new_box.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/workspace_header.h"

namespace {

constexpr color_t kMessageColour = 0xFFFC5454;
constexpr color_t kUnlockText = 0xFFFCFCFC;
constexpr color_t kUnlockPrompt = 0xFFAAAAAA;

// The view-lock password as stored in the workspace header's fixed-size field, read through
// FieldText with that field's full size.
std::string_view StoredPassword() {
  return FieldText(g_workspaceHeader.viewLockPassword, sizeof g_workspaceHeader.viewLockPassword);
}

void DrawMask(const TextField& field, Point at, color_t colour, bool caret) {
  const std::string mask(static_cast<size_t>(field.length()), '*');
  setcolor(colour);
  outtextxy(at.x, at.y, mask);
  if (caret && g_caretBlink.Shown()) {
    const int x = at.x + kFieldCellWidth * field.caret();
    line(x, at.y, x, at.y + 15);
    line(x + 1, at.y, x + 1, at.y + 15);
  }
}

}  // namespace

void LayoutPasswordBox(NEWBOX& b, int32_t W, int32_t H, bool atOpening) {
  switch (b.type) {
    case BOX_SET_PASSWORD:
    case BOX_CHANGE_PASSWORD: {
      // Half the box height; the change box is taller because it has a third field. With W=800 and
      // H=600 the set box spans 248,210 to 553,390, its fields start at 313,260 and 313,308, and
      // OK sits at 350,345.
      const int half = b.type == BOX_SET_PASSWORD ? 90 : 114;
      b.x0 = W / 2 - 152;
      b.y0 = H / 2 - half;
      b.x1 = W / 2 + 153;
      b.y1 = H / 2 + half;
      for (int i = 0; i < b.fieldCount; ++i) b.textPos[i] = {b.x0 + 65, b.y0 + 50 + 48 * i};
      b.okX = W / 2 - 50;
      b.okY = b.y1 - 45;
      break;
    }
    case BOX_UNLOCK:
      // At opening the unlock strip is placed from (H-65)/2, which gives y 316 to 348 for H=600.
      // Otherwise it is centred, at y 284 to 316.
      if (atOpening) {
        b.x0 = W / 2 - 117;
        b.y0 = (H - 65) / 2 + 49;
        b.x1 = W / 2 + 117;
        b.y1 = (H - 65) / 2 + 81;
        b.textPos[0] = {W / 2 - 109, (H - 65) / 2 + 58};
      } else {
        b.x0 = W / 2 - 117;
        b.y0 = H / 2 - 16;
        b.x1 = W / 2 + 117;
        b.y1 = H / 2 + 16;
        b.textPos[0] = {W / 2 - 109, H / 2 - 7};
      }
      break;
    default:
      break;
  }
}

bool ConfirmPasswordBox(InputState& input, NEWBOX& b) {
  const std::string_view stored = StoredPassword();
  switch (b.type) {
    case BOX_UNLOCK:
      // A match clears the lock in the input state. A failed check only sets the message, and the
      // box stays open.
      if (b.fields[0].Text() == stored) {
        input.viewLocked = 0;
        return true;
      }
      b.message = kMessageWrong;
      return false;
    case BOX_SET_PASSWORD: {
      const std::string_view a = b.fields[0].Text(), r = b.fields[1].Text();
      // Both fields empty is refused with its own message; a single empty field falls through to
      // the mismatch check.
      if (a.empty() && r.empty()) {
        b.message = kMessageNoPassword;
        return false;
      }
      if (a != r) {
        b.message = kMessageMismatch;
        return false;
      }
      SetWorkspacePassword(std::string(a).c_str());
      return true;
    }
    case BOX_CHANGE_PASSWORD: {
      // The old password must match before the new pair is compared.
      if (b.fields[0].Text() != stored) {
        b.message = kMessageWrongOld;
        return false;
      }
      if (b.fields[1].Text() != b.fields[2].Text()) {
        b.message = kMessageMismatch;
        return false;
      }
      SetWorkspacePassword(std::string(b.fields[1].Text()).c_str());
      return true;
    }
    default:
      return true;
  }
}

void DrawPasswordBox(NEWBOX& b) {
  const int skin = CurrentSkinColumn();
  if (b.type == BOX_UNLOCK) {
    putimage(b.x0, b.y0, b.boxImage);
    setfont(14, 0, "宋体");
    setbkmode(TRANSPARENT);
    if (b.fields[0].length() == 0) {
      setcolor(kUnlockPrompt);
      outtextxy(b.textPos[0].x, b.textPos[0].y, "请输入解锁密码");
      DrawMask(b.fields[0], b.textPos[0], kUnlockText, true);
    } else {
      DrawMask(b.fields[0], b.textPos[0], kUnlockText, true);
    }
    // message indexes kPasswordMessages; a negative value means no message.
    if (b.message >= 0) {
      setfont(18, 0, "微软雅黑");
      setcolor(kMessageColour);
      outtextxy(b.x0 + 4, b.y0 + 50, kPasswordMessages[b.message]);
    }
    return;
  }
  setfont(14, 0, "宋体");
  setbkmode(TRANSPARENT);
  for (int i = 0; i < b.fieldCount; ++i)
    DrawMask(b.fields[static_cast<size_t>(i)], b.textPos[i], NewBoxFieldColour(skin), i == b.current);
  if (b.message >= 0) {
    setfont(13, 0, "宋体");
    setcolor(kMessageColour);
    // The message sits under the last field: 145 below the top in the two-field set box, 195 in
    // the three-field change box.
    outtextxy(b.x0 + 8, b.y0 + (b.type == BOX_SET_PASSWORD ? 145 : 195), kPasswordMessages[b.message]);
  }
}
