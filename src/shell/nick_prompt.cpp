/*
 * Runs the start page's nickname prompt: a one-line GBK text editor with an OK and a No button. An
 * accepted name becomes the user's identity, and then the workspace row chosen when the prompt
 * opened is joined. Keys arrive through NickEditorKey, and clicks or hover through HandleClick.
 * Each edit rebuilds the text through SetNickText, which also rebuilds the table of character
 * starts. Caret moves and deletions use that table to treat a double-byte character as one unit.
 * DrawNickPrompt only reads this state.
 */
#include "shell/nick_prompt.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/blit.h"
#include "platform/clipboard.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "shell/hit_area.h"
#include "shell/join_workspace.h"
#include "shell/key_code.h"
#include "shell/pending_char.h"
#include "shell/start_images.h"
#include "shell/ticker.h"
#include "storage/service_config.h"
#include "storage/user_identity.h"

namespace {

constexpr size_t kPasteMax = 255;

}  // namespace

NickPrompt::NickPrompt() {
  IMAGE scratch;
  setfont(-14, 0, "宋体", &scratch);
  // The letter size is measured in a 14-pixel font on a scratch image, so nothing is drawn on
  // screen.
  letterWidth_ = textwidth("a", &scratch);
  letterHeight_ = textheight("a", &scratch);
  // This sets up the character-start table, so the editor is consistent before the first key
  // arrives.
  SetNickText("");
}

void NickPrompt::OpenNickPrompt(int row) {
  open_ = true;
  // The row is kept until Confirm, which passes it to StartJoinWorkspace.
  row_ = row;
  editor_.selection = 0;
  SetNickText("");
}

void NickPrompt::SetNickText(std::string_view newText) {
  NickEditor& e = editor_;
  // A copy first: the text given is often the editor's own.
  std::string text(newText.substr(0, std::min(newText.find('\0'), newText.size())));
  size_t n = std::min(text.size(), static_cast<size_t>(NickEditor::kTextSize - 1));
  std::memcpy(e.text, text.data(), n);
  std::memset(e.text + n, 0, sizeof e.text - n);
  e.length = static_cast<int>(n);
  // The caret is clamped because callers may move it before the text shrinks or grows.
  e.caret = std::clamp(e.caret, 0, e.length);
  int k = 0;
  // Each entry is a character's byte offset, and a GBK lead byte steps by 2. For example, "a"
  // followed by one double-byte character (length 3) gives starts {0, 1, 3, -1}: the length closes
  // the table and -1 ends it.
  for (int i = 0; i < e.length; ++k) {
    e.charStarts[k] = i;
    i += IsGbkLeadByte(static_cast<uint8_t>(e.text[i])) ? 2 : 1;
  }
  e.charStarts[k] = e.length;
  e.charStarts[k + 1] = -1;
}

int NickPrompt::PreviousCharStart() const {
  const NickEditor& e = editor_;
  int previous = 0;
  // This finds the last start strictly below the caret. With starts {0, 1, 3, -1} and caret 3 it
  // gives 1, and with caret 0 it stays 0.
  for (int k = 0; e.charStarts[k] >= 0 && e.charStarts[k] < e.caret; ++k)
    previous = e.charStarts[k];
  return previous;
}

void NickPrompt::Empty() {
  editor_.caret = 0;
  editor_.selection = 0;
  SetNickText("");
}

void NickPrompt::InsertAtCaret(const char* bytes, int count) {
  NickEditor& e = editor_;
  std::string text(e.text, static_cast<size_t>(e.length));
  // The caret moves past the inserted bytes before the rebuild, so the clamp in SetNickText keeps
  // it on the text. This method does no length check, so callers limit the size.
  text.insert(static_cast<size_t>(e.caret), bytes, static_cast<size_t>(count));
  e.caret += count;
  SetNickText(text);
}

void NickPrompt::RemoveAt(int offset, int count) {
  NickEditor& e = editor_;
  // The count is cut to the bytes that remain after offset, so asking for 2 at the last byte
  // removes 1.
  count = std::min(count, e.length - offset);
  if (offset < 0 || count <= 0) return;
  std::string text(e.text, static_cast<size_t>(e.length));
  text.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
  SetNickText(text);
}

