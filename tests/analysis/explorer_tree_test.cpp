// Building, placing and numbering the explorer's tree; the opens and Clear.
#include <cstring>

#include "board/cards/image_target.h"
#include "board/state/input_state.h"
#include "explorer_fixture.h"
#include "platform/files.h"
#include "storage/store_image.h"
#include "storage/store_writer.h"

namespace analysistest {
namespace {

class Tree : public ExplorerTest {
 protected:
  // Case 0 as a photo card whose picture is `target` (its record in
  // *record when asked); the path of the copy the tree frames (at zoom
  // 100), its folder made.
  std::string AddPhotoCase(const char* target, CaseRecord** record = nullptr) {
    CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "Photo");
    if (record) *record = &a;
    a.form = FORM_PHOTO;
    a.contents[0].type = kContentImage;
    std::snprintf(a.contents[0].target, sizeof a.contents[0].target, "%s", target);
    a.pictureSlot = 0;
    const std::string copy = ZoomedImagePath(a.contents[0].target, sizeof a.contents[0].target, 100);
    if (!copy.empty()) MakeDirs(copy.substr(0, copy.rfind('/')));
    return copy;
  }
};

TEST_F(Tree, CycleEndsInACutNodeThatSharesItsFirstOccurrencesPoint) {
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "A");
  CaseRecord& b = Add(Case(1), 0, NODE_EVENT, STATUS_GOOD, "B");
  Link(a, Case(1));
  Link(b, Case(0));
  OpenExplorerForCase(Case(0));
  ASSERT_EQ(E().built, 1);
  EXPECT_EQ(g_explorerState, 0);
  ExplorerNode& nb = Child(E().root, 0);
  ASSERT_EQ(nb.childCount(), 1);
  ExplorerNode& cut = Child(nb, 0);
  EXPECT_EQ(cut.state, kNodeCut);
  EXPECT_EQ(cut.label, ">>> 开始回绕 <<<");
  EXPECT_EQ(cut.ref, &E().root);
  // Its own number (2) was taken and its point appended, then A's adopted.
  EXPECT_EQ(E().nodeCount, 3);
  EXPECT_EQ(E().camera.points.size(), 3u);
  EXPECT_EQ(cut.visit, 0);
  EXPECT_EQ(nb.visit, 1);
  EXPECT_FLOAT_EQ(E().camera.points[1].x, E().cloud.points[1].x);
  EXPECT_FLOAT_EQ(E().camera.points[0].x, 10);
  EXPECT_EQ(E().screenPoints[cut.visit].x, E().screenPoints[0].x);
}

TEST_F(Tree, CaseLinkedFromTwoPlacesIsBuiltWhereCollectedFirst) {
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "A");
  CaseRecord& b = Add(Case(1), 0, NODE_EVENT, STATUS_GOOD, "B");
  Add(Case(2), 0, NODE_EVENT, STATUS_GOOD, "C");
  Link(a, Case(1));
  Link(a, Case(2));
  Link(b, Case(2));
  OpenExplorerForCase(Case(0));
  ExplorerNode& nb = Child(E().root, 0);
  ExplorerNode& nc = Child(E().root, 1);
  EXPECT_EQ(nc.state, kNodeShown);
  EXPECT_EQ(nc.label, "C");
  ASSERT_EQ(nb.childCount(), 1);
  EXPECT_EQ(Child(nb, 0).state, kNodeCut);
  EXPECT_EQ(Child(nb, 0).ref, &nc);
}

