// CCaseView: the card of one case of the shown board (or the hover preview
// card). It binds the case's loaded CaseRecord through g_caseGrid, turns the
// record's board position into screen pixels, keeps every derived rectangle
// of the card, its images, the scroll state of its pages and a card-side
// copy of its links.
//
// Index of the card's files:
//   case_view.cpp         construction, destruction, geometry, moving, clamp
//   case_view_forms.cpp   forms, picture and zoomed copies, pin, info text
//   case_view_draw.cpp    frame images and the four form painters
//   case_view_pulse.cpp   watch-pulse rings
//   case_view_pages.cpp   properties, links and values pages; link list; scrolling
//   colour_scheme.cpp     the card's colour scheme and the palette it paints with
//
// No virtual operations; one heap object per card, created and destroyed
// under g_caseStoreLock by the board views and the hover preview.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/body/body_state.h"
#include "board/cards/card_cover.h"
#include "board/cards/card_palette.h"
#include "board/panels/visited_list.h"
#include "board/state/drag_event.h"
#include "platform/image.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"

struct InputState;

using ImagePtr = std::unique_ptr<IMAGE>;

// Card geometry (screen pixels).
inline constexpr int32_t kCardMinWidth = 232;
inline constexpr int32_t kCardMinHeight = 225;
inline constexpr int32_t kCardTitleBar = 30;
inline constexpr int32_t kPageRowHeight = 30;      // rows of the links and values pages
inline constexpr int32_t kPhotoMat = 7;            // light mat around a photo
inline constexpr color_t kPhotoMatColour = 0xFFF5F5F5;
inline constexpr int32_t kCaptionHeight = 32;
// The board spans this far on either side of its origin.
inline constexpr int32_t kBoardHalfWidth = 3840;
inline constexpr int32_t kBoardHalfHeight = 2160;
inline constexpr int32_t kTopBarHeight = 65;
// Board units per navigator pixel (the 180 x 70 mini-map).
inline constexpr float kNavigatorScaleX = 42.666668f;
inline constexpr float kNavigatorScaleY = 61.714287f;
inline constexpr int32_t kLinkCode = 10000;       // link code = 10000 + index

// Body font height and extra line spacing by text size code (modulo 10).
struct TextSize {
  int32_t fontHeight;
  int32_t lineSpacing;
};
inline constexpr TextSize kTextSizes[10] = {{16, 7}, {12, 5}, {14, 7}, {18, 7},  {20, 8},
                                            {24, 9}, {28, 10}, {34, 11}, {40, 12}, {50, 14}};

inline constexpr int32_t kBodyDirtyContent = 1;
inline constexpr int32_t kBodyDirtyRecord = 2;

// The card's laid-out body and its per-form pictures. The body layout
// itself belongs to the body editor; the card keeps the flags the autosave
// and the editors share and the picture of a photo or map card.
struct CaseBodyState {
  std::atomic<uint8_t> relayoutPending{0};  // 1: lay the body out again on the next update
  // What changed since the last save (g_caseStoreLock): kBodyDirtyContent
  // (the text or its items: a new version for the peers) and/or
  // kBodyDirtyRecord (other fields of the record only).
  std::atomic<int32_t> dirty{0};
  int32_t bodyLength = 0;
  ImagePtr cardImage;     // photo: picture in its mat; map: the picture
  ImagePtr captionImage;  // the black strip under the caption text
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int32_t linkAnchorX = 0;
  int32_t linkAnchorY = 0;
};

// The card-side copy of the case's links: entry i mirrors link i of the
// record's link arrays. Target records are not cached: a board unload
// frees them, so readers resolve each target through the grid.
struct CaseViewLinkList {
  int32_t count = 0;
  int64_t timeKeys[kLinkSlots] = {};
  NodeRef targets[kLinkSlots] = {};
};

// ±5 pixels around a map marker, relative to the card.
struct MapMarkerBox {
  int32_t x0, y0, x1, y1;
};

// Scroll state of one page (the links and values pages; the body page's
// lives in the record's editor state too).
struct PageScroll {
  int32_t visibleRows = 0;        // V
  int32_t thumbLength = 0;        // L
  int32_t pixelsPerRow = 0;       // S
  int32_t thumbPosition = 0;      // Y
  int32_t thumbAtDragStart = 0;   // Y0
  int32_t firstRowAtDragStart = 0;// F0
  int32_t dragDistance = 0;       // D
  int32_t firstRow = 0;           // F
};

// One wheel step (+-120) or thumb drag (delta -9999, dragged pixels) of a
// page of n rows in t pixels.
void ScrollPage(PageScroll& s, int32_t n, int32_t t, int32_t delta, int32_t pixels);

// The preview card's own hit rectangle (board cards use g_caseViewRects).
struct CaseViewRect {
  int32_t slot, x0, y0, x1, y1;
};

// Results of the card operations that report one.
enum CaseViewResult : int32_t { kCaseViewOk = 0, kCaseViewRefused = -1 };

// What showing image `slot` as the picture does to the record alone, shown
// card or not: a slot other than the picture's starts at zoom 100, as does
// an unset zoom. False, with nothing changed, when the slot holds no image.
bool ChoosePictureSlot(CaseRecord& record, int32_t slot);

