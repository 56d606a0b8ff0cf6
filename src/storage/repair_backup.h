// Where the repair pass and the load keep the originals of the files they
// mend, so that any mend can be undone by hand: a dated folder
// "repair\" YYYY_MM_DD_hhmmss "\" in the workspace folder holds each file
// under its own path in the workspace, and "notes.txt" there lists what was
// mended, one GBK line each. The workspace header, which lies beside the
// workspace folder, is kept under its own name at the top of the set.
// Nothing reads them back; README.md says how a user puts a set back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Starts a new set: the next copy or note goes into a new dated folder.
// Every open starts one as it opens the header.
void BeginRepairSet();

// Keeps the original of a file in the current set before it is rewritten,
// once per file: later calls for the same file keep the first copy, the one
// from before any mend. True when the original is kept, or there is no file
// to keep; false when it could not be copied, and then the caller must
// leave the file as it is. The copy is on disk whole, under its name, before
// this returns true.
bool BackUpBeforeRepair(std::string_view path);

// Adds a line to the notes of the current set: what was mended, in which
// file (a path under the workspace folder is written relative to it).
// Called once the mend is written, so the notes never list a mend that a
// full disk or a kill kept from being made.
void NoteRepair(std::string_view what, std::string_view path);

// The folder of the current set; empty while nothing was kept or noted.
std::string RepairSetFolder();

// A path under the workspace folder written relative to it, as the notes
// and the set's copies name files.
std::string_view PathInWorkspace(std::string_view path);

// Mends the user must hear of when the workspace opens. Each is kept on
// disk, in "repair\untold" inside the workspace folder, from before the
// mend is made until the user has been told: an open that is killed or
// refused after a mend still leads to the notice, at the next open that
// succeeds.
enum UntoldRepair : uint8_t {
  kUntoldHeaderReset = 1,   // the header held no header: default settings, no view-lock password
  kUntoldFilesDamaged = 2,  // a store file was empty or cut short (or a list's file lost) and mended
};
inline constexpr std::string_view kUntoldRepairsFile = "untold";  // in "repair\"

// Adds a mend to those waiting to be told. False when it could not be put
// on disk: the mend must then not be made.
bool RememberUntoldRepair(UntoldRepair what);
// The mends waiting to be told in the open workspace (bits of UntoldRepair).
uint8_t UntoldRepairs();
// The user has been told of every mend waiting.
void UntoldRepairsTold();