TEST_F(Tree, RootWithoutLinksAndBands) {
  Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "Lonely");
  OpenExplorerForCase(Case(0));
  const ExplorerNode& r = E().root;
  EXPECT_EQ(r.subtreeHeight, r.boxWidth);  // the width, not the height
  EXPECT_EQ(r.subtreeWidth, r.boxWidth + 50);
  EXPECT_EQ(r.boxWidth, r.boxHeight);
  EXPECT_EQ(r.x, 1280 / 2 - r.subtreeWidth / 2);

  // One visible child: at the band's top; two: subtreeHeight / 2 below it.
  ClearWorkspaceStores();
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "A");
  CaseRecord& b = Add(Case(1), 0, NODE_EVENT, STATUS_GOOD, "B");
  Add(Case(2), 0, NODE_EVENT, STATUS_GOOD, "C");
  Add(Case(3), 0, NODE_EVENT, STATUS_GOOD, "D");
  Link(a, Case(1));
  Link(b, Case(2));
  Link(b, Case(3));
  Link(b, Case(0));  // cut: takes no room and does not count as visible
  OpenExplorerForCase(Case(0));
  const ExplorerNode& root = E().root;
  const int32_t top = 800 / 2 - root.subtreeHeight / 2;
  EXPECT_EQ(root.y, top);
  const ExplorerNode& nb = *root.children[0];
  EXPECT_EQ(nb.subtreeHeight, 100);
  EXPECT_EQ(nb.y, top + 100 / 2);
  EXPECT_EQ(nb.x, root.x + root.boxWidth + 100);
  EXPECT_EQ(nb.children[0]->y, top);
  EXPECT_EQ(nb.children[1]->y, top + 50);
  EXPECT_EQ(nb.children[1]->x, nb.x + nb.boxWidth + 30);
}

TEST_F(Tree, CurvesAreThirtySamplesFromParentToChild) {
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "A");
  Add(Case(1), 0, NODE_EVENT, STATUS_GOOD, "B");
  Link(a, Case(1));
  OpenExplorerForCase(Case(0));
  const ExplorerNode& r = E().root;
  const ExplorerNode& b = *r.children[0];
  ASSERT_EQ(r.curves.size(), 1u);
  const CurveSamples s = r.curves[0];
  // From the ring's right edge, never back over the root's label (which
  // ends 20 pixels inside the ring).
  EXPECT_FLOAT_EQ(s[0].x, r.x + r.boxWidth);
  EXPECT_FLOAT_EQ(s[0].y, r.y + r.boxHeight / 2);
  for (int j = 0; j < kCurveSamples; ++j) EXPECT_GE(s[j].x, r.x + r.boxWidth - 20) << j;
  EXPECT_NEAR(s[29].x, b.x, 0.05);
  EXPECT_NEAR(s[29].y, b.y + b.boxHeight / 2, 0.05);
  // A pan moves every sample with it.
  E().memoryPanX = 7;
  E().memoryPanY = -3;
  E().BuildLinkCurves();
  for (int j = 0; j < kCurveSamples; ++j) {
    EXPECT_NEAR(E().root.curves[0][j].x, s[j].x + 7, 1e-3);
    EXPECT_NEAR(E().root.curves[0][j].y, s[j].y - 3, 1e-3);
  }
}

TEST_F(Tree, WholeTitleIsKeptAndUnloadedLinksStayUnresolved) {
  std::string title(159, 'T');
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, title.c_str());
  Link(a, Case(5, 3));  // board 3 is not loaded
  OpenExplorerForCase(Case(0));
  EXPECT_EQ(E().root.label, title);
  const ExplorerNode& u = *E().root.children[0];
  EXPECT_EQ(u.state, kNodeUnresolved);
  EXPECT_TRUE(u.label.empty());
  EXPECT_EQ(u.visit, 1);  // placed and numbered like any node
  EXPECT_EQ(E().situation[STATUS_GOOD].count, 1);  // only the root is listed
}

TEST_F(Tree, OpenOnAMissingRootOpensNothing) {
  const struct {
    const char* what;
    void (*open)();
  } cases[] = {
      {"case", [] { OpenExplorerForCase(Case(9)); }},
      {"problem", [] { OpenExplorerForProblem(4); }},
      {"element", [] { OpenExplorerForElement(4, 0); }},
      {"element index", [] { OpenExplorerForElement(0, 10); }},
  };
  AddProblem(0, "P");
  for (const auto& c : cases) {
    c.open();
    EXPECT_EQ(g_explorerState, -1) << c.what;
    EXPECT_EQ(E().built, 0) << c.what;
  }
}

