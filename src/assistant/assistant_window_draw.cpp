// Drawing the assistant window: its background, the conversation list with
// the wait animation and send icons, the scroll bar, the two dimmed
// buttons and the title tab.
#include <algorithm>

#include "assistant/assistant_look.h"
#include "assistant/assistant_window.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"

void CAssistantWindow::RebuildImages() {
  const AssistantLook& look = CurrentAssistantLook();
  delimage(background_);
  background_ = BuildPanelBackground(width, height);
  delimage(list_);
  // The list image is sized by listHeight, which is why Layout rebuilds the images when that
  // changes; it is kept at least 1 pixel tall.
  list_ = newimage(kListWidth, std::max(1, listHeight));
  for (int s = 0; s < 2; ++s) {
    delimage(tabs_[s]);
    // Tab 0 gets the current-tab colour and tab 1 the hovered one, matching tabs_[tabHovered ? 1 :
    // 0] in Draw.
    tabs_[s] = BuildTabImage("助手", tabWidth, tabHeight, look.tab[s == 0 ? 2 : 1]);
  }
  const char* const kRows[2] = {"RIGHT_BAR_0", "RIGHT_BAR_1"};
  const char* const kSend[2] = {"SLOT_00", "SLOT_01"};
  const char* const kButtons[2] = {"SLOT_ALLSTART_0", "SLOT_MERGE_0"};
  for (int i = 0; i < 2; ++i) {
    delimage(rows_[i]);
    rows_[i] = LoadAssistantImage(kRows[i]);
    delimage(sendIcon_[i]);
    sendIcon_[i] = LoadAssistantImage(kSend[i]);
    delimage(buttons_[i]);
    buttons_[i] = LoadAssistantImage(kButtons[i]);
  }
  const char* const kWait[3] = {"SLOT_WAIT_0", "SLOT_WAIT_1", "SLOT_WAIT_2"};
  for (int i = 0; i < 3; ++i) {
    delimage(wait_[i]);
    wait_[i] = LoadAssistantImage(kWait[i]);
  }
}

void CAssistantWindow::DrawSessionList() {
  const AssistantLook& look = CurrentAssistantLook();
  setbkcolor(look.panel, list_);
  cleardevice(list_);
  setfont(-13, 0, kPanelFace, list_);
  setbkmode(TRANSPARENT, list_);
  // Rows are drawn from firstRow, 40 pixels apart, stopping at the visible count or the end of the
  // list. For example, firstRow 3 with 12 visible rows and 10 conversations draws rows 3 to 9.
  for (int k = 0; k < visibleRows && firstRow + k < g_assistantSlotCount; ++k) {
    const int r = firstRow + k;
    const int y = 40 * k;
    const bool isSelected = r == selected, isHovered = r == hoveredRow;
    // Selection wins over hover, and the hovered band is drawn slightly translucent (240 against
    // 255).
    if (isSelected) putimage_alphatransparent(list_, rows_[0], 11, y, 0xFF000000, 255);
    else if (isHovered) putimage_alphatransparent(list_, rows_[1], 11, y, 0xFF000000, 240);
    setcolor(isSelected || isHovered ? look.selectedText : look.listText, list_);
    outtextxy(15, y + 7, g_assistantSlots[r].title, list_);
    putimage_alphatransparent(list_, sendIcon_[isHovered && sendIconHovered ? 1 : 0], 162, y + 8, 0xFF000000, 255);
    if (g_assistantSlots[r].state == AssistantState::WAITING) {
      const int f = waitFrame[r];
      // The three dots read wait_ frames offset by one, so the pattern moves as waitFrame steps.
      // For example, frame 1 gives images 0, 2 and 1 from left to right.
      putimage_alphatransparent(list_, wait_[(f + 2) % 3], 135, y + 15, 0xFF000000, 255);
      putimage_alphatransparent(list_, wait_[(f + 1) % 3], 143, y + 15, 0xFF000000, 255);
      putimage_alphatransparent(list_, wait_[f % 3], 151, y + 15, 0xFF000000, 255);
    }
  }
}

void CAssistantWindow::Draw() {
  const AssistantLook& look = CurrentAssistantLook();
  putimage(left, top, background_);
  DrawSessionList();
  putimage(left + 1, listTop, list_);
  const int bx = left + width - 11;
  // The track is 80 pixels shorter than the list, the same track Place uses for the thumb metrics.
  const int track = std::max(1, listHeight - 80);
  setfillcolor(look.strip);
  bar(bx, listTop, bx + 10, listTop + track);
  // The thumb is hidden when it fills the track, which Place arranges when every conversation fits
  // in the visible rows.
  if (thumbHeight < track) {
    setfillcolor(thumbHovered || thumbDragging ? look.highlight3 : look.border);
    bar(bx, listTop + thumbOffset, bx + 10, listTop + thumbOffset + static_cast<int>(thumbHeight));
  }
  // Both buttons are blended at alpha 64 of 255, so they show dimmed.
  putimage_alphablend(nullptr, buttons_[0], left + 75, top + height - 35, 64);
  putimage_alphablend(nullptr, buttons_[1], left + 145, top + height - 35, 64);
  putimage(left + 12, top + 18, tabs_[tabHovered ? 1 : 0]);
  DrawTabMarkers(left + 12, top + 18, tabWidth, tabHovered, true);
}
