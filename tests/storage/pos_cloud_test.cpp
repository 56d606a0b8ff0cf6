/*
 * Checks LoadPosCloud and DeletePosCloud for the two owners of a position cloud: a case and a
 * problem. A case keeps one cloud of kPosCloudSize bytes in a .pos file next to its case file. A
 * problem's .pos file holds one block for the problem and one for each element. The first load
 * produces and stores the cloud, and later loads return the same bytes. A reference to an object
 * that does not exist must leave the caller's buffer untouched.
 */
#include "storage/pos_cloud.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "storage/case_store.h"
#include "store_fixture.h"

namespace {

class PosCloudTest : public StoreTest {
 protected:
  // Uses the same folder and name pattern as the case file, with a .pos extension: the key's date
  // parts and its serial as eight hex digits.
  static std::string CaseCloudPath(const ObjectKey& k) {
    return FormatText("%s1\\case\\%04u\\%02u\\%02u\\%02u_%02u_%02u_%08X.pos",
                      g_workspaceRoot.c_str(), k.year, k.month, k.day, k.hour, k.minute, k.second,
                      k.serial);
  }
};

// Every cloud checked here has 1000 points. The first point is fixed at (10,10,10), and every
// coordinate of the rest lies within -185..205.
void ExpectInRange(const PosCloud& cloud) {
  ASSERT_EQ(+cloud.count, 1000u);
  EXPECT_EQ(+cloud.points[0].x, 10.0f);
  EXPECT_EQ(+cloud.points[0].y, 10.0f);
  EXPECT_EQ(+cloud.points[0].z, 10.0f);
  for (uint32_t i = 1; i < 1000; ++i) {
    for (float c : {cloud.points[i].x, cloud.points[i].y, cloud.points[i].z}) {
      EXPECT_GE(c, -185.0f);
      EXPECT_LE(c, 205.0f);
    }
  }
}

TEST_F(PosCloudTest, CaseCloudIsMadeOnceAndStaysTheSame) {
  NodeRef board = MakeWorkspaceWithBoard();
  ObjectKey key{};
  MakeObjectKey(kKindCaseObject, &key);
  RefResult<CaseResult> made = StoreNewCase("cloud", &key, 1, 0, board.board);
  ASSERT_EQ(made.status, kCaseOk);
  NodeRef c = made.ref;

  auto first = std::make_unique<PosCloud>();
  auto second = std::make_unique<PosCloud>();
  LoadPosCloud(first.get(), c);
  FinishStoreWrites();
  EXPECT_EQ(FileLength(CaseCloudPath(key)), kPosCloudSize);
  ExpectInRange(*first);
  LoadPosCloud(second.get(), c);
  // The second load must match byte for byte, so the cloud comes back as stored and is not
  // produced again.
  EXPECT_EQ(std::memcmp(first.get(), second.get(), sizeof(PosCloud)), 0);

  DeletePosCloud(c);
  FinishStoreWrites();
  EXPECT_FALSE(PathExists(CaseCloudPath(key)));
}

TEST_F(PosCloudTest, ProblemCloudHoldsElevenBlocks) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  auto element3 = std::make_unique<PosCloud>();
  auto whileQueued = std::make_unique<PosCloud>();
  // The second load comes while writes are held back, so it cannot read a finished file and must
  // still give the same cloud.
  HoldStoreWriter(true);  // asked again before the cloud reached the disk
  LoadPosCloud(element3.get(), NodeRef{kNodeProblemElement, 0, 3, 0});
  LoadPosCloud(whileQueued.get(), NodeRef{kNodeProblemElement, 0, 3, 0});
  HoldStoreWriter(false);
  EXPECT_EQ(std::memcmp(whileQueued.get(), element3.get(), sizeof(PosCloud)), 0);
  std::string path = FormatText("%s0\\problem\\", g_workspaceRoot.c_str());
  const ObjectKey& k = g_problemTable.root.keys[0];
  path += FormatText("%04u_%02u_%02u_%02u_%02u_%02u_%08X.pos", k.year, k.month, k.day, k.hour,
                     k.minute, k.second, k.serial);
  std::string file = Contents(path);
  // The file is 11 blocks of 12004 bytes. Block 0 belongs to the problem and element e sits at
  // block e+1, which is why element 3 starts at 4 × kPosCloudSize.
  ASSERT_EQ(file.size(), 132044u);
  EXPECT_EQ(std::memcmp(file.data() + 4 * kPosCloudSize, element3.get(), kPosCloudSize), 0);
  ExpectInRange(*element3);

  auto again = std::make_unique<PosCloud>();
  LoadPosCloud(again.get(), NodeRef{kNodeProblemElement, 0, 3, 0});
  EXPECT_EQ(std::memcmp(again.get(), element3.get(), sizeof(PosCloud)), 0);
  LoadPosCloud(again.get(), NodeRef{kNodeProblem, 0, 0, 0});
  EXPECT_EQ(std::memcmp(file.data(), again.get(), kPosCloudSize), 0);

  DeletePosCloud(NodeRef{kNodeProblem, 0, 0, 0});
  FinishStoreWrites();
  EXPECT_FALSE(PathExists(path));
}

TEST_F(PosCloudTest, ObjectsThatDoNotExistLeaveTheBufferAlone) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  auto out = std::make_unique<PosCloud>();
  // Problems 5 and -1 lie outside a one-problem table, and elements 10 and -1 lie outside the ten
  // elements. Cases 0 and 500 name no loaded case, and kind 7 is not one of the node kinds used
  // here.
  const NodeRef objects[] = {{kNodeProblem, 5, 0, 0},         {kNodeProblem, -1, 0, 0},
                             {kNodeProblemElement, 0, 10, 0}, {kNodeProblemElement, 0, -1, 0},
                             {kNodeCase, 0, 0, 0},            {kNodeCase, 500, 0, 0},
                             {7, 0, 0, 0}};
  for (const NodeRef& object : objects) {
    // The 0xAB fill makes any write by the load show up at the sampled byte.
    std::memset(out.get(), 0xAB, sizeof *out);
    LoadPosCloud(out.get(), object);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(out.get())[100], 0xAB) << object.kind;
    DeletePosCloud(object);
  }
}

}  // namespace
