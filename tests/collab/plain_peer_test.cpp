// A peer written only from the wire layout: it fills the fields each code
// lists and nothing more, so every other byte of its events may hold
// anything (here zeros, or random bytes from a fixed seed), and it never
// carries this program's ordered mark. Every code it sends must apply as
// its listed fields say, with nothing read from the bytes it leaves; the
// case changes are checked in the record files.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "apply_fixture.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/case_links.h"
#include "board/cases/case_move.h"
#include "board/cases/link_drag.h"
#include "board/cases/value_order.h"
#include "platform/coding.h"
#include "platform/files.h"
#include "storage/timeline.h"
#include "storage/store_writer.h"

namespace {

// The fields a plain peer sets, and where they lie.
struct Listed {
  // Holds the listed field values; AsSent carries over only the byte ranges recorded in spans, so
  // anything written to e outside them never reaches the sent event.
  ChangeEvent e{};
  // One entry per Bytes call, in call order; AsSent replays each range over the zero or random
  // background, so overlapping spans simply copy the same bytes from e again.
  std::vector<std::pair<size_t, size_t>> spans;  // offset, size

  // The code is not recorded as a span; AsSent writes it on its own after all spans are copied.
  explicit Listed(uint32_t code) { e.code = code; }
  // Raw byte address at an offset from the event's start; nothing checks the bounds, so each
  // caller must keep at + n within sizeof(ChangeEvent).
  uint8_t* At(size_t at) { return reinterpret_cast<uint8_t*>(&e) + at; }
  // Copying and recording together is what makes a range listed; bytes written any other way are
  // dropped by AsSent.
  void Bytes(size_t at, const void* p, size_t n) {
    std::memcpy(At(at), p, n);
    spans.emplace_back(at, n);
  }
  // Four bytes in the machine's own byte order.
  void I32(size_t at, int32_t v) { Bytes(at, &v, sizeof v); }
  // GBK text with its terminator: what follows it in the field is not set.
  void Text(size_t at, const std::string& s) { Bytes(at, s.c_str(), s.size() + 1); }
  // The node reference takes sizeof(NodeRef) bytes from offset 204.
  void Where(const NodeRef& r) { Bytes(204, &r, sizeof r); }
  // The whole ObjectKey is copied from offset 220, sizeof(ObjectKey) bytes.
  void Key(const ObjectKey& k) { Bytes(220, &k, sizeof k); }
  // A four-byte int at offset 236; rows use it as a status, an index or a slot, depending on the
  // code.
  void Value(int32_t v) { I32(236, v); }
};

// The event as the peer sends it: the listed fields, the code, and zeros or
// random bytes everywhere else.
ChangeEvent AsSent(const Listed& listed, std::mt19937* random) {
  // Zero-initialized, so when no generator is given every unlisted byte stays zero.
  ChangeEvent sent{};
  auto* bytes = reinterpret_cast<uint8_t*>(&sent);
  // Each byte takes the low 8 bits of one draw, so each event uses sizeof(ChangeEvent) draws and
  // the sequence moves on from row to row.
  if (random)
    for (size_t i = 0; i < sizeof sent; ++i) bytes[i] = static_cast<uint8_t>((*random)());
  const auto* from = reinterpret_cast<const uint8_t*>(&listed.e);
  // Listed ranges overwrite the background with the exact bytes held in listed.e.
  for (const auto& [at, size] : listed.spans) std::memcpy(bytes + at, from + at, size);
  // Written last, so the code is present even though no span lists it.
  sent.code = listed.e.code;
  return sent;
}

// Runs every row's change through ApplyChange; SetUp shows board (0, 0) after the base setup, and
// the rows work on boards (1, 1) and (1, 0).
class PlainPeerTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    Show(0, 0);
  }

 public:
  using ApplyTest::Add;
  // A case on the hidden board (1, 1) with named values; ids as made here.
  static NodeRef WithValues(const char* title, const std::vector<std::string>& names) {
    // Values are named in the order given; value n gets 100 + n and overlay amount 10 + n, so
    // {"甲", "乙"} yields values 100, 101 and amounts 10, 11.
    const NodeRef ref = Add(title, 1, 1);
    CaseRecord* r = GetCaseRecord(ref);
    for (const std::string& name : names) {
      // The post-increment yields the index of the new value, so valueCount already counts it when
      // the id is given below.
      const int32_t n = r->valueCount++;
      std::strcpy(r->valueNames[n], name.c_str());
      r->values[n] = 100 + n;
      r->overlayValues[n].amount = 10 + n;
      GiveNewValueId(*r, n);
    }
    return ref;
  }
  // Adds a link on from only; to gains no link back, unlike the ADD_LINK row, which checks both
  // ends.
  static void Link(const NodeRef& from, const NodeRef& to) {
    CaseRecord* r = GetCaseRecord(from);
    const uint32_t i = r->linkCount++;
    r->links.keys[i] = GetCaseRecord(to)->ownKey;
    r->links.targets[i] = to;
    // Both anchor coordinates are set to 0xFFFF.
    r->links.anchors[i].x = r->links.anchors[i].y = 0xFFFF;
  }
  // Reads the record as stored, so a check sees what applying wrote to the store rather than only
  // the in-memory record.
  static CaseRecord OnDisk(const NodeRef& r) { return StoredRecord(r.slot, r.board, r.frame); }
  // An 8 by 8 image filled with a single colour value; each row passes its own file name.
  std::string Image(const char* name) { return MakeImage(name, 8, 8, 0xFF00FF00); }
};

