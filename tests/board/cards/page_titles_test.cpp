// Page titles from a loopback HTTP server, applied to the slot that asked;
// the asset download keeps only complete 2xx bodies.
#include <thread>
#include <vector>

#include "board/cards/page_titles.h"
#include "board/state/asset_download.h"
#include "board_fixture.h"
#include "canned_http_server.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/net.h"
#include "temp_folder.h"

namespace {

TEST(PageTitle, RoundsCharsetsAndTitles) {
  struct Case {
    std::string page;
    bool found;
    std::string title;
  } cases[] = {
      {"<meta charset=utf-8><title>\xe4\xb8\xad</title>", true, "中"},
      {"charset=utf-8 charset=gb2312<title>\xe4\xb8\xad</title>", true, "中"},
      {"charset=gb2312 charset=utf-8<title>\xd6\xd0</title>", true, "中"},
      {"charset=utf-8 charset=GBK<title>\xd6\xd0</title>", true, "中"},
      {"</title><title>a\tb\nc</title>", true, "a b c"},
      {"<title>open", false, ""},
  };
  for (const Case& c : cases) {
    std::string title;
    EXPECT_EQ(TitleOfRound(c.page, &title), c.found) << c.page;
    if (c.found) {
      EXPECT_EQ(title, c.title) << c.page;
    }
  }
}

// Whatever page answers gives its title: an error page names itself, and
// a page longer than the cap is read up to it. Only a page that never
// arrives (or leads off http) counts as unreadable.
TEST(PageTitle, FetchesAnyPageThatAnswersAndRefusesTheRest) {
  HttpGlobalInit();
  std::string split(4090, ' ');
  split += "<title>late</title>";
  const std::string huge = "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n<title>huge</title>" +
                           std::string(kPageTitleMaxBytes + 4096, 'x');
  CannedServer server({Response(200, "<title>good</title>"), Response(404, "<title>gone</title>"),
                       huge, Response(302, "", "Location: file:///etc/passwd\r\n"),
                       Response(200, split), Response(200, "no title")});
  const struct {
    const char* path;
    bool found;
    const char* title;
  } cases[] = {
      {"/a", true, "good"}, {"/b", true, "gone"}, {"/c", true, "huge"}, {"/d", false, ""},
      {"/e", true, ""},  // split across two rounds: not found
      {"/f", true, ""},
  };
  for (const auto& c : cases) {
    std::string title = "before";
    EXPECT_EQ(FetchPageTitle(server.Url(c.path), &title), c.found) << c.path;
    if (c.found) {
      EXPECT_EQ(title, c.title) << c.path;
    }
  }
}

// Titles and assets name the program's agent and ask for a fresh copy, so
// no cache on the way answers with an old page or an old asset.
TEST(PageTitle, TitlesAndAssetsSendTheAgentAndAskForAFreshCopy) {
  HttpGlobalInit();
  TempFolder dir;
  CannedServer server({Response(200, "<title>t</title>"), Response(200, "asset")});
  std::string title;
  EXPECT_TRUE(FetchPageTitle(server.Url("/page"), &title));
  EXPECT_EQ(DownloadUrlToFile(dir.path() + "/a", server.Url("/asset")), kAssetDownloaded);
  for (size_t i = 0; i < 2; ++i) {
    const std::string request = server.Request(i);
    for (const char* line :
         {"\r\nUser-Agent: Application\r\n", "\r\nCache-Control: no-cache\r\n", "\r\nPragma: no-cache\r\n"})
      EXPECT_NE(request.find(line), std::string::npos) << line << " missing from\n" << request;
  }
}

// The Content-Type header's charset decides when it names one; otherwise
// the page's own markers do.
TEST(PageTitle, TheHeadersCharsetComesBeforeTheBodys) {
  HttpGlobalInit();
  const struct {
    const char* contentType;
    std::string body;
  } cases[] = {
      {"text/html; charset=UTF-8", "<title>\xe4\xb8\xad</title>"},
      {"text/html;charset=\"utf-8\"", "<meta charset=gbk><title>\xe4\xb8\xad</title>"},
      {"text/html; Charset=GBK", "<meta charset=utf-8><title>\xd6\xd0</title>"},
      {"text/html", "<meta charset=utf-8><title>\xe4\xb8\xad</title>"},
      {"text/html; charset=iso-8859-1", "<meta charset=utf-8><title>\xe4\xb8\xad</title>"},
  };
  std::vector<std::string> responses;
  for (const auto& c : cases)
    responses.push_back(Response(200, c.body, std::string("Content-Type: ") + c.contentType + "\r\n"));
  CannedServer server(responses);
  for (const auto& c : cases) {
    std::string title;
    EXPECT_TRUE(FetchPageTitle(server.Url("/"), &title)) << c.contentType;
    EXPECT_EQ(title, "中") << c.contentType;
  }
}

// A page that trickles holds its link's "等待标题..." for one stall window,
// not for as long as its server likes: a title in what came names the
// link, and without one the link has none.
TEST(PageTitle, AStalledPageGivesWhatCame) {
  HttpGlobalInit();
  ManualClock clock;
  const std::string filler(1000, ' ');
  const struct {
    const char* name;
    std::string body;
    bool found;
  } cases[] = {
      {"title first", "<title>early</title>" + filler, true},
      {"title after the stall", filler + "<title>late</title>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CannedServer server({Response(200, c.body)}, {&clock, 1, 1000});
    std::string title;
    EXPECT_EQ(FetchPageTitle(server.Url("/"), &title), c.found);
    if (c.found) {
      EXPECT_EQ(title, "early");
    }
    // 30 s at a byte a second, and the few bytes libcurl may take in one go
    // before it looks at the clock.
    EXPECT_LT(server.BodySent(0), 100u);
  }
}

class TitleApplyTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    MakeWorkspace(2);
    slot_ = AddCase("链接");
    CaseRecord* r = Record(slot_);
    r->contents[3].type = kContentWebLinkPending;
    std::strcpy(r->contents[3].title, "等待标题...");
    std::strcpy(r->contents[3].target, "http://127.0.0.1/x");
  }
  int slot_ = 0;
};

