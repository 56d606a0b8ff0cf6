// The one walk and the one importance rule over small grids.
#include <vector>

#include "grid_cases.h"
#include "storage/related_nodes.h"

namespace analysistest {
namespace {

class RelatedNodes : public GridCases {
 protected:
  std::vector<int32_t> Walk(const NodeRef& root, int capacity = 100) {
    std::vector<int32_t> slots;
    WalkRelatedCases(walk, root, capacity, [](void* c, const NodeRef& n, const CaseRecord&) {
      static_cast<std::vector<int32_t>*>(c)->push_back(n.slot);
      return true;
    }, &slots);
    return slots;
  }
  RelatedWalk walk;
};

TEST_F(RelatedNodes, WalkIsDepthFirstPreOrderEachCaseOnce) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> links;  // from slot -> to slot
    std::vector<int32_t> expected;
  };
  const Row rows[] = {
      {"sibling reached through an earlier subtree", {{0, 1}, {0, 2}, {1, 2}}, {0, 1, 2}},
      {"link back to the root skipped", {{0, 1}, {1, 0}}, {0, 1}},
      {"case linking only to the root is not collected", {{3, 0}, {0, 1}}, {0, 1}},
      {"a case linked twice collected once", {{0, 1}, {0, 1}, {1, 2}}, {0, 1, 2}},
      {"no links: the root alone", {}, {0}},
  };
  for (const Row& row : rows) {
    ClearWorkspaceStores();
    CaseRecord* recs[4];
    for (int i = 0; i < 4; ++i) recs[i] = &Add(Case(i));
    for (auto [from, to] : row.links) Link(*recs[from], Case(to));
    EXPECT_EQ(Walk(Case(0)), row.expected) << row.name;
  }
}

TEST_F(RelatedNodes, AbsentCasesAndOtherKindsAreSkipped) {
  CaseRecord& a = Add(Case(0));
  Link(a, NodeRef{1, 0, 0, 1});  // kind 1 names a problem, not a case
  Link(a, Case(5));              // never loaded
  Link(a, Case(2));
  Add(Case(1));
  Add(Case(2));
  EXPECT_EQ(Walk(Case(0)), (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(Walk(Case(9)).empty());
  EXPECT_TRUE(Walk(NodeRef{1, 0, 0, 0}).empty());
}

TEST_F(RelatedNodes, FullTableStopsTheWalkAtOnce) {
  // A chain of 150 cases across two boards: only the first 100 are taken.
  std::vector<CaseRecord*> chain;
  for (int i = 0; i < 150; ++i) chain.push_back(&Add(Case(i % 75, i / 75)));
  for (int i = 0; i + 1 < 150; ++i) Link(*chain[i], Case((i + 1) % 75, (i + 1) / 75));
  const std::vector<int32_t> got = Walk(Case(0), 100);
  ASSERT_EQ(got.size(), 100u);
  EXPECT_EQ(got[99], 99 % 75);
  EXPECT_TRUE(RelatedWalkHas(walk, 0, 1, 24));
  EXPECT_FALSE(RelatedWalkHas(walk, 0, 1, 25));
  // The next walk starts from a clean set.
  EXPECT_EQ(Walk(Case(10, 1)).size(), 65u);  // the rest of the chain
  EXPECT_FALSE(RelatedWalkHas(walk, 0, 0, 0));
}

TEST_F(RelatedNodes, ActualImportanceFollowsTheLinkBack) {
  CaseRecord& a = Add(Case(0), 2);
  CaseRecord& b = Add(Case(1), 4);
  CaseRecord& c = Add(Case(2), 2);
  CaseRecord& d = Add(Case(3), 3);
  Link(a, Case(1));
  Link(a, Case(2), 1);  // a's own flag does not count
  Link(a, Case(3));
  Link(b, Case(0), 1);
  Link(c, Case(0), 0);
  // d does not link back: nothing
  EXPECT_FLOAT_EQ(LinkedImportanceTerm(Case(0), Case(1)), 2.0f);
  EXPECT_FLOAT_EQ(LinkedImportanceTerm(Case(0), Case(2)), static_cast<float>(2 * 0.1));
  EXPECT_FLOAT_EQ(LinkedImportanceTerm(Case(0), Case(3)), 0.0f);
  EXPECT_FLOAT_EQ(ActualImportance(Case(0)), 2.0f + 2.0f + static_cast<float>(0.2));
  EXPECT_FLOAT_EQ(ActualImportance(Case(3)), 3.0f);
  // An unsigned importance: 65535 from a peer is 65535, not -1.
  b.importance = -1;
  EXPECT_FLOAT_EQ(LinkedImportanceTerm(Case(0), Case(1)), 32767.5f);
  // Absent cases weigh nothing.
  EXPECT_FLOAT_EQ(ActualImportance(Case(40)), 0.0f);
  EXPECT_FLOAT_EQ(LinkedImportanceTerm(Case(0), Case(40)), 0.0f);
  EXPECT_EQ(GetLinkCloseness(Case(0), Case(1)), 1);
  EXPECT_EQ(GetLinkCloseness(Case(0), Case(2)), 0);
  EXPECT_EQ(GetLinkCloseness(Case(0), Case(3)), -1);
  (void)d;
}

TEST_F(RelatedNodes, LinkedPersonsInLinkOrder) {
  CaseRecord& a = Add(Case(0));
  Add(Case(1), 0, NODE_PERSON);
  Add(Case(2), 0, NODE_OBJECT);
  Add(Case(3), 0, NODE_PERSON);
  for (int s : {3, 2, 1, 7}) Link(a, Case(s));
  NodeRef out[kLinkSlots];
  ASSERT_EQ(ReadLinkedPersons(Case(0), out), 2);
  EXPECT_EQ(out[0].slot, 3);
  EXPECT_EQ(out[1].slot, 1);
}

}  // namespace
}  // namespace analysistest
