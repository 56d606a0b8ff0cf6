// Copies of one card simulated in one workspace: each copy's case (record
// and body) and its memories of versions take the grid's place while that
// copy acts, and the versions it sends wait on a link to each other copy
// until a step delivers them.
//
// `CopiesTest` gives one card and what copies compare; `TypistsTest` plays
// scripts of typists, each typing at its own place (after the text it typed
// last), saving, receiving and leaving, and says whether every copy that
// remains ends with each text once and in its order.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apply_fixture.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/cases/content_order.h"
#include "board/cases/content_versions.h"
#include "board/cases/left_versions.h"
#include "board/cases/workspace_session.h"
#include "board/state/board_views.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/shown_board.h"
#include "platform/clock.h"

inline std::vector<QueuedChange>& SentVersions() {
  static std::vector<QueuedChange> sent;
  return sent;
}

inline void RecordSent(const QueuedChange& head) {
  if (head.event.code == CASE_CONTENT) SentVersions().push_back(head);
}

// One copy's case: its record, then its body.
using Copy = std::vector<char>;

class CopiesTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    ResetWorkspaceSession();
    SentVersions().clear();
    SetChangeEventSender(RecordSent);
    g_peerCount = 1;
    Show(0, 0);
    a_ = Add("甲", 0, 0);
    base_ = Snapshot(a_);
  }
  void TearDown() override {
    // What a landing told the user (a list element made here that went)
    // is told now, not into the next test's notices.
    RunMainThreadTasks();
    SentVersions().clear();
    ForgetCopies();
    ApplyTest::TearDown();
  }

 public:  // table rows act through these
  CCaseView* CardOfA() const { return g_caseViews[a_.slot]; }

  // The versions sent since the last call.
  static std::vector<QueuedChange> Sent() {
    SendQueuedChangeEvents();
    return std::move(SentVersions());
  }
  // What must be equal on every copy: all but the time each copy last
  // wrote the record and each user's own page, caret and scroll.
  static Copy Content(Copy copy) {
    std::memset(copy.data() + offsetof(CaseRecord, modifiedStamp), 0, sizeof(ObjectKey));
    std::memset(copy.data() + kEditorStateAt, 0, kEditorStateEnd - kEditorStateAt);
    copy[offsetof(CaseRecord, page)] = 0;
    return copy;
  }
  static std::string Body(const Copy& copy) { return copy.data() + kCaseRecordSize; }

  // The copy's workspace session takes the place of the one held: its
  // memory of versions, kept versions and cases, save outcomes, the merge
  // it has under way.
  void SessionOf(const Copy& copy) {
    if (copyActing_ == &copy) return;
    if (copyActing_) copySessions_[copyActing_] = TakeWorkspaceSession();
    PutWorkspaceSession(std::move(copySessions_[&copy]));
    copyActing_ = &copy;
  }
  // The copy's case takes the grid's place, its card with nothing unsaved;
  // its session too.
  void Become(const Copy& copy) {
    SessionOf(copy);
    std::memcpy(GetCaseRecord(a_), copy.data(), offsetof(CaseRecord, bodyLinkWord));
    std::memcpy(GetCaseBody(a_)->text, copy.data() + kCaseRecordSize, kCaseBodySize);
    CardOfA()->body.dirty = 0;
    // Its files hold what it holds, as each copy's own do.
    CriticalSectionGuard guard(g_caseStoreLock);
    EXPECT_EQ(SaveCaseRecord(2, a_), kCaseOk);
  }
  // Each copy's session forgotten.
  void ForgetCopies() {
    ResetWorkspaceSession();
    copySessions_.clear();
    copyActing_ = nullptr;
  }

  NodeRef a_{};
  Copy base_;
  const Copy* copyActing_ = nullptr;
  std::map<const Copy*, WorkspaceSession> copySessions_;
};

