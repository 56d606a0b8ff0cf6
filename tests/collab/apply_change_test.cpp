// The received-change step (one a frame, in order, waiting while a board
// loads or the explorer is open), cases and boards made, deleted, renamed
// and moved by peers, pictures, the calls into other panels, and hostile
// events dropped with nothing changed.
#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "apply_fixture.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_move.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "platform/files.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"

namespace {

// A record and body as a peer sends them, under a key of its own.
std::vector<uint8_t> PeerCase(ObjectKey* key, const char* title, const char* body,
                              uint16_t serial = 4321) {
  MakeObjectKey(kKindCaseObject, key);
  key->serial = serial;
  std::vector<uint8_t> data(kChangeCaseDataSize);
  InitCaseRecord(reinterpret_cast<CaseRecord*>(data.data()), title, key);
  std::memcpy(data.data() + kCaseRecordSize, body, std::strlen(body));
  return data;
}

IncomingChange WithData(IncomingChange change, std::vector<uint8_t> data) {
  change.data = std::move(data);
  return change;
}

std::string BodyOnDisk(const CaseRecord& r) {
  std::string path;
  ObjectKeyToPath(r.ownKey.kind, &path, &r.ownKey, 1);
  CaseBody body{};
  EXPECT_TRUE(ReadCaseBodyFile(path, &body));
  return body.text;
}

// The queue is filled with two renames of the same case, and each call of the step is then tried
// under one blocking condition before the two are let through.
TEST_F(ApplyTest, OneChangePerFrameInOrderWaitingWhileABoardLoadsOrTheExplorerIsOpen) {
  Show(0, 0);
  const NodeRef a = Add("甲", 1, 0);
  for (const char* title : {"一", "二"}) {
    auto change = std::make_unique<IncomingChange>(Event(RENAME_CASE, a));
    std::strcpy(change->event.name, title);
    QueueIncomingChange(std::move(change));
  }

  // With the board load at 50 the head is kept: the count stays 2 and the title is still 甲.
  SetBoardLoadProgress(50);
  ApplyIncomingChange();
  EXPECT_EQ(IncomingChangeCount(), 2);
  EXPECT_STREQ(GetCaseRecord(a)->title, "甲");

  SetBoardLoadProgress(100);
  g_explorerState = 0;  // the relation explorer's overlay is open
  // While the overlay is open the step again applies nothing, even with the load finished.
  ApplyIncomingChange();
  EXPECT_EQ(IncomingChangeCount(), 2);

  // With -1 both blocks are gone, and each call applies exactly one change in queue order, so the
  // title goes from 甲 to 一 and then to 二.
  g_explorerState = -1;
  ApplyIncomingChange();
  EXPECT_EQ(IncomingChangeCount(), 1);
  EXPECT_STREQ(GetCaseRecord(a)->title, "一");
  ApplyIncomingChange();
  EXPECT_EQ(IncomingChangeCount(), 0);
  EXPECT_STREQ(GetCaseRecord(a)->title, "二");

  // A change that names no case here is taken out unapplied.
  auto stray = std::make_unique<IncomingChange>(Event(RENAME_CASE, a));
  // Flipping the lowest bit of the serial gives a key that no loaded case holds, while the place
  // still points at case a.
  stray->event.key.serial ^= 1;
  std::strcpy(stray->event.name, "三");
  QueueIncomingChange(std::move(stray));
  ApplyIncomingChange();
  // A count of 0 shows the stray was popped rather than left at the head, where it would hold back
  // every later change.
  EXPECT_EQ(IncomingChangeCount(), 0);
  EXPECT_STREQ(GetCaseRecord(a)->title, "二");
}

// A version of a case's content replaces the body and what the record
// carries with it; the fields that changes of their own bring (here the
// title and the status) stay as they are.
TEST_F(ApplyTest, CaseContentReplacesRecordAndBodyOnShownAndHiddenBoards) {
  // Frame 1 board 0 is shown, so the first case below has a card and the second, in frame 0, has
  // none; the loop runs the content change through both paths.
  Show(1, 0);
  for (const NodeRef& ref : {Add("甲", 1, 0), Add("乙", 0, 0)}) {
    SCOPED_TRACE(ref.frame);
    CaseRecord* record = GetCaseRecord(ref);
    const std::string title = record->title;
    std::vector<uint8_t> data(kChangeCaseDataSize);
    // The sent record starts as a copy of ours so that its ownKey matches; only the fields set
    // below differ.
    std::memcpy(data.data(), record, kCaseRecordSize);
    auto* sent = reinterpret_cast<CaseRecord*>(data.data());
    sent->page = 2;
    sent->textSizeCode = 3;
    std::strcpy(sent->title, "内容");
    sent->status = STATUS_WARNING;
    // The sent link word must not be kept: the receiver's record is expected to hold 0 afterwards.
    sent->bodyLinkWord = 0xDEADBEEF;
    const uint64_t ours = record->contentStamp;
    sent->contentStamp = ours + 1;  // a copy of a stamp: never read from such a peer
    std::strcpy(reinterpret_cast<char*>(data.data()) + kCaseRecordSize, "正文\n第二行\n");
    // Sent without the ordered mark, as a peer that fills only its code's listed fields would send
    // it.
    ASSERT_EQ(ApplyChange(WithData(PlainEvent(CASE_CONTENT, ref), data)), kApplyDone);
    // The page comes from the sent record, while the stamp, the title and the link word keep the
    // receiver's values.
    EXPECT_EQ(record->page, 2);
    EXPECT_EQ(record->contentStamp, ours);
    EXPECT_EQ(record->title, title);
    EXPECT_EQ(record->bodyLinkWord, 0u);
    // A shown card's layout keeps its trailing line feeds; the file holds
    // the body as it came, as the sender's does.
    EXPECT_EQ(std::string(GetCaseBody(ref)->text).rfind("正文\n第二行\n", 0), 0u);
    // The stored record takes the text size code but not the status.
    const CaseRecord stored = StoredRecord(ref.slot, ref.board, ref.frame);
    EXPECT_EQ(stored.textSizeCode, 3);
    EXPECT_NE(stored.status, STATUS_WARNING);
    EXPECT_EQ(BodyOnDisk(*record), "正文\n第二行\n");

    // Content that names another case is not this case's content.
    sent->ownKey.serial ^= 1;
    // Event keeps the ordered mark here: even a marked change is dropped when its record is keyed
    // to another case, and the loaded record keeps its own key.
    EXPECT_EQ(ApplyChange(WithData(Event(CASE_CONTENT, ref), data)), kApplyDropped);
    EXPECT_EQ(record->ownKey.serial, sent->ownKey.serial ^ 1);
  }
}

TEST_F(ApplyTest, NewCasesJoinTheirOwnBoardAndTheShownOneGetsACard) {
  Show(1, 1);
  Add("本来", 1, 1);
  Add("别处", 0, 1);
  ShownPanels panels;
  // Board 0's bar starts empty because both cases added so far are on board 1.
  ASSERT_EQ(g_boardManager->boardStatusCounts[0].total, 0);
  uint16_t serial = 100;
  // The first case goes to the shown board 1 of frame 1, and the second to board 0 of frame 0,
  // which holds no cases yet.
  for (const NodeRef& where : {NodeRef{0, 1, 1, 1}, NodeRef{0, 0, 0, 0}}) {
    ObjectKey key{};
    auto data = PeerCase(&key, "新来的", "一行\n", ++serial);
    IncomingChange change = Event(NEW_CASE, where);
    change.event.key = key;
    ASSERT_EQ(ApplyChange(WithData(change, data)), kApplyDone);
    const BoardRecord* board = GetBoardRecord(where.frame, where.board);
    // The new case is looked for in its board's last slot, caseCount minus one: slot 1 on the
    // shown board, which already held 本来, and slot 0 on the empty one.
    const NodeRef made{0, where.frame, where.board, static_cast<int32_t>(board->caseCount) - 1};
    ASSERT_NE(GetCaseRecord(made), nullptr);
    EXPECT_STREQ(GetCaseRecord(made)->title, "新来的");
    EXPECT_EQ(BodyOnDisk(*GetCaseRecord(made)), "一行\n");
  }
  // There are two cards, 本来's and the new one on the shown board; the case on the hidden board
  // gets none.
  EXPECT_EQ(g_caseViewCount, 2);
  ASSERT_NE(g_caseViews[1], nullptr);
  EXPECT_STREQ(g_caseViews[1]->record->title, "新来的");
  // Frame 0 board 1 still holds only 别处, so neither new case went there.
  EXPECT_EQ(GetBoardRecord(0, 1)->caseCount, 1u);
  // The manager's status bar of board 0 counts the new case (it keeps bars
  // for frame 0 only).
  EXPECT_EQ(g_boardManager->boardStatusCounts[0].total, 1);
  EXPECT_EQ(g_boardManager->boardStatusCounts[1].total, 1);
}

TEST_F(ApplyTest, DeleteCaseTakesTheKeyedCaseWithItsAssessment) {
  CreateAssessmentWindows();
  Show(0, 0);
  const NodeRef shown = Add("看得见", 0, 0);
  Add("留下", 0, 0);
  const NodeRef hidden = Add("看不见", 1, 0);  // same board index and slot, frame 1
  ShownPanels panels;
  ASSERT_EQ(g_boardManager->boardStatusCounts[0].total, 2);
  InputState input;
  // The assessment is opened for the shown case so that its deletion can be seen closing the
  // window.
  OpenCaseAssessmentFromCommand(input, shown);
  ASSERT_EQ(g_caseAssessment->open, 1);

  // The frame-1 case has the same board and slot index as the shown one; deleting it must leave
  // frame 0, its status bar and the open assessment as they were.
  ASSERT_EQ(ApplyChange(Event(DELETE_CASE, hidden)), kApplyDone);
  EXPECT_EQ(GetBoardRecord(1, 0)->caseCount, 0u);
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 2u);
  EXPECT_EQ(g_caseAssessment->open, 1);
  EXPECT_EQ(g_boardManager->boardStatusCounts[0].total, 2);

