// A peer that reads and fills only the fields its code lists (whatever
// else its events and records hold): its content lands as it comes, the
// last to arrive winning, whatever stamp it copied from us; over text typed
// here and not saved yet, the two are merged, saved and sent, so that every
// copy ends with both.
#include <random>
#include <string>
#include <vector>

#include "apply_fixture.h"
#include "board/cases/card_saves.h"
#include "board/state/board_views.h"
#include "storage/store_writer.h"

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
    ForgetKeptCases();
    ApplyTest::TearDown();
  }

  // Such a peer's content for the case at `ref`: our record as it copied
  // it (our stamp with it), open on another page, and a body of its own.
  // `noise` fills what the code leaves unlisted, in the event and in the
  // record's spare bytes, from that seed (0: zeros).
  static IncomingChange PeerContent(const NodeRef& ref, const char* body, unsigned noise = 0) {
    IncomingChange change = PlainEvent(CASE_CONTENT, ref);
    change.data.assign(kChangeCaseDataSize, 0);
    std::memcpy(change.data.data(), GetCaseRecord(ref), kCaseRecordSize);
    auto* record = reinterpret_cast<CaseRecord*>(change.data.data());
    record->page = kPeersPage;
    std::strcpy(reinterpret_cast<char*>(change.data.data()) + kCaseRecordSize, body);
    if (noise) {
      std::mt19937 random(noise);
      const auto fill = [&](void* at, size_t n) {
        for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(at)[i] = static_cast<uint8_t>(random());
      };
      fill(&change.event.value, sizeof change.event.value);
      fill(change.event.link, sizeof change.event.link);
      fill(&change.event.x, sizeof change.event.x);
      fill(&change.event.y, sizeof change.event.y);
      fill(change.event.move, sizeof change.event.move);
      fill(&record->contentStamp, sizeof record->contentStamp);
      fill(record->unused55896, sizeof record->unused55896);
    }
    return change;
  }
  static void Type(const NodeRef& ref, const char* text) {
    std::strcpy(GetCaseBody(ref)->text, text);
    CriticalSectionGuard guard(g_caseStoreLock);
    g_caseViews[ref.slot]->body.dirty |= kBodyDirtyContent;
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

// Edits that delete, replace and shorten land in the order sent, on a card
// shown and on one whose board is not, whatever the unlisted bytes hold and
// whatever stamp the peer copied (ours, a later one, all ones).
TEST_F(UnsavedTypingTest, APeersEditsLandAsSentWhateverItsUnlistedBytesHold) {
  Show(0, 0);
  const NodeRef refs[] = {Add("甲", 0, 0), Add("乙", 1, 0)};
  for (unsigned noise : {0u, 7u, 1234u}) {
    for (const NodeRef& ref : refs) {
      SCOPED_TRACE(std::to_string(noise) + (ref.frame ? " hidden" : " shown"));
      const uint64_t ours = GetCaseRecord(ref)->contentStamp;
      for (const char* text : {"ab", "abcd", "abc", "aXc"}) {
        IncomingChange change = PeerContent(ref, text, noise);
        if (noise == 7) reinterpret_cast<CaseRecord*>(change.data.data())->contentStamp = ~uint64_t{0};
        ASSERT_EQ(ApplyChange(change), kApplyDone) << text;
        EXPECT_EQ(StoredBody(ref), text);
      }
      EXPECT_EQ(std::string(GetCaseBody(ref)->text).rfind("aXc", 0), 0u);
      EXPECT_EQ(GetCaseRecord(ref)->contentStamp, ours);
      EXPECT_EQ(GetCaseRecord(ref)->page, kPeersPage);
      EXPECT_TRUE(Sent().empty());  // taken, not sent back
      // An edit made here after them orders after every version.
      if (!ref.frame) {
        Type(ref, "aXcY");
        CriticalSectionGuard guard(g_caseStoreLock);
        EXPECT_EQ(SaveDirtyCardWithLockHeld(*g_caseViews[ref.slot], ref), kCaseOk);
      }
      EXPECT_EQ(Sent().size(), ref.frame ? 0u : 1u);
    }
  }
}

TEST_F(UnsavedTypingTest, APeersContentMergesWithTextTypedHere) {
  Show(0, 0);
  const NodeRef a = Add("甲", 0, 0);
  const std::string before = GetCaseBody(a)->text;
  Type(a, ("这里刚输入的" + before).c_str());
  ASSERT_EQ(ApplyChange(PeerContent(a, ("对方的正文" + before).c_str(), 99)), kApplyDone);
  // Both, the peer's first; saved and sent at once, so that the peer ends
  // with both too.
  const std::string both = "对方的正文这里刚输入的" + before;
  EXPECT_EQ(std::string(GetCaseBody(a)->text).rfind(both, 0), 0u);
  EXPECT_EQ(g_caseViews[a.slot]->body.dirty, 0);
  EXPECT_EQ(StoredBody(a), both);
  EXPECT_EQ(Sent(), std::vector<std::string>{both});
}

// A card whose save failed as its board was left is kept with the text
// typed in it; a peer's content is merged with that text, and the merge is
// sent once it can be written.
TEST_F(UnsavedTypingTest, ACaseKeptAfterAFailedSaveKeepsItsTypedText) {
  Show(0, 0);
  const NodeRef a = Add("甲", 0, 0);
  Type(a, "没能保存的字");
  std::string body;
  ObjectKeyToPath(GetCaseRecord(a)->ownKey.kind, &body, &GetCaseRecord(a)->ownKey, 1);
  FinishStoreWrites();  // nothing of ours still queued for it
  std::filesystem::rename(OsPath(body), OsPath(body) + ".aside");
  std::filesystem::create_directory(OsPath(body));  // no save can write it
  UnloadBoardViews(0, 0, 0);
  ASSERT_EQ(KeptCaseCount(), 1);

  EXPECT_EQ(ApplyChange(PeerContent(a, "对方的正文")), kApplyDone);
  const std::string both = "对方的正文没能保存的字";
  EXPECT_EQ(std::string(GetCaseBody(a)->text), both);

  std::filesystem::remove(OsPath(body));
  std::filesystem::rename(OsPath(body) + ".aside", OsPath(body));
  EXPECT_EQ(SaveKeptCasesLocked(), 0);
  EXPECT_EQ(StoredBody(a), both);
  EXPECT_EQ(Sent(), std::vector<std::string>{both});
}

}  // namespace