void NickPrompt::Paste() {
  NickEditor& e = editor_;
  // A field already at maxLength - 1 takes no paste at all.
  if (e.length >= e.maxLength - 1) return;
  std::string clip;
  if (!ClipboardGetText(&clip) || clip.empty()) return;
  // The clipboard text ends at its first NUL and is capped at kPasteMax bytes before any merge.
  clip.resize(std::min({clip.size(), clip.find('\0'), kPasteMax}));

  std::string result;
  int caret;
  // A selection covers the whole text, so the paste replaces it entirely and the caret goes to the
  // end of the pasted bytes.
  if (e.selection != 0) {
    result = clip;
    caret = static_cast<int>(clip.size());
  } else {
    result.assign(e.text, static_cast<size_t>(e.length));
    result.insert(static_cast<size_t>(e.caret), clip);
    caret = e.caret + static_cast<int>(clip.size());
  }
  const int keep = e.maxLength - 1;
  if (static_cast<int>(result.size()) > keep) {
    // Whole characters only: a double-byte one is kept only when it starts
    // below keep - 2.
    int copied = 0;
    // With keep 10, a double-byte character starting at 7 is kept (ending at 9), but one starting
    // at 8 stops the copy at 8.
    while (copied < keep) {
      if (IsGbkLeadByte(static_cast<uint8_t>(result[static_cast<size_t>(copied)]))) {
        if (copied + 2 >= keep) break;
        copied += 2;
      } else {
        copied += 1;
      }
    }
    result.resize(static_cast<size_t>(copied));
    // After a cut, the caret goes to the end of what was kept.
    caret = copied;
  }
  e.selection = 0;
  e.caret = caret;
  SetNickText(result);
}

void NickPrompt::NickEditorKey(int code) {
  if (!open_) return;
  NickEditor& e = editor_;
  switch (code) {
    case KEY_ENTER:
      // Enter leaves the prompt open when Confirm rejects the name, so the user can correct it.
      e.selection = 0;
      Confirm();
      break;
    case KEY_ESC:
      // Esc closes without saving or joining.
      open_ = false;
      break;
    case KEY_CTRL_A:
      // Select-all works only on a non-empty field with no selection, and the selection always
      // means the whole text.
      if (e.selection == 0 && e.length > 0) e.selection = 2;
      break;
    case KEY_CTRL_C:
      // Copy takes the whole text and only when it is selected.
      if (e.length > 0 && e.selection != 0)
        ClipboardSetText(std::string_view(e.text, static_cast<size_t>(e.length)));
      break;
    case KEY_CTRL_V:
      Paste();
      break;
    case KEY_BACKSPACE:
      if (e.selection != 0) {
        Empty();
      } else if (e.caret > 0) {
        int start = PreviousCharStart();
        // A distance of 2 from the previous start means a double-byte character, so both bytes go.
        // The caret moves back first, so the removal starts at the caret's new position.
        int count = e.caret - start == 2 ? 2 : 1;
        e.caret -= count;
        RemoveAt(e.caret, count);
      }
      break;
    case KEY_DELETE:
      if (e.selection != 0) {
        Empty();
      } else if (e.caret < e.length) {
        // A lead byte under the caret removes its character's two bytes.
        RemoveAt(e.caret, IsGbkLeadByte(static_cast<uint8_t>(e.text[e.caret])) ? 2 : 1);
      }
      break;
    case KEY_LEFT:
      e.selection = 0;
      if (e.caret > 0) e.caret = PreviousCharStart();
      break;
    case KEY_RIGHT:
      e.selection = 0;
      // The caret steps over a whole character, capped at the text length.
      if (e.caret < e.maxLength && e.caret < e.length)
        e.caret = std::min(
            e.length, e.caret + (IsGbkLeadByte(static_cast<uint8_t>(e.text[e.caret])) ? 2 : 1));
      break;
    case KEY_HOME:
      e.selection = 0;
      e.caret = 0;
      break;
    case KEY_END:
      e.selection = 0;
      e.caret = e.length;
      break;
    default:
      // A byte goes the double-byte way when it is a lead byte or when a lead byte is still
      // pending. The pair is inserted only once FeedPendingCharByte reports it complete, and it
      // needs two free bytes below maxLength.
      if (code >= 0 && code <= 0xFF &&
          (g_pendingCharBytes != 0 || IsGbkLeadByte(static_cast<uint8_t>(code)))) {
        if (e.selection != 0) Empty();
        // Both bytes or neither: a character that no longer fits is dropped
        // whole, its second byte included, so no half character (nor a
        // stray trail byte read as a letter) reaches the text.
        if (FeedPendingCharByte(static_cast<uint8_t>(code)) && e.length < e.maxLength - 2)
          InsertAtCaret(reinterpret_cast<const char*>(g_pendingBytes), 2);
      } else if (code >= 32 && code <= 127) {
        // Printable ASCII replaces a selection and is added only while one byte of room remains.
        // Other control codes are ignored.
        if (e.selection != 0) Empty();
        if (e.length < e.maxLength - 1) {
          char c = static_cast<char>(code);
          InsertAtCaret(&c, 1);
        }
      }
      break;
  }
}

