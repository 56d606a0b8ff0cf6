// A workspace edited without pause, to be killed at any moment, and the
// check that the workspace it leaves opens with every file whole.
//
//   store_crash_driver edit FOLDER SEED   opens, says "editing", edits until killed
//   store_crash_driver check FOLDER       0 when the workspace opens whole
//
// Every record and body the editor writes carries one generation number
// through its whole length (the titles of all content slots, the whole
// body text), so a file written half new, half old shows two numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCasesPerBoard = 40;
constexpr int kBoardsToFill = 6;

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
  std::snprintf(text, sizeof text, "g%08u|", generation);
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
  return std::sscanf(first, "g%08u|", &g) == 1 ? g : -1;
}

int64_t BodyGeneration(const CaseBody& body) {
  unsigned g = 0;
  if (std::sscanf(body.text, "g%08u|", &g) != 1) return -1;
  const std::string stamp = Stamp(g);
  for (size_t i = 0; i + 1 < sizeof body.text; ++i)
    if (body.text[i] != stamp[i % stamp.size()]) return -1;
  return g;
}

int Edit(const std::string& folder, unsigned seed) {
  if (Open(folder) < 0) return 3;
  // Whoever kills the editor waits for this line, so that the kill lands
  // among the edits rather than in the open.
  std::printf("editing\n");
  std::fflush(stdout);
  std::mt19937 rng(seed);
  uint32_t generation = seed * 1000u;
  for (;;) {
    ++generation;
    std::vector<NodeRef> cases;
    ForEachLoadedCase([&](const NodeRef& ref, CaseRecord*) { cases.push_back(ref); });
    const int frame = 0;
    int board = static_cast<int>(g_frameTable[frame].header.boardCount) - 1;
    const BoardRecord* shown = GetBoardRecord(frame, board);
    const unsigned pick = rng() % 16;
    if (pick < 3 || cases.empty()) {
      // A new case; a new board when this one is full.
      if (shown && shown->caseCount >= static_cast<uint32_t>(kCasesPerBoard)) {
        if (board + 1 >= kBoardsToFill) continue;
        ObjectKey key{};
        MakeObjectKey(kKindBoard, &key);
        RefResult<BoardResult> made = CreateBoard(("板" + std::to_string(board + 1)).c_str(), &key, -1, frame);
        if (made.status != kBoardOk) continue;
        board = made.ref.board;
      }
      auto record = std::make_unique<CaseRecord>();
      auto body = std::make_unique<CaseBody>();
      Fill(record.get(), body.get(), generation);
      ObjectKey key{};
      MakeObjectKey(kKindCaseNote, &key);
      RefResult<CaseResult> made = StoreNewCase("案例", &key, 1, frame, board, std::move(body));
      if (made.status != kCaseOk) continue;
      Fill(GetCaseRecord(made.ref), GetCaseBody(made.ref), generation);
      SaveCaseRecord(2, made.ref);
    } else if (pick < 14) {
      // The autosave of an edited card: record and body.
      const NodeRef ref = cases[rng() % cases.size()];
      Fill(GetCaseRecord(ref), GetCaseBody(ref), generation);
      SaveCaseRecord(2, ref);
    } else if (pick == 14) {
      const NodeRef ref = cases[rng() % cases.size()];
      SaveBoardRecord(NodeRef{kNodeCase, ref.frame, ref.board, 0});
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

int Check(const std::string& folder) {
  int faults = 0;
  int temporaries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Originals kept by a repair are copies of what was there, whole or not.
    if (entry.path().string().find("/repair/") != std::string::npos) continue;
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      ++temporaries;
      continue;
    }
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
  int cases = 0;
  ForEachLoadedCase([&](const NodeRef& ref, CaseRecord* record) {
    ++cases;
    const CaseBody* body = GetCaseBody(ref);
    if (RecordGeneration(*record) < 0 || !body || BodyGeneration(*body) < 0) {
      std::printf("torn case at %d/%d/%d\n", ref.frame, ref.board, ref.slot);
      ++faults;
    }
  });
  std::printf("%d cases, %d faults, %d temporaries left\n", cases, faults, temporaries);
  CloseWorkspaceHeader();
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "edit") == 0)
    return Edit(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  std::fprintf(stderr, "usage: %s edit FOLDER SEED | check FOLDER\n", argv[0]);
  return 2;
}
