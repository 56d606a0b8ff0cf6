// Case operations on the grid: creating a case on a board, storing a case
// received from a peer, saving records and bodies, reading case files.
// None of these take g_caseStoreLock except SaveCaseRecordLocked: the
// caller holds it (or is the workspace loader). Results are CaseResult
// (case_record.h).
#pragma once

#include <functional>

#include <cstdint>
#include <memory>
#include <string_view>

#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/utilities.h"

// Restamps the record (own kind and serial, the time now); mode 0 also
// writes the ".case" file, mode 2 the ".case" and the body file, any other
// mode only restamps. Saves never create files, but for a case whose
// creation the disk refused (below).
// kCaseOk; kCaseBadRef (kind not 0 or no case at the location);
// kCaseRecordNotWritten; kCaseBodyNotWritten (also when no body is loaded);
// a file that found no memory to be handed to the writer is not written.
// kCaseOk says the files were handed to the store's writer; `done`, when
// given, then hears on the writer thread whether all of them landed.
CaseResult SaveCaseRecord(int mode, const NodeRef& ref,
                          std::function<void(bool landed)> done = {});

// A new case whose creation the disk refused after it was taken (its
// files, its month or its board's list; unmade_objects.h) is made whole by
// its next save, whatever the mode: its record and body files made or
// replaced, its board's file, its month (made when missing) and its year's
// flag written again from memory. A refusal of any of them keeps it noted.

// Makes every such case again that is still loaded, under g_caseStoreLock,
// which it takes; a case gone since leaves the list. The number handed to
// the writer (whether they land is heard later).
int RemakeUnmadeCasesLocked();
// The loaded cases still noted (once the writer has been waited for:
// those whose creation is not on the disk).
int UnmadeCaseCountLocked();

// SaveCaseRecord mode 0 inside g_caseStoreLock, which it takes itself (a
// command may hold it already: the lock is recursive).
CaseResult SaveCaseRecordLocked(const NodeRef& ref);

// A new case's body: three line feeds.
std::unique_ptr<CaseBody> NewCaseBody();

// Creates a case on board (frame, board) with its body (a new body, three
// line feeds, when none is given): its ".case" and "_BODY" files (never over
// existing files), then its timeline entry and its key at the end of the
// board. Both files exist whole before anything lists the case. With
// newSerial 1 the key gets a new serial whose files do not exist yet
// (written back into *key). {kCaseOk, {0, frame, board, new slot}} with the
// record and body in the grid, or a refusal with nothing changed on disk or
// in memory: kCaseBadRef (no title or key, not a case kind, no such board),
// kCaseBoardFull, kCaseFileExists, kCaseRecordNotWritten,
// kCaseBodyNotWritten, kCaseTimelineFull (the month of the key holds 15,000
// cases), kCaseNotListed (the timeline or the board file could not be
// written).
RefResult<CaseResult> StoreNewCase(const char* title, ObjectKey* key, int newSerial, int frame,
                                   int board, std::unique_ptr<CaseBody> body = nullptr);

// The same for a 65,536-byte record image and its body received from a
// peer: the key keeps its serial, the image and body are made safe (counts,
// terminators) and the record's body link word cleared. A file of that name
// that exists already is never replaced: kCaseFileExists. kCaseBadRef also
// when no body is given.
RefResult<CaseResult> StoreReceivedCase(const ObjectKey* key, const void* image, int frame,
                                        int board, std::unique_ptr<CaseBody> body);

// Index of the case's first free content slot, or kNotFound when all 100
// are used or there is no case at the location (the kind is not looked at).
int FindFreeContentSlot(const NodeRef& ref);

// Read a case's record or body file into the buffer and make it safe. False
// when the file cannot be opened or holds no whole record (store_file.h).
bool ReadCaseRecordFile(std::string_view path, CaseRecord* record);
bool ReadCaseBodyFile(std::string_view path, CaseBody* body);

// The same into a new record or body of its own, as the loader keeps them:
// only the pages of the file that hold data are written, so the rest stays
// untouched zero pages (record_memory.h). Null when the read fails.
std::unique_ptr<CaseRecord> LoadCaseRecordFile(std::string_view path);
std::unique_ptr<CaseBody> LoadCaseBodyFile(std::string_view path);

// The same over a record or body already loaded, in place: it keeps its
// address and stays as sparse as the file. False, with it unchanged, when
// the read fails.
bool RereadCaseRecordFile(std::string_view path, CaseRecord* record);
bool RereadCaseBodyFile(std::string_view path, CaseBody* body);
