// Paste into a card body: a copied web link becomes a link line whose page
// title is fetched in the background, other text is inserted at the caret,
// a clipboard picture becomes an image line, and copied files become image
// lines (pictures, stored as workspace JPEGs) or file lines.
#pragma once

#include <cstdint>

class CCaseView;
struct ClipboardContent;

// The body never grows past this by a paste.
inline constexpr int32_t kBodyPasteLimit = 65497;

// Reads the clipboard (mode 0) and pastes what it holds at the caret: at
// once when the answer is at hand, else when another program's answer comes
// (at the caret of that moment, while the card is shown). The selection, if
// any, is the editor's to delete first. A text the body has no room for is
// cut on a character boundary, and the user is told how much stayed out.
void PasteIntoBody(CCaseView& view);
// The same for content already read from the clipboard.
void PasteContentIntoBody(CCaseView& view, const ClipboardContent& content);
