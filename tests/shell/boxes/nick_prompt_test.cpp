// The nickname prompt and its line editor.
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "shell_fixture.h"

namespace {

// Each test starts with one discovered workspace and the nickname prompt already open on it, so
// keys land in an empty editor.
class NickPromptTest : public ShellTest {
 protected:
  // The base setup runs first so the shell and its page exist before a workspace is added and the
  // prompt is opened.
  void SetUp() override {
    ShellTest::SetUp();
    AddDiscoveredWorkspace("127.0.0.2", "共享白板");
    // Index 0 is the workspace added just above, the only one in the list.
    Page().nick.OpenNickPrompt(0);
  }
  NickPrompt& Nick() { return Page().nick; }
  // Copying into a std::string lets EXPECT_EQ compare the text by value against the expected
  // strings.
  std::string Text() { return std::string(Nick().editor().Text()); }
  int Caret() { return Nick().editor().caret(); }
  // Each byte goes to the editor as its own key, as the input method delivers a double-byte
  // character as two char messages. The cast to uint8_t keeps bytes of 0x80 and above from turning
  // into negative key codes.
  void Keys(std::string_view bytes) {
    for (char c : bytes) Nick().NickEditorKey(static_cast<uint8_t>(c));
  }
};

// The limit is 23 bytes. Example: 22 letters plus the 2-byte 中 would make 24, so 中 is refused but
// a later 1-byte letter still fits; 21 letters plus 中 makes exactly 23 and is kept.
TEST_F(NickPromptTest, TypedTextStopsAtItsLimitAndNeverHoldsHalfACharacter) {
  const std::string a22(22, 'a'), a21(21, 'a');
  struct Case {
    const char* what;
    std::string typed;
    std::string expected;
  } cases[] = {
      {"30 letters", std::string(30, 'q'), std::string(23, 'q')},
      {"double-byte at 22 bytes", a22 + "中", a22},
      {"a letter still fits", a22 + "中x", a22 + "x"},
      {"double-byte at 21 bytes", a21 + "中", a21 + "中"},
      // The refused character's second byte is a letter's code: it goes with
      // its first byte, not into the text.
      {"refused pair with a low second byte", a22 + "\x81\x40", a22},
      {"then a letter", a22 + "\x81\x40" + "x", a22 + "x"},
      {"GBK pairs", "王\x81\x40z", "王\x81\x40z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopening the prompt empties the editor, so each case types into fresh text rather than
    // after the previous case's bytes.
    Nick().OpenNickPrompt(0);
    Keys(c.typed);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_EQ(Caret(), static_cast<int>(c.expected.size()));
    // No byte may be left waiting for its partner: a refused pair has consumed both of its bytes.
    EXPECT_EQ(g_pendingCharBytes, 0);
  }
}

// Unlike Keys(), Type() and Key() go through the page's key routing rather than calling the editor
// directly.
TEST_F(NickPromptTest, KeysReachTheEditorThroughThePage) {
  Type(std::string(30, 'k'));
  EXPECT_EQ(Text(), std::string(23, 'k'));
  Key(VK_HOME);
  EXPECT_EQ(Caret(), 0);

  Nick().OpenNickPrompt(0);
  // One byte is handled per frame, so after the first frame half of 李 is pending and the text is
  // still empty.
  input::Text("李");  // the input method's two bytes, one char message each
  Frame();
  EXPECT_EQ(g_pendingCharBytes, 1);
  Frame();
  EXPECT_EQ(Text(), "李");
  // A single Left steps over both bytes of 李, from 2 to 0.
  Key(VK_LEFT);
  EXPECT_EQ(Caret(), 0);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), "");
}

TEST_F(NickPromptTest, CaretMovesAndDeletesWholeCharacters) {
  Keys("ab中c");
  // "ab中c" is 5 bytes, so the caret at the end stands at 5.
  EXPECT_EQ(Caret(), 5);
  Nick().NickEditorKey(kKeyBackspace);
  EXPECT_EQ(Text(), "ab中");
  Nick().NickEditorKey(kKeyBackspace);  // both bytes of the character
  EXPECT_EQ(Text(), "ab");

  Keys("中c");
  // From 4 (after "ab中"), the first Left passes c to 4 and the second passes both bytes of 中 to 2.
  Nick().NickEditorKey(kKeyLeft);
  Nick().NickEditorKey(kKeyLeft);
  EXPECT_EQ(Caret(), 2);
  Nick().NickEditorKey(kKeyRight);
  EXPECT_EQ(Caret(), 4);
  Nick().NickEditorKey(kKeyLeft);
  Nick().NickEditorKey(kKeyDelete);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Caret(), 2);
  Keys("X");
  EXPECT_EQ(Text(), "abXc");
  Nick().NickEditorKey(kKeyEnd);
  EXPECT_EQ(Caret(), 4);
  Nick().NickEditorKey(kKeyRight);
  EXPECT_EQ(Caret(), 4);
  Nick().NickEditorKey(kKeyHome);
  Nick().NickEditorKey(kKeyBackspace);
  EXPECT_EQ(Text(), "abXc");
  // For "abXc" every byte starts a character; the expected array holds those starts, then the end
  // offset 4, then a -1 terminator.
  const int* starts = Nick().editor().charStarts();
  EXPECT_EQ(std::vector<int>(starts, starts + 6), (std::vector<int>{0, 1, 2, 3, 4, -1}));
}