// A script word: "Xa" copy a types and saves (its version goes to every
// other copy), "ta" types and leaves it unsaved, "Ya" and "ya" the same at
// the end of the line all copies share, "Za" and "za" the same with a word
// and a space on the card's last line (TypeOnLastLine), "Ka" and "ka" one
// Backspace at the end of a's last text, saved or not, "Ea" erases the last text
// a typed and still holds and saves, "ea" erases it unsaved, "Sa" shows
// another board on a (its card goes, saved as a board switch saves it) or
// shows the card's board again, "ab" the next version from a reaches b,
// "La" a leaves; a count before a word repeats it. The clock moves a minute
// and more before each step, so the versions order as they are made; after
// CrossStamps the versions of one moment order as their random stamps fall,
// as between programs. At the end what is typed is saved, every card shown
// and whatever was sent arrives.
class TypistsTest : public CopiesTest {
 protected:
  struct Typist {
    Copy saved, shown;  // as its files hold it; as its card shows it
    bool typing = false;
    bool gone = false;
    bool away = false;  // another board is shown: the card is not
    std::vector<std::string> typed, erased;
    std::vector<std::string> savedTyped, savedErased;  // as in the last version it saved
    std::string whole;  // the text typed last as typed, while some of it stands
    WorkspaceSession session;  // while another copy acts
    // Typing key by key (Key): the keys still to press of the word under
    // way ('\b' a Backspace), the words finished, and the caret as the
    // editor holds it (SIZE_MAX: the typist presses Ctrl+End first).
    std::string keys;
    std::vector<std::string> words;
    size_t caret = SIZE_MAX;
    size_t typedBefore = 0;  // of it, what the typist typed right before the caret, as the editor counts it
    std::string underWay;    // what stands of the word under way, right before the caret
  };

  // A typist whose copy holds the card as first made.
  Typist NewTypist() const {
    Typist t;
    t.saved = t.shown = base_;
    return t;
  }

  // Versions made within a minute of each other order as their stamps'
  // random milliseconds fall, drawn from `seed`.
  void CrossStamps(uint64_t seed) {
    clockStep_ = 1000;
    SeedContentStampSpread(seed);
  }

