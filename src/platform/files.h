// Files and folders. Every path handed in is a system path in GBK, with '\'
// or '/' as separator; it becomes a UTF-8 '/' path only at the OS call.
// Every file opened here is close-on-exec.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The OS form of a system path: '\' becomes '/' (only where it is a whole
// character, never a GBK trail byte), and the GBK bytes become UTF-8.
std::string OsPath(std::string_view path);

// fopen with the C modes ("rb", "rb+", "wb+" ...), close-on-exec.
FILE* OpenFile(std::string_view path, const char* mode);

// open(2) with O_CLOEXEC added.
int OpenFd(std::string_view path, int flags, int mode = 0644);

// Creates every missing level of a folder path. True when the folder exists
// afterwards.
bool MakeDirs(std::string_view path);

bool PathExists(std::string_view path);
bool IsDirectory(std::string_view path);

// Length in bytes of a regular file, -1 when it cannot be read.
int64_t FileLength(std::string_view path);

// Moves a file; fails (false) when the target exists, never replacing it.
bool RenameNoReplace(std::string_view from, std::string_view to);

// Replaces a file's whole content so that a crash or a power cut leaves
// either the old or the new file: writes a temporary file in the same
// folder ("name.tmp~XXXXXX"), syncs it, renames it over and syncs the
// folder. Keeps the old file's mode when there is one.
bool ReplaceFileContents(std::string_view path, const void* data, size_t size);

// What ReplaceFileContents puts between the file's name and the six random
// letters or digits of its temporary. A name no user gives a file, so that
// whoever sweeps a killed write's temporary ("name.tmp~Ab3dE9") never takes
// a user's own "name.backup" or "name.before" for one.
inline constexpr std::string_view kRewriteTemporaryMark = ".tmp~";
inline constexpr size_t kRewriteTemporaryRandomLength = 6;

// Reads a whole file (at most maxBytes). False when missing or too long.
bool ReadWholeFile(std::string_view path, std::string* out, size_t maxBytes = 64u << 20);

bool RemoveFile(std::string_view path);
