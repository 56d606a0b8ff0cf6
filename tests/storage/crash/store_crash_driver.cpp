// A workspace edited without pause, to be killed at any moment, and the
// check of what the kill left.
//
//   store_crash_driver edit FOLDER SEED   opens, says "editing", edits until killed
//   store_crash_driver check FOLDER       0 when the workspace passes
//   store_crash_driver selftest FOLDER    0 when the check fails a body put
//                                         back to an older save, as it must
//
// Every record and body the editor writes carries one generation number
// through its whole length (the titles of all content slots, the whole
// body text), so a file written half new, half old shows two numbers; a
// board carries the generation of its last save in its view origin.
// Generations only grow, from one editor to the next (SEED is the round).
//
// Saves are made on the disk by the store's writer after they return; the
// editor lets several queue up, then waits for the writer and appends a
// line for each save that landed to FOLDER/journal (one write, so a kill
// leaves whole lines): a completed save the workspace no longer shows
// after the kill was lost, whether in the record or in the body. A kill
// among queued saves must leave the files whole and in an order the open
// takes. The check
// fails on a completed save missing, a torn or cut file, a workspace that
// does not open, and a store temporary still there once it has opened.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_writer.h"
#include "storage/temporary_sweep.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCasesPerBoard = 40;
constexpr int kBoardsToFill = 6;  // live boards; the oldest goes when all are full
constexpr uint32_t kGenerationsPerRound = 1000000;

LoadResult Open(const std::string& folder) {
  ClearWorkspaceStores();
  if (SetWorkspacePath((folder + "/ws.tqs").c_str()) != kHeaderOk) return kLoadNoFrameRoot;
  if (OpenWorkspaceHeader() != kHeaderOk) return kLoadNoFrameRoot;
  if (LoadTimelineIndex() != kTimelineOk) return kLoadNoFrameRoot;
  RepairWorkspace();
  return LoadWorkspace();
}

std::string Stamp(uint32_t generation) {
  char text[16];
  std::snprintf(text, sizeof text, "g%010u|", generation);
  return text;
}

// The stamp repeated through the whole body and every slot title.
void Fill(CaseRecord* record, CaseBody* body, uint32_t generation) {
  const std::string stamp = Stamp(generation);
  for (auto& slot : record->contents) std::snprintf(slot.title, sizeof slot.title, "%s", stamp.c_str());
  record->x = static_cast<int32_t>(generation);
  for (size_t i = 0; i + 1 < sizeof body->text; ++i) body->text[i] = stamp[i % stamp.size()];
  body->text[sizeof body->text - 1] = '\0';
}

// The one generation a record (and its body) carries; -1 when it carries
// none or several.
int64_t RecordGeneration(const CaseRecord& record) {
  const char* first = record.contents[0].title;
  for (const auto& slot : record.contents)
    if (std::strcmp(slot.title, first) != 0) return -1;
  if (first[0] == '\0') return 0;  // as the new case was made, before its first save
  unsigned g = 0;
  return std::sscanf(first, "g%010u|", &g) == 1 ? g : -1;
}

int64_t BodyGeneration(const CaseBody& body) {
  unsigned g = 0;
  if (std::sscanf(body.text, "g%010u|", &g) != 1) return -1;
  const std::string stamp = Stamp(g);
  for (size_t i = 0; i + 1 < sizeof body.text; ++i)
    if (body.text[i] != stamp[i % stamp.size()]) return -1;
  return g;
}

std::string KeyText(const ObjectKey& key) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u-%08X", key.year, key.month, key.day,
                key.hour, key.minute, key.second, key.serial);
  return text;
}