  ASSERT_EQ(ApplyChange(Event(DELETE_CASE, shown)), kApplyDone);
  // Deleting the shown case closes its assessment, removes its card and moves 留下 down to slot 0.
  EXPECT_EQ(g_caseAssessment->open, 0);
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 1u);
  EXPECT_EQ(g_caseViewCount, 1);
  EXPECT_STREQ(GetCaseRecord(NodeRef{0, 0, 0, 0})->title, "留下");
  EXPECT_EQ(g_boardManager->boardStatusCounts[0].total, 1);
  FreeAssessmentWindows();
}

TEST_F(ApplyTest, BoardsAreMadeRenamedAndDeletedInTheFrameTheEventNames) {
  // Made where the sender made it: appended to frame 1.
  IncomingChange made = Event(NEW_BOARD, NodeRef{0, 1, 2, 0});
  // A board key is used, since a case's key under NEW_BOARD is one of the hostile rows that are
  // dropped.
  MakeObjectKey(kKindBoard, &made.event.key);
  std::strcpy(made.event.name, "新白板");
  ASSERT_EQ(ApplyChange(made), kApplyDone);
  EXPECT_EQ(g_frameTable[1].header.boardCount, 3u);
  ASSERT_NE(GetBoardRecord(1, 2), nullptr);
  EXPECT_STREQ(GetBoardRecord(1, 2)->name, "新白板");
  // Frame 0 is not given a third board, because the frame in the event's place decides which table
  // grows.
  EXPECT_EQ(GetBoardRecord(0, 2), nullptr);
  // Never over a live board, nor past the frame's count.
  made.event.where.board = 1;
  EXPECT_EQ(ApplyChange(made), kApplyDropped);
  made.event.where.board = 5;
  EXPECT_EQ(ApplyChange(made), kApplyDropped);
  // Frame 1's board at index 1 keeps its name after both drops.
  EXPECT_STREQ(GetBoardRecord(1, 1)->name, "板1");

  IncomingChange renamed = Event(RENAME_BOARD, NodeRef{0, 1, 0, 0});
  std::strcpy(renamed.event.name, "改了");
  ASSERT_EQ(ApplyChange(renamed), kApplyDone);
  EXPECT_STREQ(GetBoardRecord(1, 0)->name, "改了");
  // The rename in frame 1 leaves the board at the same index in frame 0 alone.
  EXPECT_STREQ(GetBoardRecord(0, 0)->name, "板0");

  // The only board of the first frame stays while it is shown.
  g_frameTable[0].header.boardCount = 1;
  IncomingChange only = Event(DELETE_BOARD, NodeRef{0, 0, 0, 0});
  ASSERT_EQ(ApplyChange(only), kApplyDone);
  // Its key is still a live board's and frame 0 still shows board 0.
  EXPECT_EQ(g_frameTable[0].header.boardKeys[0].kind, kKindBoard);
  EXPECT_EQ(g_boardOfFrame[0], 0);
  // The count is restored so the steps below see two boards again.
  g_frameTable[0].header.boardCount = 2;

  // Frame 1 is not shown; the board it would show next moves on.
  Show(0, 1);
  // Frame 1 is set to show board 1 next, which is the board about to be deleted.
  g_boardOfFrame[1] = 1;
  IncomingChange deleted = Event(DELETE_BOARD, NodeRef{0, 1, 1, 0});
  // The value must agree with the board index in the place, and the hostile table drops a pair
  // that disagrees.
  deleted.event.value = 1;
  ASSERT_EQ(ApplyChange(deleted), kApplyDone);
  // The deleted board's key takes the deleted kind, while frame 0's board at the same index stays
  // live.
  EXPECT_EQ(g_frameTable[1].header.boardKeys[1].kind, kKindDeletedBoard);
  EXPECT_EQ(g_frameTable[0].header.boardKeys[1].kind, kKindBoard);
  // Frame 1 moves on to board 0, and frame 0's choice of board 1 is untouched.
  EXPECT_EQ(g_boardOfFrame[1], 0);
  EXPECT_EQ(g_boardOfFrame[0], 1);
  // The deleted slot takes the next board made there.
  made.event.where.board = 1;
  // This is the same NEW_BOARD event that was dropped over the live board earlier; it is taken now
  // that the slot is deleted.
  EXPECT_EQ(ApplyChange(made), kApplyDone);
  EXPECT_EQ(g_frameTable[1].header.boardKeys[1].kind, kKindBoard);
}

