// The temporaries a killed writer leaves: a save writes the new content
// beside its file and renames it over, so a kill between the two leaves a
// whole file and a stray temporary (up to 64 KB) that nothing reads again.
// The open removes them while it holds the workspace, and names each in
// the notes of its repair set (repair_backup.h).
//
// Only the temporaries of files the store writes are touched, regular
// files only (never a link, never what a link points to):
//   "<file>.tmp-<pid>-<n>"  a replace or creation (store_file.h), and
//   "<file>.tmp~XXXXXX"     (six letters or digits) a whole-file rewrite
//                           (ReplaceFileContents),
// where <file> is a record file as the store names it ("root" or a key's
// digits, upper-case hexadecimal and underscores, then .case, .frame,
// .timeline, .problem, .sentry, .pos or .jpg), a frame header in a "0\frame"
// folder (the workspace's own or a repair set's), or the header's copy at the
// top of a repair set or the list of mends not yet told (repair_backup.h);
// and "<header>.tmp~XXXXXX" beside the workspace
// folder, a cut save of its header. A user's "draft.tmp-2024-12" stays.
#pragma once

#include <string_view>

// Whether a file name, in the folder of the given path relative to the
// workspace folder ("0/frame", "repair/.../0/frame", "" for the workspace
// folder itself; system names, "/" between folders), is a store temporary.
bool IsStoreTemporaryName(std::string_view name, std::string_view folderInWorkspace);

// Removes the temporaries of the open workspace (g_workspaceRoot) and of its
// header (g_workspaceFilePath); the caller holds the workspace lock. The
// number removed.
int SweepStoreTemporaries();
