// Forms, pictures and zoom: photo and map sizes, the zoomed copies on disk,
// zoom bounds, which switches are sent and saved, and image targets that
// must not leave the workspace.
#include "board/body/body_layout.h"
#include "board/cards/draw_order.h"
#include "board_fixture.h"
#include "platform/coding.h"
#include "platform/opener.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"

namespace {

bool SameKey(const ObjectKey& a, const ObjectKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A byte that only reaches the file when the record is saved again.
constexpr uint16_t kUnsavedMark = 7;

}  // namespace

class FormsTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    MakeWorkspace();
    slot_ = AddCase("照片");
    SetImageSlot(Record(slot_), 3, MakeImage("1\\img\\a.png", 300, 200, 0xFF2060A0));
    SetImageSlot(Record(slot_), 4, MakeImage("1\\img\\b.png", 120, 80, 0xFFA02020));
  }
  NodeRef Ref() const { return NodeRef{0, 0, 0, slot_}; }
  int slot_ = 0;
};

TEST_F(FormsTest, PhotoAndMapCardsTakeThePictureSize) {
  CCaseView* view = Card(slot_);
  ASSERT_EQ(view->ShowImage(3, FORM_PHOTO), kCaseViewOk);
  EXPECT_EQ(view->body.imageWidth, 314);
  EXPECT_EQ(view->body.imageHeight, 214);
  EXPECT_EQ(view->body.captionImage->width(), 300);
  EXPECT_EQ(view->body.captionImage->height(), 32);
  EXPECT_EQ(view->body.cardImage->row(0)[0], kPhotoMatColour);
  EXPECT_EQ(view->body.cardImage->row(7)[7] & 0xFFFFFF, 0x2060A0u);
  EXPECT_EQ(+Record(slot_)->form, FORM_PHOTO);
  EXPECT_EQ(g_caseViewRects[slot_].x1, view->x + 314);
  EXPECT_EQ(view->body.linkAnchorX, view->x + 157);
  // The zoomed copy sits beside its source and is a JPEG the loader reads.
  FinishStoreWrites();  // the copy as the disk holds it
  IMAGE copy;
  EXPECT_EQ(getimage(&copy, (g_workspaceRoot + "1\\img\\a.png_100.jpg").c_str()), kImageOk);
  EXPECT_EQ(copy.width(), 300);

  ASSERT_EQ(view->ShowImage(3, FORM_MAP), kCaseViewOk);
  EXPECT_EQ(view->body.imageWidth, 300);
  EXPECT_EQ(view->body.captionImage->width(), 300);
}

TEST_F(FormsTest, APictureStillQueuedForTheDiskShowsOnItsCard) {
  // As a peer's picture arrives: handed to the store's writer, which is
  // busy (held), so that the file is not on the disk yet.
  IMAGE picture(60, 40);
  setfillcolor(0xFF30A050, &picture);
  bar(0, 0, 60, 40, &picture);
  const std::vector<uint8_t> png = EncodeImage(picture, ImageFileFormat::kPng);
  const std::string target = "1\\img\\queued.png";
  HoldStoreWriter(true);
  const CreateResult queued = CreateFileWith(g_workspaceRoot + target, png.data(), png.size(), true);
  SetImageSlot(Record(slot_), 5, target);
  CCaseView* view = Card(slot_);
  const int32_t shown = view->ShowImage(5, FORM_PHOTO);
  const bool onDisk = PathExists(g_workspaceRoot + target);
  HoldStoreWriter(false);
  EXPECT_EQ(queued, CreateResult::kCreated);
  EXPECT_FALSE(onDisk);
  ASSERT_EQ(shown, kCaseViewOk);
  EXPECT_EQ(view->body.imageWidth, 74);
  EXPECT_EQ(view->body.imageHeight, 54);
  // The picture's own colour, give or take the zoomed copy's JPEG rounding.
  const color_t pixel = view->body.cardImage->row(27)[37];
  for (int shift : {0, 8, 16})
    EXPECT_NEAR((pixel >> shift) & 0xFF, (0x30A050u >> shift) & 0xFF, 2) << shift;
  // The zoomed copy made from it lands behind it.
  FinishStoreWrites();
  EXPECT_TRUE(PathExists(g_workspaceRoot + target + "_100.jpg"));
}

