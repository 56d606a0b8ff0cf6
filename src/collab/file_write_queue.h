// Whole-file writes done by a few background threads, so that a thread
// receiving a stream of files never waits on the disk between receives.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes a file with one open, one write loop and one close (created or
// truncated), and leaves its way to the disk to the caller, who puts a whole
// tree of such files there at once (JoinCopySync). False when any step
// fails.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

class FileWriteQueue {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  // Hears the path of each file written whole, from the thread that wrote it.
  using WrittenCall = std::function<void(const std::string& path)>;

  // maxQueued bounds the files waiting, and so the memory they hold.
  FileWriteQueue(int threads, size_t maxQueued, WrittenCall written = {});
  // Waits for every queued write.
  ~FileWriteQueue();
  FileWriteQueue(const FileWriteQueue&) = delete;
  FileWriteQueue& operator=(const FileWriteQueue&) = delete;

  // Queues bytes [offset, offset + size) of data as the whole file at path;
  // waits while maxQueued files are queued. False once any write has failed
  // (nothing more is queued then).
  bool Write(std::string path, Bytes data, size_t offset, size_t size);
  // Waits until every queued file is written; true when all were.
  bool Finish();

 private:
  struct Job {
    std::string path;
    Bytes data;
    size_t offset = 0, size = 0;
  };
  void Work();

  std::mutex lock_;
  // Two waits, so a queued file wakes one writer and a written one wakes
  // only the queueing thread: on every file of a join, waking them all
  // costs the receiving thread more than the write it hands off.
  std::condition_variable work_;   // a job was queued, or stopping
  std::condition_variable room_;   // a job was done, or a write failed
  std::deque<Job> jobs_;      // guarded by lock_
  size_t busy_ = 0;           // jobs taken but not done; guarded by lock_
  bool failed_ = false;       // guarded by lock_
  bool stopping_ = false;     // guarded by lock_
  size_t maxQueued_;
  WrittenCall written_;
  std::vector<std::thread> threads_;
};