TEST_F(NickPromptTest, SelectionCopyAndPaste) {
  // A known clipboard value is set first so that a Ctrl+C that copies nothing can be told apart
  // from one that copies.
  ASSERT_TRUE(ClipboardSetText("before"));
  Keys("abc");
  Nick().NickEditorKey(kKeyCtrlC);  // nothing selected: nothing copied
  std::string clip;
  ASSERT_TRUE(ClipboardGetText(&clip));
  EXPECT_EQ(clip, "before");
  Nick().NickEditorKey(kKeyCtrlA);
  Nick().NickEditorKey(kKeyCtrlC);
  ASSERT_TRUE(ClipboardGetText(&clip));
  EXPECT_EQ(clip, "abc");
  Keys("x");  // typing replaces the selection
  EXPECT_EQ(Text(), "x");

  struct Case {
    const char* what;
    std::string start, clipboard, expected;
  } cases[] = {
      {"40 letters", "", std::string(40, 'p'), std::string(23, 'p')},
      {"a character starting at 20 is kept", "", std::string(20, 'p') + "中zzzz",
       std::string(20, 'p') + "中z"},
      {"one starting at 21 would end on the last byte and is not", "", std::string(21, 'p') + "中zz",
       std::string(21, 'p')},
      {"one starting at 22 is not", "", std::string(22, 'p') + "中zz", std::string(22, 'p')},
      {"inserted at the caret", "ab", "中", "ab中"},
  };
  // A paste stops at the first character that would not fit and takes nothing after it. Example:
  // 20 p plus 中 makes 22, one z brings it to 23, and the rest is dropped. With 21 p, 中 is refused
  // and the following zz are not taken either, unlike typed keys.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Nick().OpenNickPrompt(0);
    Keys(c.start);
    ASSERT_TRUE(ClipboardSetText(c.clipboard));
    Nick().NickEditorKey(kKeyCtrlV);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_EQ(Caret(), static_cast<int>(c.expected.size()));
  }
  // With the whole text selected the paste replaces it.
  Nick().NickEditorKey(kKeyCtrlA);
  ASSERT_TRUE(ClipboardSetText("new"));
  Nick().NickEditorKey(kKeyCtrlV);
  EXPECT_EQ(Text(), "new");
  EXPECT_EQ(Nick().editor().selection(), FieldSelection::NONE);
}

TEST_F(NickPromptTest, EnterAndOkWithAnEmptyName) {
  // Enter with an empty name leaves the prompt open.
  Nick().NickEditorKey(kKeyEnter);
  EXPECT_TRUE(Nick().isOpen());
  // These are the OK button's coordinates at the fixture's window size.
  Click(649, 392);  // OK: closes without a join
  EXPECT_FALSE(Nick().isOpen());
  EXPECT_EQ(g_serviceConfig.userName[0], '\0');
  // An empty status text shows that no join was started.
  EXPECT_EQ(g_startLoad.StatusText(), "");
  Nick().OpenNickPrompt(0);
  Keys("x");
  Nick().NickEditorKey(kKeyEsc);
  EXPECT_FALSE(Nick().isOpen());
}

TEST_F(NickPromptTest, ConfirmedNameIsStoredAndStartsTheJoin) {
  Keys("小王");
  Nick().NickEditorKey(kKeyEnter);
  EXPECT_FALSE(Nick().isOpen());
  EXPECT_EQ(std::string(g_serviceConfig.userName), "小王");
  // Confirming writes a file named after the nickname with the .id extension in the fixture's
  // folder.
  EXPECT_TRUE(PathExists(dir_ + "/小王.id"));
  WaitForJoin();  // nothing listens there: the page shows the join's failure
  EXPECT_EQ(g_startLoad.StatusText(), "网络出现错误。");
  // Dropping the in-memory config and loading it again shows the name was written out, not only
  // held in g_serviceConfig.
  ForgetServiceConfig();
  ASSERT_EQ(LoadServiceConfig(), kServiceConfigOk);
  EXPECT_EQ(std::string(g_serviceConfig.userName), "小王");
}

TEST_F(NickPromptTest, NameThatWouldLeaveTheProgramFolderIsNotTaken) {
  // Each name holds a parent reference or a path separator of either kind; Enter must then leave
  // the prompt open, store nothing and start no join.
  for (const char* name : {"..", "../evil", "a/b", "a\\b"}) {
    SCOPED_TRACE(name);
    Nick().OpenNickPrompt(0);
    Keys(name);
    Nick().NickEditorKey(kKeyEnter);
    EXPECT_TRUE(Nick().isOpen());
    EXPECT_EQ(g_serviceConfig.userName[0], '\0');
    EXPECT_EQ(g_startLoad.StatusText(), "");
  }
  // Besides the parent-folder check, no .id file may appear in the folder at all.
  EXPECT_FALSE(PathExists(dir_ + "/../evil.id"));
  for (const auto& e : std::filesystem::directory_iterator(OsPath(dir_)))
    EXPECT_NE(e.path().extension(), ".id") << e.path();
}

}  // namespace