TEST_F(ApplyTest, PicturesAreWrittenUnderTheirKeyNeverOverAnother) {
  IncomingChange change = Event(SEND_IMAGE);
  MakeObjectKey(kKindCaseImage, &change.event.key);
  change.event.key.serial = 77;
  // The five bytes include a zero, so the comparisons below build strings with explicit lengths.
  change.data = {'J', 'P', 'G', 0, 1};
  ASSERT_EQ(ApplyChange(change), kApplyDone);
  std::string path;
  // The same key maps to the path the apply step writes to.
  ObjectKeyToPath(kKindCaseImage, &path, &change.event.key, 0);
  std::string bytes;
  FinishStoreWrites();  // the picture as the disk holds it
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, std::string("JPG\0\1", 5));
  // The picture's key is also entered in the timeline.
  EXPECT_GE(FindTimelineEntry(&change.event.key), 0);

  change.data = {'X'};
  // A second picture under a key already written is dropped, and the file keeps the first bytes.
  EXPECT_EQ(ApplyChange(change), kApplyDropped);
  FinishStoreWrites();
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, std::string("JPG\0\1", 5));
}

TEST_F(ApplyTest, APictureIsTakenWhileTheDiskIsStillBusy) {
  IncomingChange change = Event(SEND_IMAGE);
  MakeObjectKey(kKindCaseImage, &change.event.key);
  change.event.key.serial = 78;
  change.data = {'J', 'P', 'G', 2};
  std::string path;
  ObjectKeyToPath(kKindCaseImage, &path, &change.event.key, 0);
  // The writer busy with earlier saves: the peer's picture is taken, and
  // what reads it finds it, without the frame waiting for the disk.
  HoldStoreWriter(true);
  const ApplyResult applied = ApplyChange(change);
  std::string bytes;
  // ReadStoreFile finds the picture through the held writer, while PathExists still reports no
  // file on disk.
  const bool readable = ReadStoreFile(path, &bytes);
  const bool onDisk = PathExists(path);
  // Every result is captured first and the writer released before any check, so the hold never
  // reaches past this block.
  HoldStoreWriter(false);
  EXPECT_EQ(applied, kApplyDone);
  EXPECT_TRUE(readable);
  EXPECT_EQ(bytes, std::string("JPG\2", 4));
  EXPECT_FALSE(onDisk);
  EXPECT_GE(FindTimelineEntry(&change.event.key), 0);
  FinishStoreWrites();
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, std::string("JPG\2", 4));
}

