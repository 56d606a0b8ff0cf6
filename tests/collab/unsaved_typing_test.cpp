// A peer's change to a case whose card holds text typed here and not saved
// yet: the typed text stays, is saved and goes to the peers, so that every
// copy ends with it; a card without unsaved text takes the peer's content.
#include <string>
#include <vector>

#include "apply_fixture.h"
#include "board/cases/card_saves.h"
#include "board/state/board_views.h"

namespace {

std::vector<std::string>& SentBodies() {
  static std::vector<std::string> bodies;
  return bodies;
}

void RecordSent(const QueuedChange& head) {
  if (head.event.code != CASE_CONTENT) return;
  SentBodies().emplace_back(reinterpret_cast<const CaseBody*>(head.data.data() + kCaseRecordSize)->text);
}

// The page a peer's version is open on (a card opens on page 0).
constexpr uint8_t kPeersPage = 2;

class UnsavedTypingTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    ForgetKeptCases();
    SentBodies().clear();
    SetChangeEventSender(RecordSent);
    g_peerCount = 1;
  }
  void TearDown() override {
    SetChangeEventSender(nullptr);
    ForgetKeptCases();
    ApplyTest::TearDown();
  }

  // The peer's content for the case at `ref`, a version after the one
  // here: its record open on another page, and a body of its own.
  static IncomingChange PeerContent(const NodeRef& ref, const char* body) {
    IncomingChange change = Event(CASE_CONTENT, ref);
    change.data.assign(kChangeCaseDataSize, 0);
    std::memcpy(change.data.data(), GetCaseRecord(ref), kCaseRecordSize);
    auto* record = reinterpret_cast<CaseRecord*>(change.data.data());
    record->page = kPeersPage;
    record->contentStamp = GetCaseRecord(ref)->contentStamp + 1;
    std::strcpy(reinterpret_cast<char*>(change.data.data()) + kCaseRecordSize, body);
    return change;
  }
  static void Type(const NodeRef& ref, const char* text) {
    std::strcpy(GetCaseBody(ref)->text, text);
    MarkCaseViewDirty(g_caseViews[ref.slot]);
  }
  static std::string StoredBody(const NodeRef& ref) {
    const CaseRecord* r = GetCaseRecord(ref);
    std::string path;
    ObjectKeyToPath(r->ownKey.kind, &path, &r->ownKey, 1);
    CaseBody body{};
    EXPECT_TRUE(ReadCaseBodyFile(path, &body));
    return body.text;
  }
  static std::vector<std::string> Sent() {
    SendQueuedChangeEvents();
    return std::move(SentBodies());
  }
};

TEST_F(UnsavedTypingTest, APeersContentNeverOverwritesTextTypedHere) {
  Show(0, 0);
  const NodeRef a = Add("甲", 0, 0);
  Type(a, "这里刚输入的");
  ASSERT_EQ(ApplyChange(PeerContent(a, "对方的正文")), kApplyDropped);
  EXPECT_STREQ(GetCaseBody(a)->text, "这里刚输入的");
  EXPECT_NE(GetCaseRecord(a)->page, kPeersPage);
  // Saved and sent at once, so that the peer ends with it too.
  EXPECT_EQ(g_caseViews[a.slot]->body.dirty, 0);
  EXPECT_EQ(StoredBody(a), "这里刚输入的");
  EXPECT_EQ(Sent(), std::vector<std::string>{"这里刚输入的"});

  // With nothing unsaved the peer's content is taken, and not sent back.
  ASSERT_EQ(ApplyChange(PeerContent(a, "对方的正文")), kApplyDone);
  // (A shown card's layout may end the body with line feeds; the file
  // holds it as it came.)
  EXPECT_EQ(std::string(GetCaseBody(a)->text).rfind("对方的正文", 0), 0u);
  EXPECT_EQ(GetCaseRecord(a)->page, kPeersPage);
  EXPECT_EQ(StoredBody(a), "对方的正文");
  EXPECT_TRUE(Sent().empty());
}

// A card whose save failed as its board was left is kept with the text
// typed in it; a peer's content does not replace that text either, and it
// is sent once it can be written.
TEST_F(UnsavedTypingTest, ACaseKeptAfterAFailedSaveKeepsItsTypedText) {
  Show(0, 0);
  const NodeRef a = Add("甲", 0, 0);
  Type(a, "没能保存的字");
  std::string body;
  ObjectKeyToPath(GetCaseRecord(a)->ownKey.kind, &body, &GetCaseRecord(a)->ownKey, 1);
  std::filesystem::rename(OsPath(body), OsPath(body) + ".aside");
  std::filesystem::create_directory(OsPath(body));  // no save can write it
  UnloadBoardViews(0, 0, 0);
  ASSERT_EQ(KeptCaseCount(), 1);

  EXPECT_EQ(ApplyChange(PeerContent(a, "对方的正文")), kApplyDropped);
  EXPECT_STREQ(GetCaseBody(a)->text, "没能保存的字");

  std::filesystem::remove(OsPath(body));
  std::filesystem::rename(OsPath(body) + ".aside", OsPath(body));
  EXPECT_EQ(SaveKeptCasesLocked(), 0);
  EXPECT_EQ(StoredBody(a), "没能保存的字");
  EXPECT_EQ(Sent(), std::vector<std::string>{"没能保存的字"});
}

}  // namespace
