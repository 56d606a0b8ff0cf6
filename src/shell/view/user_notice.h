// A modal notice: a short message (GBK) in a box with one OK button, drawn
// above everything else in the main window. While it is shown the frame
// loop hands it the keyboard and the mouse, so nothing behind it reacts;
// Enter, Esc or a click on the button closes it. A notice raised while one
// is shown waits behind it. A question is a notice with two answers: a
// click on either, or Enter on the one with the focus (Tab and the arrow
// keys move it), answers it; Esc gives the second answer, which also has
// the focus at first, so that a stray Enter takes the safe way. Main thread
// only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/rect.h"

// Where the box, its text and its button lie for a text of `lines` lines in
// a window of the given size (centred).
// A question's second button lies right of the first; a plain notice has
// none (an empty rectangle).
struct NoticeLayout {
  Rect box;
  Rect text;
  Rect button;
  Rect second;
  void Relayout(int windowWidth, int windowHeight, int lines, bool question = false);
};

// The layout of the notice shown, centred in the window.
NoticeLayout CurrentNoticeLayout();

void ShowNotice(std::string_view text);

// One answer of a question: its button's label and what choosing it does
// (run on the main thread once the question has closed).
struct NoticeAnswer {
  std::string label;
  std::function<void()> act;
};
void ShowQuestion(std::string_view text, NoticeAnswer first, NoticeAnswer second);
bool NoticeShown();
// Whether a notice with this text is shown or waits behind the one shown.
bool NoticeWaiting(std::string_view text);
// The text of the notice shown (empty when none).
const std::string& NoticeText();

// One frame of the notice's input: every key and mouse message waiting is
// taken; Enter or Esc, or a click completed on the button, closes it.
void NoticeInput();
// Draws the notice shown, if any, into the frame image.
void DrawNotice();

// Closes every notice (a new main window).
void ClearNotices();
