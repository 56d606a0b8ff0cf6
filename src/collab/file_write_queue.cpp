/*
 * Writes whole files, either at once or through a bounded queue served by worker threads. Write
 * queues a job, waiting for room. A worker takes the job under lock_, writes it outside the lock
 * and reports the path. The first failure sets failed_ and drops the queued jobs, so every later
 * Write and Finish returns false. The destructor lets the workers drain the queue before joining
 * them.
 */
#include "collab/file_write_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  int fd = OpenFd(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    // An interrupted write is retried. A return of 0 or any other error ends the loop as a
    // failure.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close runs even after a failed write, and a failed close also fails the file.
  return ::close(fd) == 0 && ok;
}

FileWriteQueue::FileWriteQueue(int threads, size_t maxQueued, WrittenCall written)
    : maxQueued_(maxQueued < 1 ? 1 : maxQueued), written_(std::move(written)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

FileWriteQueue::~FileWriteQueue() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool FileWriteQueue::Write(std::string path, Bytes data, size_t offset, size_t size) {
  // Compared as size > data->size() - offset so offset + size cannot overflow. With 10 bytes and
  // offset 4, size may be up to 6.
  if (!data || offset > data->size() || size > data->size() - offset) return false;
  // With no threads, the file is written on the caller's thread and failed_ is not consulted.
  if (threads_.empty()) {
    if (!WriteWholeFile(path, data->data() + offset, size)) return false;
    if (written_) written_(path);
    return true;
  }
  std::unique_lock<std::mutex> guard(lock_);
  room_.wait(guard, [this] { return failed_ || jobs_.size() < maxQueued_; });
  if (failed_) return false;
  jobs_.push_back(Job{std::move(path), std::move(data), offset, size});
  guard.unlock();
  work_.notify_one();
  return true;
}

bool FileWriteQueue::Finish() {
  std::unique_lock<std::mutex> guard(lock_);
  // busy_ counts jobs taken but not yet written, so an empty queue alone does not mean done.
  room_.wait(guard, [this] { return jobs_.empty() && busy_ == 0; });
  return !failed_;
}

void FileWriteQueue::Work() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    work_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
    // Stopping still drains the queue: the destructor promises every write.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    guard.unlock();
    bool ok = WriteWholeFile(job.path, job.data->data() + job.offset, job.size);
    // Lets go of this job's share of the bytes before the callback and the relock.
    job.data.reset();
    if (ok && written_) written_(job.path);
    guard.lock();
    --busy_;
    if (!ok) {
      failed_ = true;
      // Cleared jobs are never written, and the notify below wakes any waiting Write to see
      // failed_.
      jobs_.clear();
    }
    room_.notify_all();
  }
}
