/*
 * Checks a queue that writes slices of one shared byte buffer into files. One test covers many
 * overlapping slices, an empty slice and a repeated file. The other shows how a bad slice and a
 * failed write are reported.
 */
#include "collab/file_write_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FileWriteQueueTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_ / name; }
  TempFolder folder_{"tessaly-write-queue"};
};

TEST_F(FileWriteQueueTest, WritesEverySliceAndLaterBytesOfARepeatedFileWin) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(200000);
  // The i/251 term keeps the pattern from repeating every 256 bytes, so a slice read from the
  // wrong offset compares unequal.
  for (size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<uint8_t>(i * 7 + i / 251);
  {
    // A bound of one file makes Write wait on the writers all the time.
    FileWriteQueue queue(3, 1);
    // The largest slice ends at 39000 + 100039 = 139039, inside the 200000 bytes.
    for (int i = 0; i < 40; ++i)
      ASSERT_TRUE(queue.Write(PathOf("f" + std::to_string(i)), bytes, i * 1000, 100000 + i));
    // An offset equal to the size with length zero is accepted and still makes an empty file.
    ASSERT_TRUE(queue.Write(PathOf("empty"), bytes, bytes->size(), 0));
    ASSERT_TRUE(queue.Finish());
    // The queue still takes writes after Finish, and this later write replaces f0.
    ASSERT_TRUE(queue.Write(PathOf("f0"), bytes, 5, 3));
  }  // the destructor waits for the last write
  for (int i = 1; i < 40; ++i) {
    std::string got;
    ASSERT_TRUE(ReadWholeFile(PathOf("f" + std::to_string(i)), &got));
    ASSERT_EQ(got, std::string(bytes->begin() + i * 1000, bytes->begin() + i * 1000 + 100000 + i));
  }
  std::string got;
  ASSERT_TRUE(ReadWholeFile(PathOf("f0"), &got));
  EXPECT_EQ(got, std::string(bytes->begin() + 5, bytes->begin() + 8));
  EXPECT_EQ(fs::file_size(PathOf("empty")), 0u);
}

TEST_F(FileWriteQueueTest, AFailedWriteIsReportedAndStopsTheQueue) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(10, 1);
  FileWriteQueue queue(2, 4);
  EXPECT_FALSE(queue.Write(PathOf("x"), bytes, 5, 6));  // slice past the end
  // Accepted here: the missing folder only fails when the write runs, and Finish reports it.
  ASSERT_TRUE(queue.Write(PathOf("no-folder/x"), bytes, 0, 10));
  EXPECT_FALSE(queue.Finish());
  EXPECT_FALSE(queue.Write(PathOf("y"), bytes, 0, 10));
  EXPECT_FALSE(fs::exists(PathOf("y")));
}

}  // namespace