TEST_F(TitleApplyTest, AppliesOnlyToTheSlotThatStillWaits) {
  CCaseView* view = Card(slot_);
  CaseRecord* r = Record(slot_);
  const NodeRef where{0, 0, 0, slot_};
  const ObjectKey key = r->ownKey;
  ObjectKey other = key;
  other.serial ^= 1;
  ApplyFetchedTitle(where, other, 3, "http://127.0.0.1/x", true, "t");  // another case now
  ApplyFetchedTitle(where, key, 3, "http://127.0.0.1/y", true, "t");    // the slot changed
  EXPECT_EQ(r->contents[3].type, kContentWebLinkPending);
  EXPECT_EQ(view->body.dirty, 0);
  ApplyFetchedTitle(where, key, 3, "http://127.0.0.1/x", true, std::string(300, 'T'));
  EXPECT_EQ(r->contents[3].type, kContentWebLink);
  EXPECT_EQ(std::strlen(r->contents[3].title), 254u);
  EXPECT_EQ(view->body.dirty, kBodyDirtyRecord);
  struct Case {
    bool found;
    std::string title, expected;
  } cases[] = {{false, "", "没有取到标题"}, {true, "", "http://127.0.0.1/x"}};
  for (const Case& c : cases) {
    r->contents[3].type = kContentWebLinkPending;
    ApplyFetchedTitle(where, key, 3, "http://127.0.0.1/x", c.found, c.title);
    EXPECT_STREQ(r->contents[3].title, c.expected.c_str());
  }
}

TEST_F(TitleApplyTest, AnAnswerAfterABoardSwitchChangesNothing) {
  const NodeRef where{0, 0, 0, slot_};
  const ObjectKey key = Record(slot_)->ownKey;
  UnloadBoardViews(1, 0, 0);
  ClearCaseGrid();  // the board's records are freed before the answer arrives
  ApplyFetchedTitle(where, key, 3, "http://127.0.0.1/x", true, "late");
  EXPECT_EQ(GetCaseRecord(where), nullptr);
}

// An asset once stored is never fetched again, so a body is kept only when
// the answer is 2xx and says where the body ends, and all of it came: a
// transfer cut short leaves no file and is tried again at the next start.
TEST(AssetDownload, KeepsOnlyCompleteGoodBodies) {
  HttpGlobalInit();
  TempFolder dir;
  const std::string head = "HTTP/1.1 200 X\r\nConnection: close\r\n";
  const std::string chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* name;
    std::string response;
    AssetDownloadResult result;
  } cases[] = {
      {"an error page", Response(404, "missing"), kAssetNotFetched},
      {"closed before its length", head + "Content-Length: 10\r\n\r\nscri", kAssetNotFetched},
      {"closed inside its chunks", chunkedHead + "6\r\nscri", kAssetNotFetched},
      {"closed with no end declared", head + "\r\nscript", kAssetNotFetched},
      {"whole, by its length", Response(200, "script"), kAssetDownloaded},
      {"whole, in chunks", chunkedHead + "6\r\nscript\r\n0\r\n\r\n", kAssetDownloaded},
  };
  std::vector<std::string> responses;
  for (const auto& c : cases) responses.push_back(c.response);
  CannedServer server(responses);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string local = dir.path() + "/" + std::to_string(n++);
    EXPECT_EQ(DownloadUrlToFile(local, server.Url("/a")), c.result);
    EXPECT_FALSE(PathExists(local + ".part"));
    std::string got;
    EXPECT_EQ(ReadWholeFile(local, &got), c.result == kAssetDownloaded);
    if (c.result == kAssetDownloaded) {
      EXPECT_EQ(got, "script");
    }
  }
  EXPECT_EQ(DownloadUrlToFile(dir.path() + "/4", "http://127.0.0.1:1/"), kAssetPresent);
  unsetenv("TESSALY_ASSET_HOST");
  EXPECT_EQ(AssetStoreBase(), "");
}

}  // namespace