bool NickPrompt::Confirm() {
  NickEditor& e = editor_;
  // An empty field is rejected and the prompt stays open.
  if (e.length == 0) return false;
  // The name also names the identity file: one that could point elsewhere
  // (separators, "..", control bytes, a broken character) is not taken.
  std::optional<std::string> name =
      IdentityNickname(std::string_view(e.text, static_cast<size_t>(e.length)));
  if (!name) return false;
  // The prompt closes only for an accepted name. The name is saved to the service config before
  // the join starts.
  open_ = false;
  LoadUserIdentity(*name);
  GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, *name);
  SaveServiceConfig();
  StartJoinWorkspace(row_);
  return true;
}

bool NickPrompt::HandleClick(bool clicked, int x, int y) {
  // The No button is tested first: a click there closes the prompt without confirming, and a plain
  // move only sets its hover.
  if (InsideArea(x, y, kNoX, kNoY, kNoW, kNoH)) {
    if (clicked) open_ = false;
    else noHover = 1;
    return true;
  }
  if (InsideArea(x, y, kOkX, kOkY, kOkW, kOkH)) {
    if (clicked) {
      okHover = 0;
      // The prompt is closed before Confirm, so a click on OK shuts it even when Confirm rejects
      // the name. Returning true tells the caller the pointer was on a button.
      open_ = false;
      Confirm();
    } else {
      okHover = 1;
    }
    return true;
  }
  return false;
}

void NickPrompt::DrawNickPrompt(const StartImages& images, PIMAGE target) const {
  putimage_alphatransparent(target, images.Get(StartImage::Nick), kImageX, kImageY, 0, 255);
  putimage_alphatransparent(target, images.Get(okHover ? StartImage::Ok1 : StartImage::Ok0), kOkX,
                            kOkY, 0xFF000000, 255);
  putimage_alphatransparent(target, images.Get(noHover ? StartImage::No1 : StartImage::No0), kNoX,
                            kNoY, 0xFF000000, 255);

  const NickEditor& e = editor_;
  color_t oldBk = getbkcolor(target);
  // A selected text is drawn opaque on a blue background to show that it is all selected.
  if (e.selection != 0) {
    setbkmode(OPAQUE, target);
    setbkcolor(0xFF2E6092, target);
    setcolor(ArgbColor(255, 0, 0, 168), target);
  } else {
    setbkmode(TRANSPARENT, target);
    setcolor(0xFF000000, target);
  }
  setfont(-16, 7, "Consolas", target);
  outtextxy(kTextX, kTextY, std::string_view(e.text, static_cast<size_t>(e.length)), target);
  if (g_caretBlink.load(std::memory_order_relaxed) == 1) {
    // Rows kTextY..kTextY + 15: the line leaves out its end point.
    int x = kTextX + 7 * e.caret;
    line(x, kTextY, x, kTextY + 16, target);
    // A second line beside the first makes the caret 2 pixels wide.
    line(x + 1, kTextY, x + 1, kTextY + 16, target);
  }
  // The background mode and color are restored and the text color is set near white for whatever
  // draws next.
  setbkmode(TRANSPARENT, target);
  setbkcolor(oldBk, target);
  setcolor(0xFFFCFCFC, target);
}