TEST_F(Tree, ProblemAndElementTrees) {
  Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "A");
  Add(Case(1), 0, NODE_EVENT, STATUS_SERIOUS, "B");
  ProblemRecord& p = AddProblem(0, "Prob");
  OpenExplorerForProblem(0);
  EXPECT_EQ(E().problemRoot, 0);
  EXPECT_EQ(E().root.childCount(), 0);  // ten empty elements
  EXPECT_EQ(E().root.subtreeHeight, E().root.boxWidth);

  AddElement(p, 2, "E2", {Case(0), Case(1), Case(0)});
  AddElement(p, 5, "E5", {Case(1)});
  OpenExplorerForProblem(0);
  ASSERT_EQ(E().root.childCount(), 2);
  ExplorerNode& e2 = Child(E().root, 0);
  EXPECT_EQ(e2.kind, kExplorerElement);
  EXPECT_EQ(e2.label, "「E2」");
  EXPECT_EQ(e2.key.board, 2);
  ASSERT_EQ(e2.childCount(), 3);
  EXPECT_EQ(Child(e2, 0).state, kNodeCut);  // its twin later in the list is the one built
  EXPECT_EQ(Child(e2, 2).state, kNodeShown);
  EXPECT_EQ(Child(Child(E().root, 1), 0).state, kNodeCut);  // B was built under E2
  EXPECT_EQ(e2.x, E().root.x + E().root.boxWidth + 50);
  E().view = MEMORY;
  ClearFrame(0xfffcfcfc);
  E().Draw();
  Shot("explorer_problem_white");
  // WHITE: the problem's element boxes blue, every other box light grey.
  EXPECT_EQ(getpixel(e2.x + 3, e2.y + 3, frame_.get()), 0xff0066b4u);
  const ExplorerNode& built = Child(e2, 2);
  EXPECT_EQ(getpixel(built.x + built.boxWidth - 3, built.y + 3, frame_.get()), 0xfff5f5f5u);

  OpenExplorerForElement(0, 5);
  EXPECT_EQ(E().problemRoot, -1);
  EXPECT_EQ(E().root.kind, kExplorerElement);
  EXPECT_EQ(E().root.label, "E5");
  EXPECT_EQ(E().root.visit, 0);
  EXPECT_FLOAT_EQ(E().camera.points[0].z, 10);
}

TEST_F(Tree, PhotoCopyOrItsAbsenceSizesTheBox) {
  CaseRecord* photoCase = nullptr;
  const std::string copy = AddPhotoCase("pics/p.png", &photoCase);
  ASSERT_FALSE(copy.empty());
  CaseRecord& a = *photoCase;
  // Without the copy the box is measured as text.
  OpenExplorerForCase(Case(0));
  EXPECT_FALSE(E().root.IsPhoto());
  EXPECT_GT(E().root.boxWidth, 40);
  // With it: the picture framed by 7 px; the subtree of a lone photo root.
  IMAGE photo(40, 30);
  ASSERT_EQ(savejpeg(&photo, copy.c_str()), kImageOk);
  OpenExplorerForCase(Case(0));
  EXPECT_TRUE(E().root.IsPhoto());
  EXPECT_EQ(E().root.boxWidth, 54);
  EXPECT_EQ(E().root.boxHeight, 44);
  EXPECT_EQ(E().root.subtreeHeight, 44 + 7);
  EXPECT_EQ(E().root.subtreeWidth, 54 + 75);
  // A slot name that climbs out of the workspace is no photo at all.
  std::snprintf(a.contents[0].target, sizeof a.contents[0].target, "../../p.png");
  OpenExplorerForCase(Case(0));
  EXPECT_FALSE(E().root.IsPhoto());
}

