/*
 * Runs the start page's nickname prompt. The constructor places the layout and measures a letter,
 * and OpenNickPrompt remembers the LAN row and empties the editor. Keys and clicks then either
 * edit the text or close the prompt. Confirm turns an accepted name into a loaded identity and a
 * saved service config, then starts the join for the remembered row. open_ gates key handling,
 * row_ carries the row from opening to Confirm, and drawing reads only the layout, the two button
 * states and the editor.
 */
#include "shell/boxes/nick_prompt.h"

#include <optional>
#include <string>

#include "collab/join_workspace.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/line_editor_draw.h"
#include "platform/text.h"
#include "shell/bars/ticker.h"
#include "shell/start/start_images.h"
#include "storage/service_config.h"
#include "storage/user_identity.h"

void NickPromptLayout::Relayout() {
  // Fixed start-window coordinates. For example, the OK rectangle (599, 376, 100, 32) covers x
  // 599..698 and y 376..407.
  image = {369, 258};
  ok = {599, 376, 100, 32};
  no = {686, 259, 45, 20};
  text = {405, 385};
  caretHeight = 16;  // rows 385..400
}

NickPrompt::NickPrompt() {
  layout_.Relayout();
  // The font is set and measured on a scratch image instead of the screen.
  IMAGE scratch;
  setfont(-14, 0, "宋体", &scratch);
  letterWidth_ = textwidth("a", &scratch);
  letterHeight_ = textheight("a", &scratch);
}

void NickPrompt::OpenNickPrompt(int row) {
  open_ = true;
  row_ = row;
  // Clearing here means a reopened prompt never shows the previous attempt.
  editor_.Clear();
}

void NickPrompt::NickEditorKey(int code) {
  if (!open_) return;
  switch (code) {
    case kKeyEnter:
      // The selection is dropped before Confirm, so an Enter that Confirm refuses leaves the
      // prompt open with no marked text.
      editor_.SetSelection(FieldSelection::NONE);
      Confirm();
      break;
    case kKeyEsc:
      // Esc closes without clearing the text; the next OpenNickPrompt clears it.
      open_ = false;
      break;
    default:
      editor_.Edit(code);
      break;
  }
}

bool NickPrompt::Confirm() {
  // Empty text is refused before the nickname check runs.
  if (editor_.length() == 0) return false;
  // The name also names the identity file: one that could point elsewhere
  // (separators, "..", control bytes, a broken character) is not taken.
  std::optional<std::string> name = IdentityNickname(editor_.Text());
  if (!name) return false;
  // Order of steps: close the prompt, load the identity, copy the name into the service config as
  // GBK within the field's size, save the config, and only then start the join for row_.
  open_ = false;
  LoadUserIdentity(*name);
  GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, *name);
  SaveServiceConfig();
  StartJoinWorkspace(row_);
  return true;
}

void NickPrompt::HandleClick(const PointerFrame& pointer) {
  // Both buttons are evaluated on every click, so each keeps its own state current.
  if (ButtonBehavior(layout_.no, pointer, noState)) open_ = false;
  if (ButtonBehavior(layout_.ok, pointer, okState)) {
    // With an empty name the prompt closes without a join.
    open_ = false;
    Confirm();
  }
}

void NickPrompt::DrawNickPrompt(const StartImages& images, PIMAGE target) const {
  const NickPromptLayout& l = layout_;
  // A button is drawn lit in any state other than kNormal.
  const bool okLit = okState != ButtonState::kNormal, noLit = noState != ButtonState::kNormal;
  // The background image uses 0 as its transparent colour, while the buttons use 0xFF000000.
  putimage_alphatransparent(target, images.Get(StartImage::kNick), l.image.x, l.image.y, 0, 255);
  putimage_alphatransparent(target, images.Get(okLit ? StartImage::kOk1 : StartImage::kOk0), l.ok.x,
                            l.ok.y, 0xFF000000, 255);
  putimage_alphatransparent(target, images.Get(noLit ? StartImage::kNo1 : StartImage::kNo0), l.no.x,
                            l.no.y, 0xFF000000, 255);

  // Black text, fixed selection colours, and the layout's caretHeight in the last slot.
  const FieldLook look{0xFF000000, ArgbColor(255, 0, 0, 168), 0xFF2E6092, l.caretHeight};
  setfont(-16, kFieldCellWidth, "Consolas", target);
  // The caret is shown only while the shared blink value is exactly 1.
  DrawLineEditor(editor_, target, l.text, look, g_caretBlink.load(std::memory_order_relaxed) == 1);
  setcolor(0xFFFCFCFC, target);
}