TEST_F(ApplyTest, MovesZoomsAndLinksReachTheirOperations) {
  RecordCalls();
  const NodeRef a = Add("搬走", 1, 0);
  Add("留下", 1, 0);
  CaseMoveRecord move{};
  move.key = GetCaseRecord(a)->ownKey;
  // The time key is derived from the case key and widened to 64 bits for the record.
  move.timeKey = static_cast<uint64_t>(ObjectTimeKey(move.key));
  move.source = a;
  move.target = NodeRef{0, 1, 1, 0};
  IncomingChange moved = Event(MOVE_CASE);
  // The move travels as raw record bytes in the event's move field rather than in its place
  // fields.
  std::memcpy(moved.event.move, &move, sizeof move);
  moved.event.x = 30;
  ASSERT_EQ(ApplyChange(moved), kApplyDone);
  // Board 0 keeps only 留下, and the moved case sits in slot 0 of board 1 in the same frame, with
  // its title.
  EXPECT_EQ(GetBoardRecord(1, 0)->caseCount, 1u);
  ASSERT_NE(GetCaseRecord(NodeRef{0, 1, 1, 0}), nullptr);
  EXPECT_STREQ(GetCaseRecord(NodeRef{0, 1, 1, 0})->title, "搬走");

  IncomingChange zoom = Event(ZOOM_BOARD);
  // A negative kind in the place is what this zoom reads, and the checks below expect a step out.
  zoom.event.where.kind = -1;
  IncomingChange link = Event(ADD_LINK);
  link.event.link[0] = 6;
  ASSERT_EQ(ApplyChange(zoom), kApplyDone);
  EXPECT_EQ(g_zoomAnimation.animating, 1);  // a step out, from 1 to 2
  EXPECT_EQ(g_zoomAnimation.to, 2.0f);
  // Cleared so that the animation started here does not reach later steps.
  g_zoomAnimation = ZoomAnimation{};
  // A link record naming no case it holds is taken and changes nothing.
  const auto before = SnapshotAll();
  ASSERT_EQ(ApplyChange(link), kApplyDone);
  EXPECT_EQ(SnapshotAll(), before);
}

