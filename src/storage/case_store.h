// Case operations on the grid: creating a case on a board, storing a case
// received from a peer, saving records and bodies, reading case files.
// None of these take g_caseStoreLock except SaveCaseRecordLocked: the
// caller holds it (or is the workspace loader).
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

// Restamps the record (own kind and serial, the time now); mode 0 also
// writes the ".case" file, mode 2 the ".case" and the body file, any other
// mode only restamps. Saves never create files.
// 0; -1 kind not 0 or no case at the location; -2 the record file could not
// be written; -3 the body file could not be written (or no body is loaded).
int SaveCaseRecord(int mode, const NodeRef& ref);

// SaveCaseRecord mode 0 inside g_caseStoreLock.
int SaveCaseRecordLocked(const NodeRef& ref);

// Status codes in the kind word of the two store results.
inline constexpr int32_t kStoreBadArgument = -1;  // no title/key, not a case kind, no such board
inline constexpr int32_t kStoreFileExists = -2;   // a file of the case's name exists already
inline constexpr int32_t kStoreWriteFailed = -3;  // the ".case" file could not be created
inline constexpr int32_t kStoreBoardFull = -4;    // the board's key list holds 110 cases

// Creates a case on board (frame, board): its ".case" file (never over an
// existing file), its timeline entry and its key at the end of the board.
// With newSerial 1 the key gets a new serial whose files do not exist yet
// (written back into *key). Result {0, frame, board, new slot} or a
// negative status with nothing changed. The caller writes the body
// afterwards (CreateCaseBodyFile).
NodeRef StoreNewCase(const char* title, ObjectKey* key, int newSerial, int frame, int board);

// The same for a 65,536-byte record image received from a peer: the key
// keeps its serial, the image is made safe (counts, terminators) and its
// body link word cleared. A file of that name that exists already is never
// replaced: kStoreFileExists.
NodeRef StoreReceivedCase(const ObjectKey* key, const void* image, int frame, int board);

// Writes the body held in the grid for a new case to its "_BODY" file,
// which must not exist yet. 0; -1 no case or no body at the location; -2
// the file exists; -3 it could not be written.
int CreateCaseBodyFile(const NodeRef& ref);

// Index of the case's first free content slot, or -1 when all 100 are used
// or there is no case at the location (the kind is not looked at).
int FindFreeContentSlot(const NodeRef& ref);

// Read a case's record or body file into the buffer and make it safe. False
// when the file cannot be opened.
bool ReadCaseRecordFile(std::string_view path, CaseRecord* record);
bool ReadCaseBodyFile(std::string_view path, CaseBody* body);