// The board the NEW_BOARD row made.
int32_t g_madeBoard = -1;

// What one row sends, and the check of what the code says it does.
struct Sent {
  // Copied into the sent event by AsSent; only the spans it recorded survive.
  Listed listed;
  // Called right after ApplyChange returns; it reads the store or globals and captures what it
  // needs by value.
  std::function<void()> check;
  // Extra payload sent with the event; only NEW_CASE and SEND_IMAGE fill it, and every other row
  // sends it empty.
  std::vector<uint8_t> data = {};
};
struct Row {
  const char* name;
  // Called once per pass, so each row builds fresh state both times, but rows also depend on
  // running in this order within a pass (board, problem and sentry rows use what the row before
  // made).
  std::function<Sent(PlainPeerTest&)> make;
};

// Rebuilt on each pass; a static counter inside a lambda keeps its value across passes.
std::vector<Row> Rows() {
  using T = PlainPeerTest;
  return {
      {"RENAME_CASE", [](T&) {
         const NodeRef c = T::Add("旧题", 1, 1);
         Listed l(RENAME_CASE);
         // The new title is written as text at offset 76.
         l.Where(c), l.Text(76, "新题");
         return Sent{l, [c] { EXPECT_STREQ(T::OnDisk(c).title, "新题"); }};
       }},
      {"CASE_STATUS", [](T&) {
         const NodeRef c = T::Add("状态", 1, 1);
         Listed l(CASE_STATUS);
         // The label text at offset 12 is listed and sent, though the check reads only the status.
         l.Text(12, "改变 case 状态"), l.Where(c), l.Value(STATUS_SERIOUS);
         return Sent{l, [c] { EXPECT_EQ(+T::OnDisk(c).status, STATUS_SERIOUS); }};
       }},
      {"CASE_ATTRIBUTES", [](T&) {
         const NodeRef c = T::Add("属性", 1, 1);
         // Eight int16 values sent at 76 and compared with the record starting at nodeType, so the
         // record must hold these eight contiguously and in this order.
         const int16_t a[8] = {NODE_EVENT, kImportanceCritical, kDifficultyHard, kCognitionDoubted, 1, 2, 3, 4};
         Listed l(CASE_ATTRIBUTES);
         l.Where(c), l.Bytes(76, a, sizeof a);
         return Sent{l, [c, a] {
                       const CaseRecord r = T::OnDisk(c);
                       EXPECT_EQ(std::memcmp(&r.nodeType, a, sizeof a), 0);
                     }};
       }},
      {"AUTO_STATUS", [](T&) {
         const NodeRef c = T::Add("自动", 1, 1);
         Listed l(AUTO_STATUS);
         // Two ints, at 396 and 400, give the target status and the date the check expects back.
         l.Where(c), l.I32(396, STATUS_GOOD), l.I32(400, 20301231);
         return Sent{l, [c] {
                       const CaseRecord r = T::OnDisk(c);
                       EXPECT_EQ(+r.autoStatusTarget, STATUS_GOOD);
                       EXPECT_EQ(+r.autoStatusDate, 20301231);
                     }};
       }},
      {"EDIT_VALUE", [](T&) {
         const NodeRef c = T::WithValues("值", {"甲", "乙"});
         OverlayValue entry{};
         entry.amount = 9;
         // A nonzero byte inside the entry, so the memcmp shows that the whole entry was copied
         // and not just its amount.
         entry.unused[3] = 7;
         Listed l(EDIT_VALUE);
         // The name literal is padded with explicit terminators to 16 bytes, so the full name
         // field is listed; Value(1) selects the second value and 76 carries its new number.
         l.Bytes(12, "改名\0\0\0\0\0\0\0\0\0\0\0", 16), l.Where(c), l.Value(1), l.I32(76, -5);
         l.Bytes(80, &entry, sizeof entry);
         return Sent{l, [c, entry] {
                       const CaseRecord r = T::OnDisk(c);
                       EXPECT_STREQ(r.valueNames[1], "改名");
                       EXPECT_EQ(+r.values[1], -5);
                       EXPECT_EQ(std::memcmp(&r.overlayValues[1], &entry, sizeof entry), 0);
                       // The other value must be left unchanged.
                       EXPECT_STREQ(r.valueNames[0], "甲");
                     }};
       }},
      {"ADD_VALUE", [](T&) {
         const NodeRef c = T::WithValues("加值", {"甲"});
         Listed l(ADD_VALUE);
         OverlayValue entry{};
         // Value(1) equals the current value count, so the new value is appended at index 1 with
         // zero number and amount.
         l.Bytes(12, "新值\0\0\0\0\0\0\0\0\0\0\0", 16), l.Where(c), l.Value(1), l.I32(76, 0);
         l.Bytes(80, &entry, sizeof entry);
         return Sent{l, [c] {
                       const CaseRecord r = T::OnDisk(c);
                       ASSERT_EQ(+r.valueCount, 2);
                       EXPECT_STREQ(r.valueNames[1], "新值");
                       EXPECT_EQ(+r.values[1], 0);
                       EXPECT_EQ(+r.overlayValues[1].amount, 0);
                     }};
       }},
      {"DELETE_VALUE", [](T&) {
         const NodeRef c = T::WithValues("删值", {"甲", "乙"});
         Listed l(DELETE_VALUE);
         // Deleting index 0 must shift the remaining value down, so "乙" ends up at index 0.
         l.Where(c), l.Value(0);
         return Sent{l, [c] {
                       const CaseRecord r = T::OnDisk(c);
                       ASSERT_EQ(+r.valueCount, 1);
                       EXPECT_STREQ(r.valueNames[0], "乙");
                     }};
       }},
      {"LINK_FLAGS", [](T&) {
         const NodeRef a = T::Add("关联甲", 1, 1), b = T::Add("关联乙", 1, 1);
         T::Link(a, b);
         // First byte 1 and the other fifteen zero; all sixteen are compared with link 0's
         // attributes.
         uint8_t flags[16] = {1};
         Listed l(LINK_FLAGS);
         l.Text(12, "改变 case 关联属性"), l.Where(a), l.Value(0), l.Bytes(76, flags, sizeof flags);
         return Sent{l, [a, flags] {
                       const CaseRecord r = T::OnDisk(a);
                       EXPECT_EQ(std::memcmp(&r.links.attributes[0], flags, sizeof flags), 0);
                     }};
       }},
      {"TO_TITLE", [](T&) {
         const NodeRef c = T::Add("标题", 1, 1);
         Listed l(TO_TITLE);
         l.Where(c), l.Key(GetCaseRecord(c)->ownKey);
         // Only the low two bits of form are compared; any other bits are ignored.
         return Sent{l, [c] { EXPECT_EQ(+T::OnDisk(c).form & 3, FORM_TITLE); }};
       }},
      {"TO_NOTE", [](T&) {
         const NodeRef c = T::Add("便签", 1, 1);
         // Set to title first, so turning it into a note is a real change.
         GetCaseRecord(c)->form = FORM_TITLE;
         Listed l(TO_NOTE);
         l.Where(c), l.Key(GetCaseRecord(c)->ownKey);
         return Sent{l, [c] { EXPECT_EQ(+T::OnDisk(c).form & 3, FORM_NOTE); }};
       }},
      {"TO_PHOTO", [](T& t) {
         const NodeRef c = T::Add("照片", 1, 1);
         // The image sits in slot 2 before the change, and Value(2) picks that slot, which the
         // check expects in pictureSlot.
         T::SetImageSlot(GetCaseRecord(c), 2, t.Image("photo.png"));
         Listed l(TO_PHOTO);
         l.Where(c), l.Key(GetCaseRecord(c)->ownKey), l.Value(2);
         return Sent{l, [c] {
                       const CaseRecord r = T::OnDisk(c);
                       EXPECT_EQ(+r.form & 3, FORM_PHOTO);
                       EXPECT_EQ(+r.pictureSlot, 2);
                     }};
       }},
      {"TO_MAP", [](T& t) {
         const NodeRef c = T::Add("地图", 1, 1);
         T::SetImageSlot(GetCaseRecord(c), 1, t.Image("map.png"));
         Listed l(TO_MAP);
         l.Where(c), l.Key(GetCaseRecord(c)->ownKey), l.Value(1);
         return Sent{l, [c] { EXPECT_EQ(+T::OnDisk(c).form & 3, FORM_MAP); }};
       }},
      {"ZOOM_IMAGE", [](T& t) {
         const NodeRef c = T::Add("缩放", 1, 1);
         CaseRecord* r = GetCaseRecord(c);
         T::SetImageSlot(r, 0, t.Image("zoom.png"));
         // Starting at zoom 100, Value(1) must bring it to exactly 105.
         r->form = FORM_PHOTO, r->pictureZoom = 100;
         Listed l(ZOOM_IMAGE);
         l.Where(c), l.Key(r->ownKey), l.Value(1);
         return Sent{l, [c] { EXPECT_EQ(+T::OnDisk(c).pictureZoom, 105); }};
       }},
      {"ADD_MARKER", [](T&) {
         const NodeRef c = T::Add("加位标", 1, 1);
         CaseRecord* r = GetCaseRecord(c);
         r->form = FORM_MAP;
         // One marker already exists, so the new one lands at index 1 and is expected to be named
         // "map_1"; the 7 in the value field is not checked.
         r->markerCount = 1;
         r->markers[0].x = 5, r->markers[0].y = 6;
         Listed l(ADD_MARKER);
         // The ints at 396 and 400 become the new marker's x and y.
         l.Where(c), l.Key(r->ownKey), l.Value(7), l.I32(396, 40), l.I32(400, 50);
         return Sent{l, [c] {
                       const CaseRecord d = T::OnDisk(c);
                       ASSERT_EQ(+d.markerCount, 2);
                       EXPECT_STREQ(d.markers[1].name, "map_1");
                       EXPECT_EQ(+d.markers[1].x, 40);
                       EXPECT_EQ(+d.markers[1].y, 50);
                     }};
       }},
      {"DELETE_MARKER", [](T&) {
         const NodeRef c = T::Add("删位标", 1, 1);
         CaseRecord* r = GetCaseRecord(c);
         r->form = FORM_MAP;
         r->markerCount = 2;
         r->markers[0].x = 40, r->markers[0].y = 50;
         r->markers[1].x = 90, r->markers[1].y = 90;
         Listed l(DELETE_MARKER);
         // Value(0) together with 40, 50 matches the first marker; after it is deleted, the (90,
         // 90) marker must move down to index 0.
         l.Where(c), l.Key(r->ownKey), l.Value(0), l.I32(396, 40), l.I32(400, 50);
         return Sent{l, [c] {
                       const CaseRecord d = T::OnDisk(c);
                       ASSERT_EQ(+d.markerCount, 1);
                       EXPECT_EQ(+d.markers[0].x, 90);
                     }};
       }},
      {"ADD_LINK", [](T&) {
         const NodeRef a = T::Add("连甲", 1, 1), b = T::Add("连乙", 1, 1);
         Listed l(ADD_LINK);
         l.Text(12, "case to case");
         // The link block starts at offset 240: three ints, then the source key at +12 and node at
         // +28, -1 at +64, the target key at +68 and node at +84, and points at +124.
         const int32_t head[3] = {1, 0, kDragFromCard};
         l.Bytes(240, head, sizeof head);
         // The 16-byte sizes are fixed here, so this layout holds only while ObjectKey and NodeRef
         // are each 16 bytes.
         l.Bytes(240 + 12, &GetCaseRecord(a)->ownKey, 16), l.Bytes(240 + 28, &a, 16);
         l.I32(240 + 64, -1);
         l.Bytes(240 + 68, &GetCaseRecord(b)->ownKey, 16), l.Bytes(240 + 84, &b, 16);
         // One point, (300, 200), followed by -1 in every other slot.
         const int32_t points[6] = {300, 200, -1, -1, -1, -1};
         l.Bytes(240 + 124, points, sizeof points);
         return Sent{l, [a, b] {
                       EXPECT_EQ(+T::OnDisk(a).linkCount, 1u);
                       EXPECT_EQ(+T::OnDisk(b).linkCount, 1u);
                       // FindLink reads the in-memory record and must find the target's key among
                       // the source's links.
                       EXPECT_GE(FindLink(GetCaseRecord(a), GetCaseRecord(b)->ownKey), 0);
                     }};
       }},
      {"SYNC_LINKED_VALUES", [](T&) {
         // The target starts with no values; the sync must copy the source's two values, amounts
         // included (11 = 10 + 1 from WithValues).
         const NodeRef source = T::WithValues("源", {"甲", "乙"}), target = T::WithValues("目标", {});
         T::Link(source, target);
         Listed l(SYNC_LINKED_VALUES);
         l.Where(source), l.Value(100 + source.slot);
         return Sent{l, [target] {
                       const CaseRecord r = T::OnDisk(target);
                       ASSERT_EQ(+r.valueCount, 2);
                       EXPECT_STREQ(r.valueNames[1], "乙");
                       EXPECT_EQ(+r.overlayValues[1].amount, 11);
                     }};
       }},
      {"SYNC_BOARD_VALUES", [](T&) {
         const NodeRef source = T::WithValues("板源", {"丙"});
         // Slot 0 of the same board; earlier rows have already added cases there, so it is a
         // different case from the source, and it must end with exactly the source's one value.
         const NodeRef other{kNodeCase, 1, 1, 0};
         Listed l(SYNC_BOARD_VALUES);
         l.Where(source), l.Value(100 + source.slot);
         return Sent{l, [other] {
                       const CaseRecord r = T::OnDisk(other);
                       ASSERT_EQ(+r.valueCount, 1);
                       EXPECT_STREQ(r.valueNames[0], "丙");
                     }};
       }},
      {"DELETE_CASE", [](T&) {
         const NodeRef c = T::Add("删除", 1, 0);
         // Counted before the change is applied, so the check expects exactly one case fewer on
         // board (1, 0).
         const uint32_t before = GetBoardRecord(1, 0)->caseCount;
         Listed l(DELETE_CASE);
         l.Where(c), l.Key(GetCaseRecord(c)->ownKey), l.Value(c.slot);
         return Sent{l, [before] { EXPECT_EQ(GetBoardRecord(1, 0)->caseCount, before - 1); }};
       }},
      {"NEW_CASE", [](T&) {
         // A new key each time, so the case made in the random pass differs from the one made in
         // the zero pass.
         ObjectKey key{};
         MakeObjectKey(kKindCaseObject, &key);
         static uint16_t serial = 5151;
         key.serial = serial++;  // a case of its own each time the row is sent
         // The payload is a full initialized record with the same title and key as the event.
         std::vector<uint8_t> data(kChangeCaseDataSize);
         InitCaseRecord(reinterpret_cast<CaseRecord*>(data.data()), "来客", &key);
         const uint32_t before = GetBoardRecord(1, 0)->caseCount;
         Listed l(NEW_CASE);
         // Slot = the current count, the next index at the end of board (1, 0), which is where the
         // check looks.
         l.Where(NodeRef{kNodeCase, 1, 0, static_cast<int32_t>(before)}), l.Key(key), l.Text(76, "来客");
         return Sent{l,
                     [before] {
                       ASSERT_EQ(GetBoardRecord(1, 0)->caseCount, before + 1);
                       EXPECT_STREQ(T::OnDisk(NodeRef{kNodeCase, 1, 0, static_cast<int32_t>(before)}).title, "来客");
                     },
                     data};
       }},
      {"MOVE_CASE", [](T&) {
         const NodeRef c = T::Add("搬家", 1, 0);
         // A move sends no node reference of its own; source, target and keys all travel in the
         // CaseMoveRecord at offset 404.
         CaseMoveRecord move{};
         move.key = GetCaseRecord(c)->ownKey;
         move.timeKey = static_cast<uint64_t>(ObjectTimeKey(move.key));
         move.source = c;
         move.target = NodeRef{0, 1, 1, 0};
         const uint32_t before = GetBoardRecord(1, 1)->caseCount;
         Listed l(MOVE_CASE);
         // The ints at 396 and 400 give a position, 30 and 40.
         l.I32(396, 30), l.I32(400, 40), l.Bytes(404, &move, sizeof move);
         // The moved case must be appended to board (1, 1); the check reads the in-memory record
         // at the old count.
         return Sent{l, [before] {
                       ASSERT_EQ(GetBoardRecord(1, 1)->caseCount, before + 1);
                       EXPECT_STREQ(
                           GetCaseRecord(NodeRef{kNodeCase, 1, 1, static_cast<int32_t>(before)})->title, "搬家");
                     }};
       }},
      {"SEND_IMAGE", [](T&) {
         ObjectKey key{};
         MakeObjectKey(kKindCaseImage, &key);
         // The case count of board (1, 1) rises between passes as rows add cases there, so each
         // pass sends a different image key.
         key.serial = static_cast<uint16_t>(700 + GetBoardRecord(1, 1)->caseCount);
         Listed l(SEND_IMAGE);
         l.Text(12, "发送 JPG"), l.Key(key);
         return Sent{l,
                     [key] {
                       std::string path, bytes;
                       ObjectKeyToPath(kKindCaseImage, &path, &key, 0);
                       // Pending store writes are finished before the file is read, so the check
                       // sees what was written.
                       FinishStoreWrites();
                       ASSERT_TRUE(ReadWholeFile(path, &bytes));
                       // The file must hold exactly the three payload bytes.
                       EXPECT_EQ(bytes, "JPG");
                     },
                     {'J', 'P', 'G'}};
       }},
      {"NEW_BOARD", [](T&) {
         // Made in frame 1 (in a deleted slot, or appended), then renamed and
         // deleted by the next two rows.
         g_madeBoard = static_cast<int32_t>(g_frameTable[1].header.boardCount);
         // Takes the first slot whose key is a deleted board, since setting g_madeBoard to b ends
         // the loop; otherwise the board is appended. With four boards and slot 2 deleted the
         // result is 2, and in the second pass the slot freed by DELETE_BOARD is reused.
         for (int32_t b = 0; b < g_madeBoard; ++b)
           if (g_frameTable[1].header.boardKeys[b].kind == kKindDeletedBoard) g_madeBoard = b;
         const int32_t slot = g_madeBoard;
         ObjectKey key{};
         MakeObjectKey(kKindBoard, &key);
         Listed l(NEW_BOARD);
         // The same slot goes in the node reference and in the value field, with the label at 12
         // and the board name at 76.
         l.Text(12, "新建BOX"), l.Where(NodeRef{0, 1, slot, 0}), l.Key(key), l.Value(slot), l.Text(76, "新板");
         return Sent{l, [slot] {
                       // Asserted first, so a missing board stops the row before its name is read.
                       ASSERT_NE(GetBoardRecord(1, slot), nullptr);
                       EXPECT_STREQ(GetBoardRecord(1, slot)->name, "新板");
                     }};
       }},
      {"RENAME_BOARD", [](T&) {
         // Depends on the NEW_BOARD row having just run in this pass.
         const int32_t slot = g_madeBoard;
         Listed l(RENAME_BOARD);
         l.Where(NodeRef{0, 1, slot, 0}), l.Text(76, "改板");
         return Sent{l, [slot] { EXPECT_STREQ(GetBoardRecord(1, slot)->name, "改板"); }};
       }},
      {"DELETE_BOARD", [](T&) {
         const int32_t slot = g_madeBoard;
         Listed l(DELETE_BOARD);
         l.Where(NodeRef{0, 1, slot, 0}), l.Value(slot);
         // Deletion must mark the slot's key with the deleted kind, which is what lets the next
         // pass's NEW_BOARD reuse it.
         return Sent{l, [slot] { EXPECT_EQ(g_frameTable[1].header.boardKeys[slot].kind, kKindDeletedBoard); }};
       }},
      {"NEW_PROBLEM", [](T&) {
         const uint32_t before = g_problemTable.root.count;
         // The count is added to the name, so each pass makes a problem with its own name.
         const std::string name = "问题" + std::to_string(before);
         Listed l(NEW_PROBLEM);
         // Three zero ints at 208, 212 and 216.
         l.Text(76, name), l.I32(208, 0), l.I32(212, 0), l.I32(216, 0);
         return Sent{l, [before, name] {
                       ASSERT_EQ(g_problemTable.root.count, before + 1);
                       // The new problem must land at index before, the end of the table.
                       EXPECT_EQ(std::string(GetProblemRecord(static_cast<int>(before))->name), name);
                     }};
       }},
      {"RENAME_PROBLEM", [](T&) {
         Listed l(RENAME_PROBLEM);
         // Renames problem 0, whose index goes at 212, as in the other problem rows below.
         l.I32(212, 0), l.Text(76, "改名问题");
         return Sent{l, [] { EXPECT_STREQ(GetProblemRecord(0)->name, "改名问题"); }};
       }},
      {"ELEMENT_TEXT", [](T&) {
         Listed l(ELEMENT_TEXT);
         // Element 3 of problem 0, with the index at 216.
         l.I32(212, 0), l.I32(216, 3), l.Text(76, "要素三");
         return Sent{l, [] { EXPECT_STREQ(GetProblemRecord(0)->elements[3].name, "要素三"); }};
       }},
      {"FLOAT_PROBLEM", [](T&) {
         Listed l(FLOAT_PROBLEM);
         l.I32(212, 0);
         // Only the index is listed; the code alone decides the flag.
         return Sent{l, [] { EXPECT_EQ(GetProblemRecord(0)->floating, 1); }};
       }},
      {"UNFLOAT_PROBLEM", [](T&) {
         Listed l(UNFLOAT_PROBLEM);
         l.I32(212, 0);
         return Sent{l, [] { EXPECT_EQ(GetProblemRecord(0)->floating, 0); }};
       }},
      {"DELETE_PROBLEM", [](T&) {
         const uint32_t before = g_problemTable.root.count;
         Listed l(DELETE_PROBLEM);
         // Deletes the last problem, index before - 1, which is the one NEW_PROBLEM appended in
         // this pass.
         l.I32(208, 0), l.I32(212, static_cast<int32_t>(before) - 1), l.I32(216, 0), l.Bytes(76, "", 1);
         return Sent{l, [before] { EXPECT_EQ(g_problemTable.root.count, before - 1); }};
       }},
      {"NEW_SENTRY", [](T&) {
         const uint32_t before = g_sentryTable.root.count;
         ObjectKey key{};
         MakeObjectKey(kKindSentry, &key);
         Listed l(NEW_SENTRY);
         // The name includes the count, so each pass makes a sentry with its own name.
         l.Key(key), l.Text(76, "哨" + std::to_string(before));
         return Sent{l, [before] { EXPECT_EQ(g_sentryTable.root.count, before + 1); }};
       }},
      {"RENAME_SENTRY", [](T&) {
         // Computed when the row is built, after NEW_SENTRY has been applied, so it names the
         // sentry just added.
         const int32_t last = static_cast<int32_t>(g_sentryTable.root.count) - 1;
         Listed l(RENAME_SENTRY);
         l.I32(212, last), l.Text(76, "改哨");
         return Sent{l, [last] { EXPECT_STREQ(GetSentryRecord(last)->name, "改哨"); }};
       }},
      {"DELETE_SENTRY", [](T&) {
         const uint32_t before = g_sentryTable.root.count;
         Listed l(DELETE_SENTRY);
         // Deletes the last sentry, the one the two rows before made and renamed.
         l.I32(212, static_cast<int32_t>(before) - 1);
         return Sent{l, [before] { EXPECT_EQ(g_sentryTable.root.count, before - 1); }};
       }},
      {"ZOOM_BOARD", [](T&) {
         // Reset before and after, so the check sees only this change's effect and later code
         // starts from a fresh animation.
         g_zoomAnimation = ZoomAnimation{};
         Listed l(ZOOM_BOARD);
         // -1 at offset 204 is the only field listed.
         l.I32(204, -1);
         return Sent{l, [] {
                       EXPECT_EQ(g_zoomAnimation.animating, 1);
                       g_zoomAnimation = ZoomAnimation{};
                     }};
       }},
  };
}

