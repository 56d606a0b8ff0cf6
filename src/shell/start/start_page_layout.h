// Where everything of the start page sits, in window pixels. Relayout holds
// every number of the page's geometry; the click step, the scroll bar, the
// images and the drawing read these names.
#pragma once

#include "platform/rect.h"

// A help or reference item: a text that opens an address.
struct StartLinkItem {
  const char* text = "";  // GBK; empty for an unused place
  Rect area;              // at the text's position: its width (measured; 0
                          // when empty, so never hit) x the item height
  int article = 0;        // help items: the article number
};

struct StartPageLayout {
  static constexpr int kWidth = 1100, kHeight = 690;
  static constexpr int kVisibleRows = 8;
  static constexpr int kHelpItemCount = 10, kReferenceItemCount = 6;

  Rect window;    // the whole page; its border
  Rect leftPane;  // the grey side of the background
  Rect minimize;  // caption buttons, also their images' places
  Rect close;
  Rect dragStrip;  // the window is dragged by this top strip (see InDragStrip)
  Point name;      // "Tessaly 4"

  Rect recentTab;  // tab captions, drawn at their corners
  Rect lanTab;
  Rect list;  // the list image; row k is Row(k)
  int rowHeight = 0;
  int rowTextY = 0;                 // a row's text below its top, in the list image
  Rect rowHighlight;                // the hovered row's backdrop on the window, for row 0
  int barLeftX = 0, barRightX = 0;  // the hovered row's edge marks
  int lockX = 0;                    // the in-use mark of a row
  Point pathText;                   // the hovered entry's path for row 0; its box reaches
  int pathMargin = 0;               // this far left and right of the text
  Rect track;                       // the scroll bar; the thumb runs inside it

  Rect newButton;
  Rect openButton;
  Point ruleFrom, ruleTo;  // the line under New and Open
  Point abcIcon, abcHeading;
  Point featIcon, featHeading;
  StartLinkItem helpItems[kHelpItemCount];
  StartLinkItem referenceItems[kReferenceItemCount];

  Point inUseMessage;
  Rect progress;              // the progress background
  int progressBarRight0 = 0;  // the bar's right end at 0 %
  float progressPerPercent = 0;
  Point status;
  Point versionCorner;  // the version text ends left of and above it

  // Lays the page out; measures the link items' texts in "微软雅黑" 16.
  void Relayout();

  // Row k of the visible list, and the thumb at pos with its length.
  Rect Row(int k) const { return {list.x, list.y + rowHeight * k, list.w, rowHeight}; }
  Rect Thumb(int pos, int length) const { return {track.x, track.y + pos, track.w, length}; }
  // Inside the drag strip, or above it: a pointer the window holds while the
  // button is down may stand above the window.
  bool InDragStrip(int x, int y) const {
    return x > dragStrip.x && x < dragStrip.right() && y < dragStrip.bottom();
  }
};