  // The copy's case, card and session take the grid's place.
  void Act(size_t i) {
    clock_.Advance(clockStep_);
    if (acting_ != i) {
      if (CCaseView* card = CardOfA()) card->body.dirty = 0;  // what it held is the last copy's
      if (acting_ < typists_.size()) typists_[acting_].session = TakeWorkspaceSession();
      PutWorkspaceSession(std::move(typists_[i].session));
      acting_ = i;
    }
    const Typist& t = typists_[i];
    if (t.away != !IsShownBoard(0, 0)) Show(0, t.away ? 1 : 0);
    std::memcpy(GetCaseRecord(a_), t.saved.data(), offsetof(CaseRecord, bodyLinkWord));
    std::memcpy(GetCaseBody(a_)->text, t.saved.data() + kCaseRecordSize, kCaseBodySize);
    CriticalSectionGuard guard(g_caseStoreLock);
    EXPECT_EQ(SaveCaseRecord(2, a_), kCaseOk);
    std::memcpy(GetCaseRecord(a_), t.shown.data(), offsetof(CaseRecord, bodyLinkWord));
    std::memcpy(GetCaseBody(a_)->text, t.shown.data() + kCaseRecordSize, kCaseBodySize);
    if (t.away) return;
    CardOfA()->body.dirty = t.typing ? kBodyDirtyContent : 0;
    const size_t caret = keys_ ? std::min(t.caret, Body(t.shown).size()) : Caret(i);
    BodyLayout& layout = CardOfA()->bodyLayout;
    layout.caretOffset = layout.typedEnd = static_cast<int32_t>(caret);
    layout.typedBefore = keys_ ? static_cast<int32_t>(t.typedBefore) : 0;
  }
  // After the text the copy typed last, else at the end of the first line.
  size_t Caret(size_t i) const {
    const std::string body = Body(typists_[i].shown);
    if (!typists_[i].typed.empty()) {
      const size_t at = body.rfind(typists_[i].typed.back());
      if (at != std::string::npos) return at + typists_[i].typed.back().size();
    }
    return std::min(body.find('\n'), body.size());
  }
  // What the copy holds and sent once it has acted.
  void Acted(size_t i) {
    Typist& t = typists_[i];
    t.shown = Snapshot(a_);
    t.typing = !t.away && (CardOfA()->body.dirty & kBodyDirtyContent) != 0;
    // The editor's caret, where a landing put it; a board switch loses it.
    if (keys_ && t.caret != SIZE_MAX) {
      t.caret = t.away ? SIZE_MAX : static_cast<size_t>(std::max(CardOfA()->bodyLayout.caretOffset, 0));
      t.typedBefore = t.away ? 0 : static_cast<size_t>(TypedBeforeCaret(CardOfA()->bodyLayout));
    }
    if (!t.typing) {
      t.saved = t.shown;
      t.savedTyped = t.typed;
      t.savedErased = t.erased;
    }
    for (QueuedChange& sent : Sent()) {
      sent.from = From(i);
      for (size_t to = 0; to < typists_.size(); ++to)
        if (to != i) links_[{i, to}].push_back(sent);
    }
  }
  // The copy's card holds `body`, changed here and not saved.
  void Write(size_t i, const std::string& body) {
    CaseBody* b = GetCaseBody(a_);
    std::memset(b->text, 0, kCaseBodySize);
    std::memcpy(b->text, body.data(), body.size());
    CardOfA()->body.dirty |= kBodyDirtyContent;
    Acted(i);
  }
  // At its own place a text ends in a stop ("a3;"); at the end of the
  // line every copy shares, as a word whose version went out before its
  // typist typed a mark after it ("a003"): the next text typed there runs
  // into it.
  void Type(size_t i, bool atLineEnd = false) {
    if (typists_[i].away) Switch(i);  // the user goes back to the card
    Act(i);
    Typist& t = typists_[i];
    std::string body = Body(t.shown);
    const size_t n = t.typed.size() + t.erased.size();
    std::string text(1, static_cast<char>('a' + i));
    if (atLineEnd) text += std::string(n < 10 ? 2 : n < 100 ? 1 : 0, '0') + std::to_string(n);
    else text += std::to_string(n);
    if (!atLineEnd || !glued_) text += ";";
    const size_t at = atLineEnd ? std::min(body.find('\n'), body.size()) : Caret(i);
    body.insert(at, text);
    t.typed.push_back(text);
    Write(i, body);
  }
  // A word and a space typed on the card's last line as a typist does
  // who pressed Ctrl+End while the card held line feeds alone: the first
  // at the end of the line's text (where the caret stood while there is
  // none), each later one after the typist's own last text; the layout
  // then keeps three line feeds at the end, as a card does (erased text
  // leaves those it added).
  void TypeOnLastLine(size_t i) {
    if (typists_[i].away) Switch(i);
    Act(i);
    Typist& t = typists_[i];
    std::string body = Body(t.shown);
    const std::string text = std::string(1, static_cast<char>('a' + i)) +
                             std::to_string(t.typed.size() + t.erased.size()) + " ";
    const size_t end = body.find_last_not_of('\n');
    const size_t at = !t.typed.empty()            ? Caret(i)
                      : end != std::string::npos ? end + 1
                                                 : std::min(body.size(), Body(base_).size() - 1);
    body.insert(at, text);
    while (body.size() < 3 || body.compare(body.size() - 3, 3, "\n\n\n") != 0) body.push_back('\n');
    t.typed.push_back(text);
    t.whole = text;
    Write(i, body);
  }
  // One Backspace at the end of the text the copy typed last, while it
  // holds some of it: a text backspaced to nothing is erased.
  void Backspace(size_t i) {
    if (typists_[i].away) Switch(i);
    Act(i);
    Typist& t = typists_[i];
    std::string body = Body(t.shown);
    const size_t at = t.typed.empty() ? std::string::npos : body.rfind(t.typed.back());
    if (at == std::string::npos || t.whole.empty()) return Acted(i);
    std::string& last = t.typed.back();
    body.erase(at + last.size() - 1, 1);
    last.pop_back();
    if (last.empty()) {
      t.erased.push_back(std::move(t.whole));
      t.whole.clear();
      t.typed.pop_back();
    }
    Write(i, body);
  }
  // The copy's typist presses its next key on the card's last line: a
  // letter, a space or a Backspace at the editor's caret, versions going
  // out between any two keys. Each word is typed with a space after it;
  // every fifth or so is first typed with an "x" before it and backspaced
  // away whole, then typed right. The typist presses Ctrl+End before its
  // first key and once back from another board, which it shows only
  // between words. The layout keeps three line feeds at the end.
  void Key(size_t i) {
    if (typists_[i].away) Switch(i);
    Typist& t = typists_[i];
    if (t.keys.empty()) {
      const size_t n = t.words.size();
      const std::string word = std::string(1, static_cast<char>('a' + i)) + std::to_string(n);
      if ((n * 7 + i * 3) % 5 == 0) t.keys = "x" + word + " " + std::string(word.size() + 2, '\b');
      t.keys += word + " ";
    }
    Act(i);
    std::string body = Body(t.shown);
    size_t caret = t.caret;
    if (caret == SIZE_MAX) {  // Ctrl+End: after the last line's text
      const size_t end = body.find_last_not_of('\n');
      caret = end != std::string::npos ? end + 1 : std::min(body.size(), Body(base_).size() - 1);
      t.typedBefore = 0;
    }
    caret = std::min(caret, body.size());
    // The typist's own word stands right before its caret, as it typed it.
    if (screen_.empty() && (caret < t.underWay.size() || body.compare(caret - t.underWay.size(), t.underWay.size(), t.underWay) != 0))
      screen_ = std::string(1, static_cast<char>('a' + i)) + " typed [" + t.underWay + "] and sees [" +
                body.substr(0, caret) + "|" + body.substr(caret) + "] at step " + std::to_string(step_);
    const char key = t.keys.front();
    t.keys.erase(0, 1);
    if (key != '\b') {
      body.insert(caret++, 1, key), t.underWay.push_back(key), ++t.typedBefore;
    } else if (caret > 0) {
      body.erase(--caret, 1), t.underWay.pop_back();
      t.typedBefore -= t.typedBefore > 0 ? 1 : 0;
    }
    if (t.keys.empty()) t.underWay.clear();
    if (t.keys.empty()) t.words.push_back(std::string(1, static_cast<char>('a' + i)) + std::to_string(t.words.size()));
    while (body.size() < 3 || body.compare(body.size() - 3, 3, "\n\n\n") != 0) body.push_back('\n');
    t.caret = caret;
    BodyLayout& layout = CardOfA()->bodyLayout;
    layout.caretOffset = layout.typedEnd = static_cast<int32_t>(caret);
    layout.typedBefore = static_cast<int32_t>(t.typedBefore);
    Write(i, body);
  }
  // Empty when the text of every copy, between the line feeds round it, is
  // one line of the words typed key by key, each with the one space typed
  // after it, each typist's in its order, and nothing else.
  std::string KeysFault() const {
    if (!screen_.empty()) return screen_;
    const std::string body = Body(typists_[0].shown);
    for (size_t i = 1; i < typists_.size(); ++i)
      if (!(Content(typists_[i].shown) == Content(typists_[0].shown)))
        return "copy " + std::to_string(i) + " holds [" + Body(typists_[i].shown) + "] against [" + body + "]";
    const size_t from = std::min(body.find_first_not_of('\n'), body.size());
    const size_t to = body.find_last_not_of('\n') + 1;
    const std::string text = from < to ? body.substr(from, to - from) : std::string();
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; in >> token;) tokens.push_back(token);
    size_t spaces = 0, words = 0;
    for (char c : text) spaces += c == ' ' ? 1 : 0;
    for (const Typist& t : typists_) words += t.words.size();
    if (text.find_first_not_of(' ', 0) != 0 && !text.empty()) return "text before the first word in [" + text + "]";
    if (text.find_first_of("\nx") != std::string::npos || spaces != words || tokens.size() != words)
      return "text nobody typed in [" + text + "]";
    for (const Typist& t : typists_) {
      size_t next = 0;
      for (const std::string& token : tokens)
        if (next < t.words.size() && token == t.words[next]) ++next;
      if (next != t.words.size()) return t.words[next] + " missing or out of order in [" + text + "]";
    }
    return {};
  }

  // The last text the copy typed, backspaced over; the caret stays after
  // the text it typed before.
  void Erase(size_t i) {
    if (typists_[i].away) Switch(i);
    Act(i);
    Typist& t = typists_[i];
    std::string body = Body(t.shown);
    const size_t at = t.typed.empty() ? std::string::npos : body.rfind(t.typed.back());
    if (at == std::string::npos) return Acted(i);
    body.erase(at, t.typed.back().size());
    t.erased.push_back(t.typed.back());
    t.typed.pop_back();
    Write(i, body);
  }
  // Another board shown, or the card's board again: going, the card is
  // saved as a board switch saves it; coming back it shows what the files
  // hold, as the board's load reads them.
  void Switch(size_t i) {
    Act(i);
    Typist& t = typists_[i];
    if (!t.away) UnloadBoardViews(0, 0, 0);
    t.away = !t.away;
    Show(0, t.away ? 1 : 0);
    Acted(i);
  }
  void SaveOn(size_t i) {
    Act(i);
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      EXPECT_EQ(SaveDirtyCardWithLockHeld(*CardOfA(), a_), kCaseOk);
    }
    Acted(i);
  }
  // Each copy's address.
  static uint32_t From(size_t i) { return 0x7F000001u + static_cast<uint32_t>(i); }
  // What the program does once the connection from a copy that left has
  // ended and all it sent has landed.
  void Merge(size_t i, size_t left) {
    Act(i);
    MergeVersionsLeftBy(From(left));
    FinishLeftMerges();  // each lands a frame or more later, before this copy acts on
    Acted(i);
  }
  // The copy leaves: what it typed and did not save goes with it, what it
  // sent still arrives, nothing more reaches it.
  void Leave(size_t i) {
    Typist& t = typists_[i];
    t.gone = true;
    t.typed = t.savedTyped;
    t.erased = t.savedErased;
    for (size_t j = 0; j < typists_.size(); ++j) {
      links_[{j, i}].clear();
      if (j != i && !typists_[j].gone && links_[{i, j}].empty()) Merge(j, i);
    }
  }
  bool Deliver(size_t from, size_t to) {
    std::deque<QueuedChange>& waiting = links_[{from, to}];
    if (waiting.empty() || typists_[to].gone) return false;
    const QueuedChange version = std::move(waiting.front());
    waiting.pop_front();
    Act(to);
    ApplyChange(version);
    Acted(to);
    if (typists_[from].gone && waiting.empty()) Merge(to, from);
    return true;
  }
  // Runs the script on `copies` copies; false when the copies still sent
  // versions to each other long after the script's end (a merge answered
  // by a merge for ever).
  bool Run(const std::string& script, size_t copies = 3) {
    typists_.assign(copies, NewTypist());
    links_.clear();
    acting_ = SIZE_MAX;
    ResetWorkspaceSession();
    std::istringstream words(script);
    std::string word;
    screen_.clear();
    step_ = 0;
    while (words >> word) {
      ++step_;
      int times = 1;
      if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        times = std::stoi(word);
        word = word.substr(word.find_first_not_of("0123456789"));
      }
      const size_t copy = static_cast<size_t>(word[1] - 'a');
      for (int n = 0; n < times && !typists_[copy].gone; ++n) {
        if (word[0] == 'X') Type(copy), SaveOn(copy);
        else if (word[0] == 't') Type(copy);
        else if (word[0] == 'Y') Type(copy, true), SaveOn(copy);
        else if (word[0] == 'y') Type(copy, true);
        else if (word[0] == 'Z') TypeOnLastLine(copy), SaveOn(copy);
        else if (word[0] == 'z') TypeOnLastLine(copy);
        else if (word[0] == 'P') Key(copy), SaveOn(copy);
        else if (word[0] == 'p') Key(copy);
        else if (word[0] == 'K') Backspace(copy), SaveOn(copy);
        else if (word[0] == 'k') Backspace(copy);
        else if (word[0] == 'E') Erase(copy), SaveOn(copy);
        else if (word[0] == 'e') Erase(copy);
        else if (word[0] == 'S' && (!keys_ || typists_[copy].keys.empty())) Switch(copy);  // between words
        else if (word[0] == 'L') Leave(copy);
        else Deliver(static_cast<size_t>(word[0] - 'a'), copy);
      }
    }
    // Whatever is typed is saved, whatever was sent arrives: a round at a
    // time, each link one version a round; the longest scripts leave a few
    // hundred on a link.
    for (size_t i = 0; i < copies; ++i)
      if (typists_[i].away && !typists_[i].gone) Switch(i);
    for (size_t i = 0; i < copies; ++i)  // each typist ends the word under way
      while (!typists_[i].keys.empty() && !typists_[i].gone) Key(i);
    bool moved = true;
    for (int round = 0; moved && round < 4000; ++round) {
      moved = false;
      for (size_t i = 0; i < copies; ++i) {
        if (typists_[i].typing && !typists_[i].gone) SaveOn(i), moved = true;
        for (size_t j = 0; j < copies; ++j)
          if (i != j) moved = Deliver(i, j) || moved;
      }
    }
    acting_ = SIZE_MAX;
    ResetWorkspaceSession();
    return !moved;
  }

  // Empty when every copy that remains ends with one body holding each
  // text saved anywhere (and typed on a copy that remains) once and, when
  // `inOrder`, in its order; else what is wrong.
  std::string Fault(bool inOrder = true) const {
    const Typist* first = nullptr;
    for (const Typist& t : typists_)
      if (!t.gone && !first) first = &t;
    const std::string body = Body(first->shown);
    for (size_t i = 0; i < typists_.size(); ++i) {
      if (!typists_[i].gone && !(Content(typists_[i].shown) == Content(first->shown)))
        return "copy " + std::to_string(i) + " holds " + Body(typists_[i].shown) + " against " + body;
      size_t after = 0;
      for (const std::string& text : typists_[i].typed) {
        const size_t at = body.find(text, inOrder ? after : 0);
        if (at == std::string::npos) return text + " missing or out of order in " + body;
        if (body.find(text, at + 1) != std::string::npos) return text + " twice in " + body;
        after = at + text.size();
      }
      for (const std::string& text : typists_[i].erased)
        if (body.find(text) != std::string::npos) return text + " erased and back in " + body;
    }
    if (oneLine_) {  // the card held line feeds alone: every text on one line, the line feeds after it
      const size_t text = body.find_last_not_of('\n') + 1;
      if (body.find('\n', body.find_first_not_of('\n')) < text) return "a line feed nobody typed in " + body;
    }
    return {};
  }

  ManualClock clock_;
  uint64_t clockStep_ = 70000;
  bool glued_ = true;  // texts typed at the line's end end in no mark
  bool oneLine_ = false;  // every text was typed on one line
  bool keys_ = false;     // the typists type key by key (Key)
  std::string screen_;    // the first typist who saw its word broken
  int step_ = 0;
  std::vector<Typist> typists_;
  std::map<std::pair<size_t, size_t>, std::deque<QueuedChange>> links_;
  size_t acting_ = SIZE_MAX;
};