TEST_F(ApplyTest, HostileEventsAreDroppedWithNothingChanged) {
  Show(0, 0);
  const NodeRef a = Add("甲", 0, 0);
  const NodeRef b = Add("乙", 1, 0);
  // b is given one named value and is stored, so value indices 1, 30 and -1 each fall outside it.
  GetCaseRecord(b)->valueCount = 1;
  Store(b.slot, b.board, b.frame);
  ObjectKey peerKey{};
  // A well-formed peer case with an empty body is the base that the bad-record rows alter.
  const auto sound = PeerCase(&peerKey, "新来的", "");

  std::vector<std::pair<const char*, IncomingChange>> table;
  // Each row pairs a label for SCOPED_TRACE with a change, and all of them are applied later
  // against one snapshot.
  auto add = [&table](const char* name, IncomingChange change) { table.emplace_back(name, std::move(change)); };
  {
    IncomingChange c = Event(TO_TITLE, a);
    c.event.key.serial ^= 1;
    add("a key no case holds", c);
    // CASE_STATUS is a code whose listed fields may leave the key out, yet a key that names no
    // case still drops it.
    c.event.code = CASE_STATUS;
    add("a key no case holds, on a code that may leave it out", c);
    c.event.key = ObjectKey{};
    // With no key the place alone must name a case, and board 0 of frame 0 holds only a, in slot
    // 0.
    c.event.where.slot = 1;
    add("no key, and a slot past the board's cases", c);
  }
  for (const NodeRef& where : {NodeRef{0, 99, 99, 5}, NodeRef{0, -1, 0, 0}, NodeRef{0, 0, 0, 200},
                               NodeRef{1, 0, 0, 0}}) {
    IncomingChange c = Event(TO_TITLE, a);
    c.event.where = where;
    add("a place outside the tables", c);
  }
  {
    IncomingChange c = Event(LINK_FLAGS, b);
    // b has no links, so even link index 0 is out of range.
    c.event.value = 0;
    add("a link the case does not have", c);
  }
  for (int32_t v : {1, 30, -1}) {
    IncomingChange c = Event(EDIT_VALUE, b);
    c.event.value = v;
    add("a value the case does not have", c);
  }
  {
    IncomingChange c = Event(RENAME_CASE, a);
    // The name is filled to its last byte with no terminating zero.
    std::memset(c.event.name, 'A', sizeof c.event.name);
    add("a title that does not end", c);
  }
  {
    IncomingChange c = Event(TO_PHOTO, a);
    // kContentSlots is one past the last picture slot a record has.
    c.event.value = kContentSlots;
    add("a picture slot past the record", c);
  }
  {
    IncomingChange c = Event(ADD_MARKER, a);
    // 70000 is more than 65535, the largest value 16 bits hold.
    c.event.x = 70000;
    add("a marker past 16 bits", c);
  }
  {
    IncomingChange c = Event(NEW_CASE, NodeRef{0, 0, 0, 0});
    c.event.key = peerKey;
    add("case data of the wrong size", WithData(c, std::vector<uint8_t>(100)));
    auto bad = sound;
    reinterpret_cast<CaseRecord*>(bad.data())->linkCount = 500;
    add("a record with 500 links", WithData(c, bad));
    // Only frames 0 and 1 exist in this workspace.
    c.event.where = NodeRef{0, 7, 0, 0};
    add("a case for a frame that does not exist", WithData(c, sound));
  }
  {
    std::vector<uint8_t> data(kChangeCaseDataSize);
    std::memcpy(data.data(), GetCaseRecord(a), kCaseRecordSize);
    reinterpret_cast<CaseRecord*>(data.data())->pictureSlot = 200;
    add("content with a picture slot past the record", WithData(Event(CASE_CONTENT, a), data));
  }
  {
    IncomingChange c = Event(NEW_BOARD, NodeRef{0, 0, 2, 0});
    MakeObjectKey(kKindCaseObject, &c.event.key);
    add("a board under a case's key", c);
    c.event.key.kind = kKindBoard;
    c.event.where.frame = 7;
    add("a board in a frame that does not exist", c);
    c.event.where.frame = 0;
    c.event.where.board = -1;
    add("a board before the first slot", c);
    c.event.where.board = 2;
    // The board slot is valid again, so only the month can cause the drop.
    c.event.key.month = 13;
    add("a board key of month 13", c);
  }
  {
    IncomingChange c = Event(DELETE_BOARD, NodeRef{0, 0, 1, 0});
    c.event.value = 0;
    add("a board slot that disagrees with its place", c);
  }
  {
    IncomingChange c = Event(SEND_IMAGE);
    MakeObjectKey(kKindCaseImage, &c.event.key);
    c.data = {1, 2, 3};
    c.event.key.year = 5000;
    add("a picture of the year 5000", c);
    // The year is restored so that the row below fails on the key's kind alone.
    c.event.key.year = 2024;
    c.event.key.kind = kKindCaseObject;
    add("a picture under a case's key", c);
    c.event.key.kind = kKindCaseImage;
    c.data.clear();
    add("an empty picture", c);
  }
  // 0x2312 lies inside the numeric span of codes but is not applicable, 0x2400 lies beyond it, and
  // 0 is below it.
  for (uint32_t code : {uint32_t{0x2312}, uint32_t{0x2400}, uint32_t{0}}) add("a code outside the set", Event(code, a));
  {
    IncomingChange c = Event(DELETE_PROBLEM);
    c.event.where.board = 50;
    add("a problem past the list", c);
    c.event.code = RENAME_SENTRY;
    c.event.where.board = -1;
    add("a sentry before the list", c);
    c.event.code = ELEMENT_TEXT;
    c.event.where.board = 0;
    // kProblemElements is one past the last element of a problem.
    c.event.where.slot = kProblemElements;
    add("an element past the problem", c);
  }
  {
    IncomingChange c = Event(NEW_SENTRY);
    std::strcpy(c.event.name, "哨");
    // 2023 is not a leap year, so February has no 29th.
    c.event.key.year = 2023, c.event.key.month = 2, c.event.key.day = 29;
    add("a sentry on 2023-02-29", c);
    c.event.key.month = 13, c.event.key.day = 1;
    add("a sentry in month 13", c);
  }

  // Taken before any row is applied; every row has to leave this exactly as it is.
  const auto before = SnapshotAll();
  const uint32_t problems = g_problemTable.root.count, sentries = g_sentryTable.root.count;
  const std::string problemName = GetProblemRecord(0)->name;
  // Element 9's name is kept so that a stray element write would show in the checks below.
  const std::string elementName = GetProblemRecord(0)->elements[9].name;
  for (auto& [name, change] : table) {
    SCOPED_TRACE(name);
    // Each row must be dropped on its own, and the trace names the row that is not.
    EXPECT_EQ(ApplyChange(change), kApplyDropped);
  }
  EXPECT_EQ(SnapshotAll(), before);
  // None of the NEW_BOARD rows made a third board in frame 0.
  EXPECT_EQ(GetBoardRecord(0, 2), nullptr);
  // The DELETE_BOARD row with a disagreeing value left frame 0's board 1 live.
  EXPECT_EQ(g_frameTable[0].header.boardKeys[1].kind, kKindBoard);
  EXPECT_EQ(g_problemTable.root.count, problems);
  EXPECT_EQ(g_sentryTable.root.count, sentries);
  EXPECT_EQ(GetProblemRecord(0)->name, problemName);
  EXPECT_EQ(GetProblemRecord(0)->elements[9].name, elementName);
}

}  // namespace
