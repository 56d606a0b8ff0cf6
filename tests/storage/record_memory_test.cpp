// Case records and bodies in memory: a loaded case makes resident only the
// pages its files hold data in, and a record's memory given back comes back
// as a blank record.
#include "storage/record_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "workspace_fixture.h"

namespace {

// Residency of each 4 KB page of a 64 KB block.
std::vector<bool> ResidentPages(const void* block) {
  unsigned char pages[kRecordBlockBytes / kRecordPageBytes] = {};
  EXPECT_EQ(::mincore(const_cast<void*>(block), kRecordBlockBytes, pages), 0);
  std::vector<bool> resident;
  for (unsigned char p : pages) resident.push_back(p & 1);
  return resident;
}

using RecordMemoryTest = WorkspaceLoadTest;

TEST_F(RecordMemoryTest, ALoadedCaseHoldsOnlyThePagesItsFilesFill) {
  MakeStandardWorkspace();
  NodeRef ref = AddCase(0, 0, "短", "一行正文");
  Close();
  ASSERT_EQ(Open(), kLoadDone);

  // Looked at before anything reads the record: a page read makes it present.
  std::vector<bool> record = ResidentPages(GetCaseRecord(ref));
  std::vector<bool> body = ResidentPages(GetCaseBody(ref));
  EXPECT_TRUE(record[0]);  // the header, key and title
  EXPECT_TRUE(body[0]);
  // Named values, markers, contents: nothing stored, nothing resident.
  for (size_t page = 1; page < 14; ++page) EXPECT_FALSE(record[page]) << page;
  for (size_t page = 1; page < body.size(); ++page) EXPECT_FALSE(body[page]) << page;
  EXPECT_STREQ(GetCaseBody(ref)->text, "一行正文");
}

TEST(RecordMemory, MemoryGivenBackComesBackBlank) {
  // More than one batch of returned pages, and some still waiting.
  std::vector<std::unique_ptr<CaseRecord>> records;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 700; ++i) {
      records.emplace_back(new CaseRecord);
      const auto* bytes = reinterpret_cast<const unsigned char*>(records.back().get());
      for (size_t at = 0; at < sizeof(CaseRecord); at += 4093)
        ASSERT_EQ(bytes[at], 0) << round << " " << i << " " << at;
      std::memset(records.back().get(), 0xAB, sizeof(CaseRecord));
    }
    records.clear();
  }
  ReturnFreedRecordPages();
  std::unique_ptr<CaseBody> body(new CaseBody);
  EXPECT_EQ(ResidentPages(body.get()), std::vector<bool>(16, false));
}

TEST(RecordMemory, BlocksMadeResidentAheadComeBlankHoweverTheLastOneWasUsed) {
  PrepareResidentRecordBlocks();
  const std::vector<unsigned char> zeros(sizeof(CaseRecord), 0);
  // More than are kept ready, so that some are made while others are taken,
  // and given back dirty between the rounds.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<CaseRecord>> records;
    std::vector<std::unique_ptr<CaseBody>> bodies;
    for (int i = 0; i < 12; ++i) {
      records.emplace_back(new (kResidentBlock) CaseRecord);
      bodies.emplace_back(new (kResidentBlock) CaseBody);
      ASSERT_EQ(std::memcmp(records.back().get(), zeros.data(), zeros.size()), 0) << round << " " << i;
      ASSERT_EQ(std::memcmp(bodies.back().get(), zeros.data(), zeros.size()), 0) << round << " " << i;
      std::memset(records.back().get(), 0xCD, sizeof(CaseRecord));
      std::memset(bodies.back().get(), 0xCD, sizeof(CaseBody));
    }
    ReturnFreedRecordPages();
  }
}

}  // namespace
