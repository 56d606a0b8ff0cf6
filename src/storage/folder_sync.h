// Folders whose entries a save changed, flushed to the disk by a thread of
// their own. A save syncs its file's data itself, before the file takes its
// name, and that order alone keeps a power cut from leaving a name on an
// empty file; flushing the folder only makes the name itself last, and on a
// busy disk it costs as much again as the data. So the saving thread (the
// main one, or one holding the case lock) hands it over and goes on.
#pragma once

#include <string>

// Queues the folder of osPath (an OS path) to be synced, soon; the sync
// probe hears kStoreFolderSynced for osPath once it is. Should the queue
// find no memory (or no thread), the folder is synced before this returns.
// Never throws.
void SyncFolderSoon(const std::string& osPath);

// A seam for tests: while set, the queue takes no path, as when memory has
// run out.
void RefuseFolderSyncQueue(bool refuse);

// Returns once every folder queued before the call has been synced: at the
// end of a workspace's use, so that a closed workspace is on the disk whole.
void SyncQueuedFolders();

// Puts a folder and everything under it on the disk now, with one sync:
// each file's data, each folder's names and the folder's own name in its
// parent (the sync probe hears each file's data and name). For a tree
// written in one go (a joined copy), whose files were written without syncs
// of their own. It syncs the whole file system the folder lies on, which
// costs little more than the tree when nothing else is waiting. False when
// the sync failed.
bool SyncFolderTreeNow(const std::string& osFolder);