// A script of `words` steps drawn from `seed` for typists on the card's
// last line: words with a space after each, saved or not, one in five
// backspaced over a letter at a time (each Backspace saved or not) and
// typed again, deliveries along the six links and board switches.
inline std::string LastLineScript(uint32_t seed, int words) {
  std::mt19937 draw(seed);
  std::string script;
  const auto add = [&](char op, char copy) { script += std::string(script.empty() ? "" : " ") + op + copy; };
  for (int w = 0; w < words; ++w) {
    const uint32_t pick = draw() % 12;
    const char from = static_cast<char>('a' + draw() % 3);
    char to = static_cast<char>('a' + draw() % 2);
    if (to >= from) ++to;
    if (pick < 3) {
      add(draw() % 2 ? 'Z' : 'z', from);
      if (draw() % 5 == 0)
        for (int k = 0; k < 4; ++k) add(draw() % 3 == 0 ? 'K' : 'k', from);
    } else if (pick == 3) {
      add('S', from);
    } else {
      add(from, to);
    }
  }
  return script;
}

// A script of `steps` steps drawn from `seed` for typists on the card's
// last line typing key by key: keys (a version going out after one in
// three), deliveries along the six links and now and then a board switch.
inline std::string LastLineKeysScript(uint32_t seed, int steps) {
  std::mt19937 draw(seed);
  std::string script;
  for (int w = 0; w < steps; ++w) {
    const uint32_t pick = draw() % 20;
    const char from = static_cast<char>('a' + draw() % 3);
    char to = static_cast<char>('a' + draw() % 2);
    if (to >= from) ++to;
    if (!script.empty()) script += ' ';
    if (pick < 12) script += {draw() % 3 == 0 ? 'P' : 'p', from};
    else if (pick == 12) script += {'S', from};
    else script += {from, to};
  }
  return script;
}