// A picture a peer just sent, still queued for the disk, opened with Ctrl
// from a photo card or by the open command on a note's picture line: the
// desktop's viewer gets it once its write has landed, and nothing waits for
// the disk meanwhile (a wait with the writer held would end the program).
TEST_F(FormsTest, APictureStillQueuedForTheDiskOpensInTheViewerOnceItLands) {
  IMAGE picture(60, 40);
  const std::vector<uint8_t> png = EncodeImage(picture, ImageFileFormat::kPng);
  const auto fromPhoto = [](CCaseView& view) {
    ASSERT_EQ(view.ShowImage(5, FORM_PHOTO), kCaseViewOk);
    const CaseViewRect& hit = view.HitRect();
    view.OpenItemAt((hit.x0 + hit.x1) / 2, (hit.y0 + hit.y1) / 2);
  };
  struct Row {
    const char* target;
    bool queued;
    void (*open)(CCaseView& view);
  } rows[] = {
      {"1\\img\\a.png", false, fromPhoto},  // on the disk: opened at once
      {"1\\img\\sent.png", true, fromPhoto},
      {"1\\img\\line.png", true,
       [](CCaseView& view) {
         std::snprintf(GetCaseBody(view.ref)->text, kCaseBodySize, "**img:05\n");
         view.SwitchToNote();
         LayoutCaseBody(view, 0);
         EXPECT_EQ(OpenLinkAt(view, view.bodyOriginX + 10, view.bodyOriginY + 10), 0);
       }},
  };
  opener_memory::TakeOpened();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.target);
    const std::vector<std::string> opened{g_workspaceRoot + r.target};
    FinishStoreWrites();
    HoldStoreWriter(true);
    if (r.queued) {
      ASSERT_EQ(CreateFileWith(g_workspaceRoot + r.target, png.data(), png.size(), true),
                CreateResult::kCreated);
    }
    SetImageSlot(Record(slot_), 5, r.target);
    r.open(*Card(slot_));
    const std::vector<std::string> whileHeld = opener_memory::TakeOpened();
    HoldStoreWriter(false);
    FinishStoreWrites();
    EXPECT_EQ(whileHeld, r.queued ? std::vector<std::string>{} : opened);
    EXPECT_EQ(opener_memory::TakeOpened(), r.queued ? opened : std::vector<std::string>{});
  }
}

TEST_F(FormsTest, AnotherSlotResetsTheZoomAndTheSameSlotKeepsIt) {
  CaseRecord* r = Record(slot_);
  r->pictureSlot = 3;
  r->pictureZoom = 50;
  CCaseView* view = Card(slot_);
  view->ShowImage(3, FORM_PHOTO);
  EXPECT_EQ(+r->pictureZoom, 50);
  EXPECT_EQ(view->body.imageWidth, 150 + 14);
  view->ShowImage(4, -1);
  EXPECT_EQ(+r->pictureZoom, 100);
  EXPECT_EQ(+r->pictureSlot, 4);
  r->pictureZoom = 0;
  view->ShowImage(4, -1);
  EXPECT_EQ(+r->pictureZoom, 100);
}

