// The chat client: one request at a time, on its own thread, streaming the
// answer of one conversation into that conversation's answer while the
// assistant window shows it growing. Every way a request can end leaves the
// conversation answered, with a one-line note after the text that arrived
// when something went wrong.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum LlmStatus : int32_t {
  kLlmIdle = -1,       // no request, or its result already taken
  kLlmStarted = 0,
  kLlmStreaming = 1,   // at least one piece arrived
  kLlmFinished = 2,    // the transfer ended; the window takes the result
  kLlmNoHandle = -2,   // no HTTP handle could be made (treated as idle)
};

// Read every frame by the assistant window without a lock.
extern std::atomic<int32_t> g_llmStatus;
// Idle again: no request, or its result already taken.
void ResetLlmStatus();
extern std::atomic<int32_t> g_llmSession;      // index when the request started
extern std::atomic<int32_t> g_llmSessionId;    // id of that conversation
extern std::atomic<int32_t> g_llmSessionKind;  // its kind, set before the thread starts

struct LlmRequest {
  int32_t session = -1;
  int32_t id = 0;
  int32_t kind = -1;
  std::string text;  // GBK: prompt then question, or the question alone
};

// Starts a request for conversation index of the given kind: its text is
// copied now, its state becomes WAITING and g_llmStatus leaves idle before
// the thread runs. False (nothing changes) while another request runs or
// for an index outside the list.
bool StartLlmRequest(int index, int32_t kind);

// The request's whole life, synchronously (the thread's body). Returns 0.
int LlmRequestThread(LlmRequest request);

// The window's side of a finished request: the conversation (by id) becomes
// ANSWERED and the status idle. False when no request has finished.
bool TakeFinishedLlmRequest();

// The note lines that end a failed request (GBK, without line feed); a
// refused setting ends it with ChatRefusalNote (chat_config.h).
std::string LlmStatusNote(int status);
extern const char* const kLlmNoteNoHandle;
extern const char* const kLlmNoteTimeout;
extern const char* const kLlmNoteBroken;
extern const char* const kLlmNoteUnreachable;
extern const char* const kLlmNoteInvalid;
extern const char* const kLlmNoteCut;