TEST_F(PlainPeerTest, EveryCodeAppliesAsItsListedFieldsSayWhateverTheOtherBytesHold) {
  // A fixed seed, so the random pass sends the same bytes on every run.
  std::mt19937 random(20240517);
  // A problem and a sentry exist before any row runs.
  ASSERT_GE(CreateProblem("问题"), 0);
  ObjectKey sentry{};
  MakeObjectKey(kKindSentry, &sentry);
  ASSERT_GE(CreateSentry("哨", sentry), 0);
  std::vector<uint32_t> codes;
  // The zero pass runs first, then the random pass; state carries over, so every row also has to
  // work on top of what its first pass left.
  for (const bool zeros : {true, false}) {
    for (const Row& row : Rows()) {
      SCOPED_TRACE(std::string(row.name) + (zeros ? ", other bytes zero" : ", other bytes random"));
      Sent sent = row.make(*this);
      IncomingChange change;
      change.event = AsSent(sent.listed, zeros ? nullptr : &random);
      change.data = sent.data;
      // The sent event must never carry the ordered mark, and the assert stops the test if it
      // does.
      ASSERT_FALSE(ChangeEventOrdered(change.event));
      EXPECT_EQ(ApplyChange(change), kApplyDone);
      sent.check();
      // Collected for the coverage check below.
      codes.push_back(change.event.code);
    }
  }
  // Every code but the unused one, and the content the version test covers.
  for (uint32_t code = kFirstChangeCode; code <= kLastChangeCode; ++code) {
    // Each applicable code except CASE_CONTENT must have been sent at least once; a missing one is
    // printed in hex.
    if (IsApplicableChangeCode(code) && code != CASE_CONTENT) {
      EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << std::hex << code;
    }
  }
}

}  // namespace