TEST_F(FormsTest, ZoomStepsStopAtTheirBoundsWithoutSaveOrEvent) {
  g_peerCount = 2;
  CaseRecord* r = Record(slot_);
  r->pictureSlot = 3;
  r->pictureZoom = 10;
  r->form = FORM_PHOTO;
  Store(slot_);
  CCaseView* view = Card(slot_);
  r->colourScheme = kUnsavedMark;
  view->Zoom(-120);
  EXPECT_EQ(+r->pictureZoom, 10);
  EXPECT_EQ(OutgoingChangeCount(), 0);
  EXPECT_EQ(+StoredRecord(slot_).colourScheme, 0);

  r->pictureZoom = 245;
  view->Zoom(120);
  EXPECT_EQ(+r->pictureZoom, 250);
  EXPECT_EQ(+StoredRecord(slot_).pictureZoom, 250);
  ASSERT_EQ(OutgoingChangeCount(), 1);
  const ChangeEvent& e = g_outgoingChanges.Head()->event;
  EXPECT_EQ(e.code, ZOOM_IMAGE);
  EXPECT_EQ(e.value, 120);
  EXPECT_TRUE(SameKey(e.key, r->ownKey));
  // With the zoom it led to, on which picture, and the zoom's stamp, which the file holds.
  EXPECT_EQ(coding::GetI32(e.move + kChangeImageZoomAt), 250);
  EXPECT_EQ(coding::GetI32(e.move + kChangeImageSlotAt), 3);
  EXPECT_NE(ChangeEventFieldStamp(e), 0u);
  EXPECT_EQ(StoredRecord(slot_).fieldStamps[kStampedZoom], ChangeEventFieldStamp(e));
  view->Zoom(120);
  EXPECT_EQ(+r->pictureZoom, 250);
  EXPECT_EQ(OutgoingChangeCount(), 1);
}

TEST_F(FormsTest, OnlyARealFormChangeIsSentAndSaved) {
  g_peerCount = 2;
  CaseRecord* r = Record(slot_);
  r->form = FORM_TITLE;
  Store(slot_);
  CCaseView* view = Card(slot_);
  r->colourScheme = kUnsavedMark;
  EXPECT_EQ(view->ConvertToMap(3), kCaseViewOk);
  EXPECT_EQ(+r->form, FORM_TITLE);
  EXPECT_EQ(OutgoingChangeCount(), 0);
  EXPECT_EQ(+StoredRecord(slot_).colourScheme, 0);

  view->SwitchToNote();
  ASSERT_EQ(OutgoingChangeCount(), 1);
  EXPECT_EQ(g_outgoingChanges.Head()->event.code, TO_NOTE);
  // The change carries the form's stamp, which the file holds too.
  const uint64_t toNote = ChangeEventFieldStamp(g_outgoingChanges.Head()->event);
  EXPECT_NE(toNote, 0u);
  EXPECT_EQ(StoredRecord(slot_).fieldStamps[kStampedForm], toNote);
  PopChangeEvent();
  EXPECT_EQ(view->ConvertToMap(3), kCaseViewOk);
  EXPECT_EQ(+r->form, FORM_MAP);
  EXPECT_EQ(+StoredRecord(slot_).form, FORM_MAP);
  ASSERT_EQ(OutgoingChangeCount(), 1);
  const ChangeEvent& e = g_outgoingChanges.Head()->event;
  EXPECT_EQ(e.code, TO_MAP);
  EXPECT_EQ(e.value, 3);
  EXPECT_GT(ChangeEventFieldStamp(e), toNote);
  EXPECT_EQ(StoredRecord(slot_).fieldStamps[kStampedForm], ChangeEventFieldStamp(e));
  // The new picture's zoom is a change of the zoom too, stamped alike.
  EXPECT_EQ(coding::GetI32(e.move + kChangeImageZoomAt), 100);
  EXPECT_EQ(StoredRecord(slot_).fieldStamps[kStampedZoom], ChangeEventFieldStamp(e));
  EXPECT_EQ(e.where.slot, slot_);
  EXPECT_TRUE(SameKey(e.key, r->ownKey));
}

TEST_F(FormsTest, NothingIsQueuedWithoutPeers) {
  CCaseView* view = Card(slot_);
  view->SwitchToTitle();
  view->SwitchToNote();
  view->ConvertToMap(3);
  view->Zoom(120);
  EXPECT_EQ(OutgoingChangeCount(), 0);
  EXPECT_EQ(+StoredRecord(slot_).form, FORM_MAP);
}

TEST_F(FormsTest, TitleAndBackKeepsSizeAndPage) {
  CaseRecord* r = Record(slot_);
  r->pictureWidth = 300;
  r->pictureHeight = 260;
  r->page = kPageValues;
  CCaseView* view = Card(slot_);
  view->SwitchToTitle();
  EXPECT_EQ(g_caseViewRects[slot_].x1, view->x + view->titleWidth);
  view->SwitchToNote();
  EXPECT_EQ(view->width, 300);
  EXPECT_EQ(view->height, 260);
  EXPECT_EQ(+r->page, kPageValues);
  EXPECT_EQ(+r->form, FORM_NOTE);
  EXPECT_EQ(g_caseViewRects[slot_].x1, view->x + 300);
}