class CCaseView {
 public:
  CCaseView(uint8_t previewFlag, int32_t x, int32_t y, const NodeRef& ref);
  ~CCaseView();
  CCaseView(const CCaseView&) = delete;
  CCaseView& operator=(const CCaseView&) = delete;

  // ---- Geometry (case_view.cpp) ----
  void ApplyTextSize();
  void LayoutFromRecord();
  int32_t Resize(int32_t dw, int32_t dh);
  void MeasureTitle();
  void UpdateAnchor(int32_t form);
  void MoveBy(int32_t dx, int32_t dy);
  void MoveByNote(int32_t dx, int32_t dy);
  void MoveByTitle(int32_t dx, int32_t dy);
  void MoveByPhoto(int32_t dx, int32_t dy);
  void MoveByForm(int32_t dx, int32_t dy);
  void CommitDragPosition(int32_t = 0, int32_t = 0);
  void UpdateNavigatorDot();
  int32_t HitTitleBar(int32_t px, int32_t py) const;

  // ---- Forms, pictures, pin (case_view_forms.cpp) ----
  int32_t ShowImage(int32_t slot, int32_t form);
  void MakeZoomedImage(int32_t percent, int32_t slot);
  int32_t ConvertToMap(int32_t slot);
  // Lay the card out as a title or a note; the record's form is the
  // caller's to set (SetForm), as a board zoomed out shows titles only.
  int32_t ApplyTitleForm();
  int32_t ApplyNoteForm();
  void SwitchToTitle();
  void SwitchToNote();
  void Zoom(int32_t delta, int32_t = -1, int32_t = -1);
  void Pin();
  void Unpin();
  // The record's form, written under g_caseStoreLock: the autosave writes
  // the record out on its own thread.
  void SetForm(int32_t form);
  // Writes the info text (NUL-terminated, cut to the buffer); the card
  // keeps it in infoText from each raise.
  void BuildInfoText(char* buffer, size_t size) const;

  // ---- Drawing (case_view_draw.cpp, case_view_pulse.cpp) ----
  void RebuildFrame();
  void RebuildHighlightBars();
  // With a cover, the card skips what the cards drawn after it overwrite.
  void Draw(const InputState& input, int32_t mode, const CardCover& cover = {});
  void DrawNote(const CardCover& cover);
  // The frame image without the part the page image covers.
  void PutFrameAroundPage(PIMAGE canvas, const CardCover& cover) const;
  void DrawTitle(const CardCover& cover);
  void DrawPhoto(const CardCover& cover);
  void DrawMap(const InputState& input, const CardCover& cover);
  // The box of the form Draw(input, mode) paints: the note's frame, the
  // title's box, the picture.
  CoverBox FormBox(int32_t mode) const;
  // The part of it Draw(input, mode) writes whole whatever lay under it;
  // empty for a card that fades in, so nothing is skipped under it.
  CoverBox OverwrittenBox(int32_t mode) const;
  void DrawWatchPulse(int32_t orderIndex);
  void DrawScrollThumb(int32_t top, int32_t page);
  void FillScrollTrack(int32_t left, int32_t top);

  // ---- Pages, links, scrolling (case_view_pages.cpp) ----
  int32_t RenderPage(uint8_t force);
  void RenderPropertiesPage();
  void RenderLinksPage();
  void RenderValuesPage();
  void RenderPageIfTop();
  void LoadLinks();
  void RemoveLink(int32_t code);
  void UpdatePageScroll(int32_t page);
  void OnWheel(int32_t delta, int32_t, int32_t pixels);
  void ScrollLinksPage(int32_t delta, int32_t, int32_t pixels);
  void ScrollValuesPage(int32_t delta, int32_t, int32_t pixels);
  // The loaded record of link i's target, resolved now; null when the
  // target is not a loaded stored case.
  CaseRecord* LinkTargetRecord(int32_t i) const;

  // ---- Board zoom (case_view_zoom.cpp) ----
  // Shows the card as a title while the board is zoomed out, remembering
  // its form; and back. Both change the view only: nothing is saved or sent.
  void ShowTitleForZoom();
  void RestoreSavedForm();

  // ---- Mouse (case_view_mouse.cpp) ----
  // The hover pass of one frame (a click is input.leftReleased).
  void OnHover(InputState& input, int32_t, int32_t px, int32_t py);
  void OnMouseNote(InputState& input, uint8_t click, int32_t px, int32_t py);
  // A drag step (kDragStep) or the release (kDragEnd); 1 when the card used it.
  int32_t OnDrag(InputState& input, int32_t px, int32_t py, int32_t dx, int32_t dy, DragEvent event);
  int32_t OnDragNote(InputState& input, int32_t px, int32_t py, int32_t dx, int32_t dy);
  // The left button came up over the top card; flag 0 lets it finish or
  // clear the selection.
  void OnRelease(InputState& input, uint8_t flag, int32_t px, int32_t py);
  void RefreshImageRect();
  // Ctrl + release: the picture or the body's link line under the point,
  // through the desktop opener.
  void OpenItemAt(int32_t px, int32_t py);

