/*
 * Carries the boxes' field rules over the line editor: turning a click's x into a caret index,
 * keeping copy and paste keys out of password fields, stepping the selection on a release, and
 * reading a field's text as a saturated int, which the sentry box uses for its date parts and day
 * counts.
 */
#include "shell/boxes/text_field.h"

#include <climits>
#include <cstdint>

#include "platform/key_code.h"

void PlaceCaretAtX(TextField& field, int x, int textLeft, int letterWidth) {
  // A zero or negative letter width leaves the caret where it is instead of dividing by zero.
  if (letterWidth <= 0) return;
  const int n = (x - textLeft) / letterWidth;
  if (n <= 0) {
    field.SetCaret(0);
    return;
  }
  if (n >= field.length()) {
    field.SetCaret(field.length());
    return;
  }
  const int* starts = field.charStarts();
  // With character starts 0, 2, 4 and n = 3, the caret goes to 4; the scan stops at 512 entries or
  // the first negative entry.
  for (int k = 0; k < 512 && starts[k] >= 0; ++k) {
    if (starts[k] > n) {
      field.SetCaret(starts[k]);
      return;
    }
  }
  field.SetCaret(field.length());
}

void EditPasswordField(TextField& field, int key) {
  if (key == kKeyCtrlC || key == kKeyCtrlV) return;
  field.Edit(key);
}

void AdvanceSelection(TextField& field) {
  if (field.selection() == FieldSelection::MARKED) field.SetSelection(FieldSelection::ALL);
  else if (field.selection() == FieldSelection::ALL) field.SetSelection(FieldSelection::NONE);
}

int FieldNumber(const TextField& field) {
  const std::string_view text = field.Text();
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT_MAX + 1 keeps long digit runs from overflowing, and lets "-2147483648" come
    // back exactly as INT_MIN.
    if (value > INT_MAX) value = static_cast<int64_t>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
