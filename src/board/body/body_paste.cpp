#include "board/body/body_paste.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/page_titles.h"
#include "board/cases/case_clipboard.h"
#include "board/cases/case_links.h"
#include "board/state/board_hooks.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/codec.h"
#include "platform/gbk.h"
#include "platform/image.h"
#include "platform/threads.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/random.h"
#include "storage/store_image.h"
#include "storage/timeline.h"
#include "storage/utilities.h"

namespace {

constexpr size_t kSlotTitleBytes = 254;

int32_t BodyLength(const CCaseView& v) {
  const CaseBody* body = ViewBody(v);
  return body ? static_cast<int32_t>(strnlen(body->text, kCaseBodySize - 1)) : kBodyPasteLimit;
}

// The longest head of `text` of at most `room` bytes that ends on a
// character boundary.
size_t WholeCharacters(std::string_view text, size_t room) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = IsGbkLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + n > room) break;
    i += n;
  }
  return i;
}

void FillSlot(CCaseView& v, int32_t slot, int32_t type, std::string_view title, std::string_view target) {
  CaseContentSlot& item = v.record->contents[slot];
  item.type = type;
  std::memset(item.title, 0, sizeof item.title);
  std::memset(item.target, 0, sizeof item.target);
  GbkCopyToField(item.title, kSlotTitleBytes + 1, title);
  const size_t n = WholeCharacters(target, sizeof item.target - 1);
  std::memcpy(item.target, target.data(), n);
}

void FreeSlot(CCaseView& v, int32_t slot) {
  CriticalSectionGuard guard(g_caseStoreLock);
  FillSlot(v, slot, kContentFree, {}, {});
}

// Inserts the link line of `slot` at the caret: the 9-byte form at a line
// start or on a link line, the 10-byte form (splitting the line) inside a
// text line. False when the body has no room; the slot is freed then.
bool InsertLinkLine(CCaseView& v, const char* marker, int32_t slot, bool mayBreak) {
  const BodyLayout& L = v.bodyLayout;
  const bool onText = L.caretLine >= 0 && L.caretLine < L.lineCount && L.lines[L.caretLine].type == TEXT_LINE;
  char line[16];
  std::snprintf(line, sizeof line, "%s%s%02d\n", mayBreak && onText && L.caretColumn != 0 ? "\n" : "", marker,
                static_cast<int>(slot));
  if (InsertAtCaret(v, line, static_cast<int32_t>(std::strlen(line)))) return true;
  FreeSlot(v, slot);
  return false;
}

// Room for one more link line and a free slot to hold it; -1 when not.
int32_t SlotForLinkLine(CCaseView& v) {
  if (BodyLength(v) + kBodyItemBytes > kBodyPasteLimit) return -1;
  const int slot = FindFreeContentSlot(v.ref);
  return slot >= 0 && slot < kContentSlots ? slot : -1;
}

void PasteWebLink(CCaseView& v, std::string_view url) {
  const int32_t slot = SlotForLinkLine(v);
  if (slot < 0) return;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    FillSlot(v, slot, kContentWebLinkPending, "等待标题...", url);
  }
  if (!InsertLinkLine(v, "**htp:", slot, true)) return;
  const CaseContentSlot& item = v.record->contents[slot];
  StartTitleFetch(v.ref, v.record->ownKey, slot, std::string(FieldText(item.target, sizeof item.target)));
}

// The user hears how much of a paste the body had no room for.
void TellPasteCut(const CCaseView& v, std::string_view dropped) {
  size_t characters = 0;
  for (size_t i = 0; i < dropped.size(); i += GbkCharLength(dropped, i)) ++characters;
  const std::string text = "卡片「" + std::string(FieldText(v.record->title, sizeof v.record->title)) +
                           "」的正文最多容纳 " + std::to_string(kBodyPasteLimit) + " 字节：粘贴内容的末尾 " +
                           std::to_string(characters) + " 个字符（" + std::to_string(dropped.size()) +
                           " 字节）放不下，没有粘贴进来。";
  ShowUserNotice(text.c_str());
}

void PasteText(CCaseView& v, std::string_view text) {
  BodyLayout& L = v.bodyLayout;
  const bool onLink = L.caretLine >= 0 && L.caretLine < L.lineCount && L.lines[L.caretLine].type != TEXT_LINE;
  const int32_t room = kBodyPasteLimit - BodyLength(v) - (onLink ? 1 : 0);
  const size_t kept = room > 0 ? WholeCharacters(text, static_cast<size_t>(room)) : 0;
  if (kept < text.size()) TellPasteCut(v, text.substr(kept));
  if (kept == 0) return;
  std::string piece(text.substr(0, kept));
  // On a link line the text becomes a line of its own above it.
  if (onLink) piece += '\n';
  InsertAtCaret(v, piece.data(), static_cast<int32_t>(piece.size()));
}

