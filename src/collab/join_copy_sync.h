// Puts a joined copy on the disk while it still arrives: a thread of its
// own waits for the write-back of each file already written while later
// files are received and written, so that the sync at the join's end finds
// almost nothing left to write. Neither the receiving thread nor the
// writers ever wait on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class JoinCopySync {
 public:
  JoinCopySync();
  // Stops without the final sync (a failed join removes the copy); waits
  // only for the files the thread holds at that moment.
  ~JoinCopySync();
  JoinCopySync(const JoinCopySync&) = delete;
  JoinCopySync& operator=(const JoinCopySync&) = delete;

  // A whole file of the copy (an OS path) is written and closed: its data
  // goes to the disk soon. Never waits.
  void Written(std::string osPath);

  // Waits for the write-back of every file handed over, then syncs the
  // file system osFolder lies on once, which puts the files' sizes and
  // places, the folders' names and whatever was written without being
  // handed over on the disk. True when every step succeeded.
  bool Finish(const std::string& osFolder);

 private:
  void Serve();

  std::mutex lock_;
  std::condition_variable work_;  // a path was handed over, or stopping
  std::condition_variable idle_;  // the thread took up nothing new
  std::deque<std::string> waiting_;  // guarded by lock_
  bool busy_ = false;                // the thread holds a batch; guarded by lock_
  bool failed_ = false;              // guarded by lock_
  bool stopping_ = false;            // guarded by lock_
  std::thread thread_;
};