TEST_F(FormsTest, SlotsThatHoldNoImageAreRefused) {
  CaseRecord* r = Record(slot_);
  r->contents[5].type = kContentFile;
  std::snprintf(r->contents[5].target, sizeof r->contents[5].target, "1\\img\\a.png");
  CCaseView* view = Card(slot_);
  for (int slot : {5, 6, 100, 255, -1}) {
    EXPECT_EQ(view->ShowImage(slot, FORM_PHOTO), kCaseViewRefused) << slot;
    EXPECT_EQ(+r->form, FORM_NOTE);
  }
  // A photo card whose slot byte names no image shows a placeholder.
  r->form = FORM_PHOTO;
  r->pictureSlot = 200;
  CCaseView* photo = Card(slot_);
  EXPECT_GT(photo->body.imageWidth, 0);
  EXPECT_EQ(+r->pictureSlot, 200);
}

TEST_F(FormsTest, TargetsThatLeaveTheWorkspaceAreMissingImages) {
  // A picture outside the workspace that a hostile target would reach.
  MakeImage("..\\outside.png", 40, 40, 0xFF00FF00);
  const char* targets[] = {"..\\outside.png", "1\\..\\..\\outside.png", "/etc/outside.png",
                           "\\outside.png", "C:\\outside.png", ""};
  CaseRecord* r = Record(slot_);
  for (const char* t : targets) {
    SetImageSlot(r, 7, t);
    CCaseView* view = Card(slot_);
    ASSERT_EQ(view->ShowImage(7, FORM_MAP), kCaseViewOk) << t;
    EXPECT_NE(view->body.imageWidth, 40) << t;  // the placeholder, not the file
    r->form = FORM_NOTE;
  }
  EXPECT_FALSE(PathExists(g_workspaceRoot + "..\\outside.png_100.jpg"));
  // A GBK name whose trail byte is a backslash is one component, not "..".
  SetImageSlot(r, 8, MakeImage("1\\img\\\xD5\x5C.png", 30, 30, 0xFF123456));
  CCaseView* view = Card(slot_);
  ASSERT_EQ(view->ShowImage(8, FORM_MAP), kCaseViewOk);
  EXPECT_EQ(view->body.imageWidth, 30);
}

TEST_F(FormsTest, ATinyPictureAtTenPercentKeepsOnePixel) {
  CaseRecord* r = Record(slot_);
  SetImageSlot(r, 9, MakeImage("1\\img\\dot.png", 5, 3, 0xFF000000));
  r->pictureSlot = 9;
  r->pictureZoom = 10;
  r->form = FORM_MAP;
  CCaseView* view = Card(slot_);
  EXPECT_EQ(view->body.imageWidth, 1);
  EXPECT_EQ(view->body.imageHeight, 1);
}

TEST_F(FormsTest, PinMarksTheCardDirtyAndARaiseDescribesTheCase) {
  CCaseView* view = Card(slot_);
  view->Pin();
  EXPECT_EQ(+Record(slot_)->pinned, 1);
  EXPECT_EQ(view->buttonToggles[7], 1);
  EXPECT_EQ(view->body.dirty, kBodyDirtyRecord);
  view->body.dirty = 0;
  view->Unpin();
  EXPECT_EQ(+Record(slot_)->pinned, 0);
  EXPECT_EQ(view->body.dirty, kBodyDirtyRecord);

  std::strcpy(GetCaseBody(Ref())->text, "正文abc");
  const ObjectKey& k = Record(slot_)->ownKey;
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "创建于: %d-%d-%d %d:%02d\n字节数: 7\n属性: 实体, 物体\n表现形式: case\n", k.year,
                k.month, k.day, k.hour, k.minute);
  EXPECT_STREQ(view->infoText, "");
  FocusCaseView(slot_);
  EXPECT_STREQ(view->infoText, expected);
}