std::string RelativeToWorkspace(const std::string& path) {
  return path.compare(0, g_workspaceRoot.size(), g_workspaceRoot) == 0 ? path.substr(g_workspaceRoot.size()) : path;
}

void FillImageSlot(CCaseView& v, int32_t slot, const ObjectKey& key, const std::string& path) {
  char title[16];
  std::snprintf(title, sizeof title, "%08X.jpg", static_cast<unsigned>(key.serial));
  CriticalSectionGuard guard(g_caseStoreLock);
  FillSlot(v, slot, kContentImage, title, RelativeToWorkspace(path));
}

void PastePicture(CCaseView& v, const char* path) {
  const int32_t slot = SlotForLinkLine(v);
  if (slot < 0) return;
  FillImageSlot(v, slot, g_lastPastedImageKey, path);
  if (!InsertLinkLine(v, "**img:", slot, true)) return;
  ObjectKey key = g_lastPastedImageKey;
  AddTimelineKey(&key);
}

// A picture file as a new workspace JPEG; false (nothing made) when it
// cannot be loaded or written.
bool StorePictureFile(const std::string& source, ObjectKey* key, std::string* path) {
  IMAGE picture;
  if (getimage(&picture, source.c_str()) != kImageOk || picture.width() <= 0) return false;
  MakeObjectKey(kKindCaseImage, key);
  const int32_t random = NextRandom();
  key->serial = static_cast<uint16_t>(random & 0xFFFF);
  key->order = static_cast<uint16_t>((random >> 16) & 0xFFFF);
  if (ObjectKeyToPath(kKindCaseImage, path, key, 0) != kPathBuilt) return false;
  if (path->size() >= sizeof CaseContentSlot{}.target) return false;
  return CreateStoreJpeg(picture, *path) == kImageOk;
}

void PasteFiles(CCaseView& v, const char* list) {
  bool first = true;
  for (const char* p = list; *p;) {
    const char* end = std::strchr(p, '\n');
    const std::string source(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    p = end ? end + 1 : p + source.size();
    if (source.empty()) continue;
    const int32_t slot = SlotForLinkLine(v);
    if (slot < 0) return;
    ObjectKey key{};
    std::string stored;
    const char* marker = "**fle:";
    // A picture that cannot be loaded is pasted as the file it is.
    if (IsImageFileName(source.c_str()) && StorePictureFile(source, &key, &stored)) {
      FillImageSlot(v, slot, key, stored);
      if (g_peerCount != 0) {
        if (auto event = NewChangeEvent(SEND_IMAGE)) {
          event->key = key;
          QueueChangeEvent(std::move(event));
        }
      }
      AddTimelineKey(&key);
      marker = "**img:";
    } else {
      const size_t cut = source.find_last_of("/\\");
      const std::string_view name = cut == std::string::npos ? std::string_view(source)
                                                              : std::string_view(source).substr(cut + 1);
      CriticalSectionGuard guard(g_caseStoreLock);
      FillSlot(v, slot, kContentFile, name, source);
    }
    if (!InsertLinkLine(v, marker, slot, first)) return;
    first = false;
  }
}

}  // namespace

void PasteContentIntoBody(CCaseView& v, const ClipboardContent& content) {
  if (!v.record || !ViewBody(v) || !content.data) return;
  if (BodyLength(v) > kBodyTypingLimit) return;
  switch (content.kind) {
    case kClipboardKindText: {
      const std::string_view text(content.data.get(), strnlen(content.data.get(), static_cast<size_t>(content.count)));
      if (text.size() > 7 && HasHttpPrefix(content.data.get()))
        PasteWebLink(v, text);
      else
        PasteText(v, text);
      break;
    }
    case kClipboardKindImage:
      PastePicture(v, content.data.get());
      break;
    case kClipboardKindFiles:
      PasteFiles(v, content.data.get());
      break;
    default:
      break;
  }
}

void PasteIntoBody(CCaseView& v) {
  if (!v.record || BodyLength(v) > kBodyTypingLimit) return;
  // Another program's clipboard may answer only after some frames; the card
  // is looked up again then, and gets the paste only while it is shown.
  GetClipboardContentThen([ref = v.ref, key = v.record->ownKey](ClipboardContent content) {
    CCaseView* card = ShownCardOf(ref);
    if (card && card->record && std::memcmp(&card->record->ownKey, &key, sizeof key) == 0)
      PasteContentIntoBody(*card, content);
  });
}