// The completed saves, appended one whole line at a time.
class Journal {
 public:
  explicit Journal(const std::string& folder)
      : fd_(::open((folder + "/journal").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}
  ~Journal() { ::close(fd_); }
  // A save handed to the writer: journaled once it has landed.
  void Add(const std::string& line) { pending_.push_back(line); }
  // Journaled now, before it is done.
  void AddNow(const std::string& line) {
    const std::string whole = line + "\n";
    if (::write(fd_, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size())) std::abort();
  }
  // Waits for the writer; the saves queued so far are completed when every
  // write landed.
  void Landed() {
    // Only this journal's saves: a wait elsewhere (a write made at once)
    // tells nothing away from it.
    if (FinishStoreWrites(std::exchange(since_, MarkStoreWrites())))
      for (const std::string& line : pending_) AddNow(line);
    pending_.clear();
  }

 private:
  int fd_;
  std::vector<std::string> pending_;
  StoreWriteMark since_ = MarkStoreWrites();
};

// A live board of frame 0 with room for a case, or -1.
int BoardWithRoom() {
  for (uint32_t j = 0; j < g_frameTable[0].header.boardCount; ++j) {
    const BoardRecord* board = GetBoardRecord(0, static_cast<int>(j));
    if (board && board->caseCount < static_cast<uint32_t>(kCasesPerBoard)) return static_cast<int>(j);
  }
  return -1;
}

std::vector<int> LiveBoards() {
  std::vector<int> live;
  for (uint32_t j = 0; j < g_frameTable[0].header.boardCount; ++j)
    if (GetBoardRecord(0, static_cast<int>(j))) live.push_back(static_cast<int>(j));
  return live;
}

// A board to put a new case on: one with room, or a new one, the oldest
// full one deleted first once there are enough. -1 when none can be made.
int BoardForNewCase(Journal& journal) {
  int board = BoardWithRoom();
  if (board >= 0) return board;
  std::vector<int> live = LiveBoards();
  if (static_cast<int>(live.size()) >= kBoardsToFill) {
    // Said before it is done: its cases are no longer looked for, whether
    // the kill came before or after the deletion.
    journal.AddNow("delete " + KeyText(GetBoardRecord(0, live[0])->ownKey));
    if (DeleteBoard(NodeRef{kNodeCase, 0, live[0], 0}) != kBoardOk) return -1;
  }
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  RefResult<BoardResult> made = CreateBoard("板", &key, -1, 0);
  return made.status == kBoardOk ? made.ref.board : -1;
}

int Edit(const std::string& folder, unsigned seed) {
  if (Open(folder) < 0) return 3;
  Journal journal(folder);
  // Whoever kills the editor waits for this line, so that the kill lands
  // among the edits rather than in the open.
  std::printf("editing\n");
  std::fflush(stdout);
  std::mt19937 rng(seed);
  uint32_t generation = seed * kGenerationsPerRound;
  for (;;) {
    ++generation;
    if (generation % 8 == 0) journal.Landed();
    std::vector<NodeRef> cases;
    ForEachLoadedCase([&](const NodeRef& ref, CaseRecord*) { cases.push_back(ref); });
    const unsigned pick = rng() % 16;
    if (pick < 3 || cases.empty()) {
      const int board = BoardForNewCase(journal);
      if (board < 0) continue;
      auto record = std::make_unique<CaseRecord>();
      auto body = std::make_unique<CaseBody>();
      Fill(record.get(), body.get(), generation);
      ObjectKey key{};
      MakeObjectKey(kKindCaseNote, &key);
      RefResult<CaseResult> made = StoreNewCase("案例", &key, 1, 0, board, std::move(body));
      if (made.status != kCaseOk) continue;
      Fill(GetCaseRecord(made.ref), GetCaseBody(made.ref), generation);
      if (SaveCaseRecord(2, made.ref) != kCaseOk) continue;
      journal.Add("case " + KeyText(key) + " " + std::to_string(generation) + " " +
                  KeyText(GetBoardRecord(0, board)->ownKey));
    } else if (pick < 14) {
      // The autosave of an edited card: record and body.
      const NodeRef ref = cases[rng() % cases.size()];
      Fill(GetCaseRecord(ref), GetCaseBody(ref), generation);
      if (SaveCaseRecord(2, ref) != kCaseOk) continue;
      journal.Add("case " + KeyText(GetCaseRecord(ref)->ownKey) + " " + std::to_string(generation) +
                  " " + KeyText(GetBoardRecord(ref.frame, ref.board)->ownKey));
    } else if (pick == 14) {
      const NodeRef ref = cases[rng() % cases.size()];
      BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
      board->viewX = static_cast<int32_t>(generation);
      if (SaveBoardRecord(NodeRef{kNodeCase, ref.frame, ref.board, 0}) != kBoardOk) continue;
      journal.Add("board " + KeyText(board->ownKey) + " " + std::to_string(generation));
    } else if (g_problemTable.root.count > 0) {
      SaveProblemElement(0, static_cast<int>(generation % kProblemElements));
      SaveSentry(0);
    }
  }
}

// The size each kind of workspace file has, from its name.
int64_t ExpectedSize(const fs::path& path) {
  const std::string name = path.filename().string();
  auto ends = [&](const char* tail) {
    return name.size() >= std::strlen(tail) && name.compare(name.size() - std::strlen(tail), std::string::npos, tail) == 0;
  };
  const std::string parent = path.parent_path().filename().string();
  if (ends(".case")) return kCaseRecordSize;
  if (name == "root.frame") return kFrameRootSize;
  if (ends(".frame")) return kBoardRecordSize;
  if (name == "root.timeline") return kTimelineRootSize;
  if (ends(".timeline")) return kTimelineMonthSize;
  if (name == "root.problem") return kProblemRootSize;
  if (ends(".problem")) return kProblemRecordSize;
  if (name == "root.sentry") return kSentryRootSize;
  if (ends(".sentry")) return kSentryRecordSize;
  if (parent == "frame" && name.find('.') == std::string::npos) return kFrameHeaderSize;
  return -1;
}

// The store temporaries in the workspace folder and beside its header.
int Temporaries(const std::string& folder) {
  int n = 0;
  const fs::path root = fs::path(folder) / "ws";
  if (fs::exists(root))
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_symlink() || !entry.is_regular_file()) continue;
      const std::string in = fs::relative(entry.path().parent_path(), root).string();
      n += IsStoreTemporaryName(entry.path().filename().string(), in == "." ? "" : in);
    }
  // "ws.tqs.tmp~XXXXXX", a cut save of the header.
  const std::string header = "ws.tqs" + std::string(kRewriteTemporaryMark);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    n += name.size() == header.size() + kRewriteTemporaryRandomLength &&
         name.rfind(header, 0) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(header.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c); });
  }
  return n;
}