// A script of `words` steps drawn from `seed`: saves (a quarter), typing
// left unsaved, and deliveries along the six links of three copies; with
// `leave`, one copy leaves at a step among the first 30; with `erase`,
// erasures (saved or not) and board switches besides; with `lineEnd`, half
// the typing at the end of the line all copies share.
inline std::string RandomScript(uint32_t seed, int words, bool leave = false, bool erase = false,
                                bool lineEnd = false) {
  std::mt19937 draw(seed);
  const int leaveAt = leave ? static_cast<int>(draw() % 30) : -1;
  std::string script;
  for (int w = 0; w < words; ++w) {
    const uint32_t pick = draw() % (erase ? 16 : 12);
    const char from = static_cast<char>('a' + draw() % 3);
    char to = static_cast<char>('a' + draw() % 2);
    if (to >= from) ++to;
    if (!script.empty()) script += ' ';
    if (w == leaveAt) script += {'L', from};
    else if (pick < 4 && lineEnd && draw() % 2 == 0) script += {pick < 3 ? 'Y' : 'y', from};
    else if (pick < 3) script += {'X', from};
    else if (pick < 4) script += {'t', from};
    else if (pick >= 15) script += {'S', from};
    else if (pick >= 13) script += {'E', from};
    else if (pick >= 12) script += {'e', from};
    else script += {from, to};
  }
  return script;
}