  // ---- Helpers shared by the card's files ----
  int32_t Slot() const { return ref.slot; }
  bool IsTopCard() const;
  // A zoomed-out board shows every card as a title; the record keeps its own form.
  int32_t Form() const { return savedForm >= 0 ? FORM_TITLE : record->form & 3; }
  // The card's colours: the skin's, or its colour scheme's.
  CardPalette Palette() const;
  // Width and height of the card in its current form.
  int32_t FormWidth() const;
  int32_t FormHeight() const;
  // The hit rectangle: the slot's g_caseViewRects entry, or the preview's own.
  CaseViewRect& HitRect();
  const CaseViewRect& HitRect() const;
  void SetHitRect(int32_t width, int32_t height);

  // ---- Fields (positions are screen pixels) ----
  uint8_t previewFlag = 0;
  int32_t previewMode = 0;
  CaseViewRect previewRect{};
  int32_t renderCountdown = 1;
  int32_t connector[9] = {};
  int32_t watched = -1;        // 1 when the active sentry watches this case
  int32_t inWindow = -1;
  float pulseRadius = 0;
  float pulseRed = 0, pulseGreen = 0, pulseBlue = 0;
  int32_t glowPhase = 0;       // status-glow phase
  int32_t fadeAlpha = 255;
  int32_t savedForm = -1;      // the record's form while the board is zoomed out, else -1
  char infoText[256] = {};         // creation time, body size, attribute and form
  uint16_t colourScheme = 0;       // the record's scheme; its row is the value modulo 10
  color_t schemeColours[3] = {};   // the scheme's row: title text, page text, third

  int32_t x = 0, y = 0;
  int32_t tabLeft[4] = {};
  int32_t tabRowLeft = 0, tabTop = 0;
  int32_t pageAreaLeft = 0, pageAreaTop = 0;
  int32_t titleAnchorX = 0, titleAnchorY = 0;
  int32_t bodyOriginX = 0, bodyOriginY = 0;
  int32_t contentOriginX = 0, contentOriginY = 0;
  int32_t toolLeft[4] = {}, toolTop[4] = {};
  int32_t navDotX = 0, navDotY = 0;
  int32_t tabStates[5] = {};
  int32_t toolStates[4] = {};
  int32_t valueButtonStates[2] = {};
  int32_t moveState = 0;
  int32_t resizeState = 0;
  int32_t buttonImages[20] = {};
  uint8_t buttonToggles[20] = {};  // [0] title form, [7] pinned, [10] marker add, [11] marker delete

  NodeRef ref{};
  int64_t timeKey = 0;
  CaseRecord* record = nullptr;  // borrowed from g_caseGrid

  int32_t undoCount = 0, undoCurrent = 0, undoFirst = 0, undoLast = 0;
  int32_t referencingLabelCount = 0;
  int32_t referencingLabels[100] = {};
  int32_t elementProblem = -1, elementCount = -1;
  int32_t elements[10] = {};

  ImagePtr highlightBar[2];
  uint8_t thumbDragFlag = 0;
  int32_t scrollBarHover = 0;
  int32_t scrollBarLeft = 0, scrollBarTop = 0;
  PageScroll pageScroll[5];
  int32_t bodyFirstLine = 0, bodyLastLine = 0, bodyRowsAbove = 0, bodySubRow = -1;
  // Whether the keys go to the cards (the focus is on one), as the last
  // drawing found it, and whether the body page as last rendered shows its
  // caret: a card that lost the keys is rendered again without it.
  bool keysHere = true;
  bool caretDrawn = false;
  int32_t selectedRow[3] = {-1, -1, -1};  // properties, links, values

  ImagePtr frameImage;
  ImagePtr pageImage;
  int32_t width = 0, height = 0, titleBarHeight = kCardTitleBar, pageWidth = 0, pageHeight = 0;
  int32_t titleWidth = 0, titleHeight = 0;
  int32_t editorWidth = 0, editorHeight = 0;
  int32_t bodyFontHeight = 0, cellWidth = 0, cellHeight = 0;
  int32_t bodyColumns = 0, bodyRows = 0;
  int32_t resizeHandleX = 0, resizeHandleY = 0;
  int32_t resizeStartX = 0, resizeStartY = 0;
  int32_t resizeCurrentX = 0, resizeCurrentY = 0;
  int32_t selectionDrag[9] = {};

  CaseBodyState body;
  BodyLayout bodyLayout;  // body_layout.cpp, body_editor.cpp
  CaseViewLinkList links;
  uint16_t markerBoxCount = 0;
  MapMarkerBox markerBoxes[kMapMarkers] = {};
  VisitedList visited;  // value_sync.cpp

 private:
  void PlaceDerived();  // tabs, page area, origins, tool buttons, scroll bar, handle
  void BuildPicture(const char* path, int32_t form);
};

// Board <-> screen, single precision and truncated toward zero.
int32_t BoardToScreen(int32_t board, int32_t origin);
int32_t ScreenToBoard(int32_t screen, int32_t origin);