struct Completed {
  std::map<std::string, std::pair<int64_t, std::string>> cases;  // key: generation, board
  std::map<std::string, int64_t> boards;                          // key: generation
  std::set<std::string> deletedBoards;
};

Completed ReadJournal(const std::string& folder) {
  Completed done;
  std::ifstream in(folder + "/journal");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what, key, board;
    int64_t generation = 0;
    words >> what >> key;
    if (what == "case" && words >> generation >> board) {
      auto& last = done.cases[key];
      if (generation > last.first) last = {generation, board};
    } else if (what == "board" && words >> generation) {
      done.boards[key] = std::max(done.boards[key], generation);
    } else if (what == "delete") {
      done.deletedBoards.insert(key);
    }
  }
  return done;
}

int Check(const std::string& folder) {
  int faults = 0;
  const int left = Temporaries(folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Originals kept by a repair are copies of what was there, whole or not.
    if (entry.path().string().find("/repair/") != std::string::npos) continue;
    int64_t expected = ExpectedSize(entry.path());
    if (expected >= 0 && static_cast<int64_t>(entry.file_size()) != expected) {
      std::printf("cut file: %s (%ju bytes)\n", entry.path().c_str(), static_cast<uintmax_t>(entry.file_size()));
      ++faults;
    }
  }
  LoadResult opened = Open(folder);
  if (opened < 0) {
    std::printf("the workspace does not open: %d\n", static_cast<int>(opened));
    return 1;
  }
  const int stray = Temporaries(folder);
  if (stray > 0) {
    std::printf("%d store temporaries still there after the open\n", stray);
    ++faults;
  }
  // Case key: the generations of its record and of its body. The two are
  // two writes: a kill between them leaves each whole, at generations of
  // their own, and each at least what the journal says was completed.
  std::map<std::string, std::pair<int64_t, int64_t>> loaded;
  ForEachLoadedCase([&](const NodeRef& ref, CaseRecord* record) {
    const CaseBody* body = GetCaseBody(ref);
    const int64_t g = RecordGeneration(*record);
    const int64_t b = body ? BodyGeneration(*body) : -1;
    if (g < 0 || b < 0) {
      std::printf("torn case at %d/%d/%d\n", ref.frame, ref.board, ref.slot);
      ++faults;
    }
    loaded[KeyText(record->ownKey)] = {g, b};
  });
  std::map<std::string, int64_t> boards;
  for (uint32_t j = 0; j < g_frameTable[0].header.boardCount; ++j)
    if (const BoardRecord* board = GetBoardRecord(0, static_cast<int>(j)))
      boards[KeyText(board->ownKey)] = board->viewX;

  const Completed done = ReadJournal(folder);
  int lost = 0;
  for (const auto& [key, last] : done.cases) {
    if (done.deletedBoards.count(last.second)) continue;
    auto found = loaded.find(key);
    if (found == loaded.end() || found->second.first < last.first ||
        found->second.second < last.first) {
      std::printf("lost save: case %s, generation %lld completed, %s\n", key.c_str(),
                  static_cast<long long>(last.first),
                  found == loaded.end()
                      ? "the case is gone"
                      : ("found record " + std::to_string(found->second.first) + ", body " +
                         std::to_string(found->second.second))
                            .c_str());
      ++lost;
    }
  }
  for (const auto& [key, generation] : done.boards) {
    if (done.deletedBoards.count(key)) continue;
    auto found = boards.find(key);
    if (found == boards.end() || found->second < generation) {
      std::printf("lost save: board %s, generation %lld completed\n", key.c_str(),
                  static_cast<long long>(generation));
      ++lost;
    }
  }
  faults += lost;
  std::printf("%zu cases, %zu completed saves checked, %d faults, %d temporaries left by the kill, "
              "%d after the open\n",
              loaded.size(), done.cases.size() + done.boards.size(), faults, left, stray);
  CloseWorkspaceHeader();
  return faults == 0 ? 0 : 1;
}