// A photo's copy still queued for the disk (a peer's picture its card has
// just scaled) is framed in the tree and drawn in the memory view, in both
// skins, while the disk has nothing of it yet.
TEST_F(Tree, APhotoCopyStillQueuedForTheDiskIsFramedAndDrawn) {
  const std::string copy = AddPhotoCase("pics/q.png");
  ASSERT_FALSE(copy.empty());
  IMAGE photo(40, 30);
  setfillcolor(0xFF30A050, &photo);
  bar(0, 0, 40, 30, &photo);
  HoldStoreWriter(true);
  ASSERT_EQ(CreateStoreJpeg(photo, copy), kImageOk);
  for (int skin : {2, 3}) {
    SCOPED_TRACE(skin);
    UseSkin(skin);
    OpenExplorerForCase(Case(0));
    E().view = MEMORY;
    ClearFrame(skin == 3 ? 0xfffcfcfc : 0xff0d1b22);
    E().Draw();
    E().Draw();
    EXPECT_FALSE(PathExists(copy));
    ASSERT_TRUE(E().root.IsPhoto());
    EXPECT_EQ(E().root.boxWidth, 54);
    EXPECT_EQ(E().root.boxHeight, 44);
    // The picture's own colour inside its frame, give or take the JPEG's
    // rounding.
    const int x = E().root.x + E().memoryPanX + 7 + 20, y = E().root.y + E().memoryPanY + 7 + 15;
    const color_t pixel = getpixel(x, y, frame_.get());
    for (int shift : {0, 8, 16})
      EXPECT_NEAR((pixel >> shift) & 0xFF, (0x30A050u >> shift) & 0xFF, 2) << shift;
  }
  HoldStoreWriter(false);
  FinishStoreWrites();
}

TEST_F(Tree, DenseBoardIsClampedAndNumberedPastTheCloud) {
  // 80 cases, each linking to 70 others; one record claims 500 links.
  for (int s = 0; s < 80; ++s) Add(Case(s), 0, NODE_EVENT, static_cast<uint8_t>(s % 4));
  for (int s = 0; s < 80; ++s) {
    CaseRecord* r = g_caseGrid.Record(0, 0, s);
    for (int k = 1; k <= 70; ++k) Link(*r, Case((s + k) % 80));
  }
  g_caseGrid.Record(0, 0, 0)->linkCount = 500;
  OpenExplorerForCase(Case(0));
  EXPECT_EQ(E().root.childCount(), kExplorerCaseChildren);
  EXPECT_GT(E().nodeCount, kExplorerCloudPoints);
  EXPECT_EQ(E().screenPoints.size(), static_cast<size_t>(E().nodeCount));
  int beyond = 0;
  for (int v = kExplorerCloudPoints; v < E().nodeCount; ++v) beyond += E().screenValid[v] == 0;
  EXPECT_EQ(beyond, E().nodeCount - kExplorerCloudPoints);
  int listed = 0;
  for (const SituationColumn& c : E().situation) {
    EXPECT_LE(c.count, kSituationRows);
    listed += c.count;
  }
  EXPECT_EQ(listed, 80);  // every case once, cut repeats never
  // Every view draws a frame of it.
  for (int v : {MEMORY, SPACE, SITUATION}) {
    E().view = v;
    E().Draw();
  }
}

TEST_F(Tree, EscFreesTheTreeAndTheNextOpenBuildsItAgain) {
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "A");
  Add(Case(1), 0, NODE_EVENT, STATUS_GOOD, "B");
  Link(a, Case(1));
  OpenExplorerForCase(Case(0));
  input_.leftDown = 1;
  E().OnKey(input_, kKeyEsc);
  EXPECT_EQ(g_explorerState, -1);
  EXPECT_EQ(input_.leftDown, 0);
  EXPECT_EQ(E().root.childCount(), 0);
  EXPECT_EQ(E().root.key.kind, -1);
  EXPECT_EQ(E().situation[STATUS_GOOD].count, 0);
  E().Clear();  // on an empty tree: only the root is reset
  OpenExplorerForCase(Case(0));
  EXPECT_EQ(E().root.childCount(), 1);
  EXPECT_EQ(g_explorerState, 0);
}

}  // namespace
}  // namespace analysistest