// The check itself, tried on a fault it must find: a case saved twice, then
// its body file put back to the first save, as a lost write would leave it.
int SelfTest(const std::string& folder) {
  if (Open(folder) < 0) return 3;
  std::string oldBody;
  {
    Journal journal(folder);
    const int board = BoardForNewCase(journal);
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    RefResult<CaseResult> made = StoreNewCase("案例", &key, 1, 0, board, std::make_unique<CaseBody>());
    if (board < 0 || made.status != kCaseOk) return 3;
    std::string bodyPath;
    ObjectKeyToPath(key.kind, &bodyPath, &key, 1);
    for (uint32_t generation : {1u, 2u}) {
      Fill(GetCaseRecord(made.ref), GetCaseBody(made.ref), generation);
      if (SaveCaseRecord(2, made.ref) != kCaseOk) return 3;
      journal.Add("case " + KeyText(key) + " " + std::to_string(generation) + " " +
                  KeyText(GetBoardRecord(0, board)->ownKey));
      journal.Landed();
      if (generation == 1 && !ReadWholeFile(bodyPath, &oldBody)) return 3;
    }
    CloseWorkspaceHeader();
    if (!ReplaceFileContents(bodyPath, oldBody.data(), oldBody.size())) return 3;
  }
  const int checked = Check(folder);
  std::printf(checked == 0 ? "the check missed a body put back to an older save\n"
                           : "the check finds a body put back to an older save\n");
  return checked == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "edit") == 0)
    return Edit(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "selftest") == 0) return SelfTest(argv[2]);
  std::fprintf(stderr, "usage: %s edit FOLDER SEED | check FOLDER | selftest FOLDER\n", argv[0]);
  return 2;
}
