/*
 * Runs one chat request on a program thread and streams its answer into the matching conversation.
 * StartLlmRequest claims the shared g_llmStatus while holding g_answerLock, copies the
 * conversation's text and starts LlmRequestThread. That thread resolves the endpoint, posts the
 * body, and runs the transfer with its own silence watch. LlmStreamCallback passes each piece
 * through the decoder and appends only the new bytes. Every write into a conversation finds it
 * again by id under g_answerLock, so a conversation removed meanwhile is skipped. The thread
 * leaves kLlmFinished for TakeFinishedLlmRequest, or kLlmNoHandle, which counts as idle.
 */
#include "assistant/chat_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "assistant/assistant_slots.h"
#include "assistant/chat_body.h"
#include "assistant/chat_config.h"
#include "assistant/chat_stream.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/http.h"
#include "platform/threads.h"

std::atomic<int32_t> g_llmStatus{kLlmIdle};

void ResetLlmStatus() { g_llmStatus = kLlmIdle; }
std::atomic<int32_t> g_llmSession{-1};
std::atomic<int32_t> g_llmSessionId{0};
std::atomic<int32_t> g_llmSessionKind{-1};

const char* const kLlmNoteNoHandle = "[无法建立请求]";
const char* const kLlmNoteTimeout = "[助手服务超时]";
const char* const kLlmNoteBroken = "[回答传输中断]";
const char* const kLlmNoteUnreachable = "[无法连接助手服务]";
const char* const kLlmNoteInvalid = "[回答中有无效数据]";
const char* const kLlmNoteCut = "[回答过长，已截断]";

std::string LlmStatusNote(int status) {
  char note[64];
  // The buffer holds the GBK text and any int value; snprintf truncates rather than overflows.
  std::snprintf(note, sizeof note, "[助手服务返回状态 %d]", status);
  return note;
}

namespace {

// ---- writing into the conversation -----------------------------------------

// Appends text to the answer of the conversation with this id, if it still
// exists.
void AppendToAnswer(int32_t id, std::string_view text) {
  std::lock_guard lock(g_answerLock);
  const int index = FindSlotByIdWithLockHeld(id);
  if (index >= 0) g_assistantSlots[index].answer.append(text);
}

// Appends the note on a line of its own after the text that arrived.
void EndWithNote(int32_t id, const std::string& note) {
  std::lock_guard lock(g_answerLock);
  const int index = FindSlotByIdWithLockHeld(id);
  if (index < 0) return;
  std::string& answer = g_assistantSlots[index].answer;
  // An empty note, which NoteFor gives for a clean end, leaves the answer as it is.
  if (!note.empty()) {
    // The note gets a line of its own, but an empty answer gets no leading line feed.
    if (!answer.empty() && answer.back() != '\n') answer += '\n';
    answer += note;
  }
}

void SetState(int32_t id, AssistantState state) {
  std::lock_guard lock(g_answerLock);
  const int index = FindSlotByIdWithLockHeld(id);
  if (index >= 0) g_assistantSlots[index].state = state;
}

// ---- the transfer ------------------------------------------------------------

struct StreamBuffer {
  CURL* curl = nullptr;
  int32_t id = 0;
  ChatStreamDecoder decoder{kAnswerLimit};
  // Only the bytes past this offset are appended on each call, so no piece is appended twice.
  size_t published = 0;   // bytes of the decoder's answer already in the conversation
  bool checked = false;   // the status has been looked at
  bool refused = false;   // an error status: the body is no answer
};

size_t LlmStreamCallback(char* data, size_t size, size_t count, void* user) {
  auto& stream = *static_cast<StreamBuffer*>(user);
  const size_t n = size * count;
  // The status code is read once, when the first body bytes arrive, since the headers are complete
  // by then.
  if (!stream.checked) {
    long status = 0;
    curl_easy_getinfo(stream.curl, CURLINFO_RESPONSE_CODE, &status);
    stream.refused = status < 200 || status > 299;
    stream.checked = true;
  }
  // Marked streaming even for a refused body, so the window sees that the service answered.
  g_llmStatus.store(kLlmStreaming);
  // An error body is consumed and dropped, and the full count is returned, so the transfer runs to
  // its end and NoteFor reports the status rather than a broken transfer.
  if (stream.refused) return n;
  const bool more = stream.decoder.Feed(data, n);
  const std::string& answer = stream.decoder.Answer();
  if (answer.size() > stream.published) {
    AppendToAnswer(stream.id, std::string_view(answer).substr(stream.published));
    stream.published = answer.size();
  }
  // Returning less than n makes libcurl abort the transfer with a write error.
  return more ? n : 0;
}

// The transfer on a multi handle, so that the silence is timed here (the
// library's low-speed check averages and ends several seconds late): it
// ends when no byte has come or gone for stallMs by the program's clock.
// Returns the transfer's result; *stalled tells an end by silence.
CURLcode PerformWatchingSilence(CURL* curl, uint32_t stallMs, bool* stalled) {
  *stalled = false;
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_OUT_OF_MEMORY;
  }
  constexpr int kPollMs = 50;  // how late a stall may be seen
  // Starting at -1, which no byte count equals, makes the first pass count as activity.
  curl_off_t seen = -1;
  uint32_t lastActivity = GetTickCount();
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
      break;
    }
    curl_off_t down = 0, up = 0;
    long head = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &head);
    // Header bytes count too, so a slow start whose headers are still arriving is not taken for
    // silence.
    const curl_off_t moved = down + up + head;
    const uint32_t now = GetTickCount();
    // The program is ending: the answer so far stays, marked as broken off.
    if (ProgramThreadsStopping()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (moved != seen) {
      seen = moved;
      lastActivity = now;
    } else if (now - lastActivity >= stallMs) {
      *stalled = true;
      break;
    }
    // Waits at most kPollMs for socket activity, so the silence and stop checks run at least that
    // often.
    curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return result;
}

bool Unreachable(CURLcode rc) {
  // With no overall time limit set, a time-out can only be the connect's.
  return rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
         rc == CURLE_OPERATION_TIMEDOUT;
}

std::string NoteFor(CURLcode rc, bool stalled, long status, const StreamBuffer& stream) {
  // The first match wins. The cut note comes first, so an answer stopped at the limit reads as cut
  // whatever rc is. An HTTP error status, including a 3xx since redirects are not followed, comes
  // before the transport checks.
  if (stream.decoder.Cut()) return kLlmNoteCut;
  if (status != 0 && (status < 200 || status > 299)) return LlmStatusNote(static_cast<int>(status));
  if (stalled) return kLlmNoteTimeout;
  // A status of 0 means no response arrived, so connect and resolve failures count as unreachable
  // only then.
  if (status == 0 && Unreachable(rc)) return kLlmNoteUnreachable;
  if (rc != CURLE_OK || stream.decoder.Broken()) return kLlmNoteBroken;
  if (stream.decoder.Invalid()) return kLlmNoteInvalid;
  return {};
}

}  // namespace

bool StartLlmRequest(int index, int32_t kind) {
  LlmRequest request;
  {
    std::lock_guard lock(g_answerLock);
    // An index outside the list returns before the status is touched.
    if (index < 0 || index >= g_assistantSlotCount) return false;
    int32_t status = g_llmStatus.load();
    // Only a negative status (idle or no handle) may be claimed. Finished but not yet taken counts
    // as busy. A failed exchange reloads status, so a request that started meanwhile ends the loop
    // with false.
    do {
      if (status >= 0) return false;
    } while (!g_llmStatus.compare_exchange_weak(status, kLlmStarted));
    AssistantSlot& slot = g_assistantSlots[index];
    request.session = index;
    request.id = slot.id;
    request.kind = kind;
    // A negative kind sends the question without the prompt.
    if (kind >= 0) request.text = FieldText(slot.prompt, sizeof slot.prompt);
    request.text += FieldText(slot.question, sizeof slot.question);
    slot.state = AssistantState::WAITING;
  }
  // These are stored before the thread starts, so the window can read them as soon as
  // StartLlmRequest returns.
  g_llmSession.store(request.session);
  g_llmSessionId.store(request.id);
  g_llmSessionKind.store(kind);
  StartProgramThread([request = std::move(request)]() mutable { LlmRequestThread(std::move(request)); });
  return true;
}

int LlmRequestThread(LlmRequest request) {
  g_llmStatus.store(kLlmStarted);
  {
    std::lock_guard lock(g_answerLock);
    const int index = FindSlotByIdWithLockHeld(request.id);
    // The answer is cleared here, on the request thread, so the streamed text starts empty.
    if (index >= 0) g_assistantSlots[index].answer.clear();
  }
  const std::string body = BuildChatBody(GbkToUtf8(request.text));

  ChatEndpoint endpoint;
  std::vector<ChatRefusal> refusals;
  if (!ResolveChatEndpoint(&endpoint, &refusals)) {
    for (const ChatRefusal& refusal : refusals) std::fprintf(stderr, "tessaly: %s\n", ChatRefusalMessage(refusal).c_str());
    EndWithNote(request.id, ChatRefusalNote(refusals));
    // Only a request of non-negative kind is marked answered here; TakeFinishedLlmRequest marks
    // the conversation answered for every kind once it sees kLlmFinished.
    if (request.kind >= 0) SetState(request.id, AssistantState::ANSWERED);
    g_llmStatus.store(kLlmFinished);
    return 0;
  }

  HttpGlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    // Nothing can be sent; the conversation does not wait for ever.
    EndWithNote(request.id, kLlmNoteNoHandle);
    SetState(request.id, AssistantState::ANSWERED);
    // kLlmNoHandle is negative, so a later StartLlmRequest may claim it; TakeFinishedLlmRequest
    // never sees this request.
    g_llmStatus.store(kLlmNoHandle);
    return 0;
  }
  const std::string authorization = "Authorization: Bearer " + endpoint.key;
  curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Expect:");  // sends nothing: no wait for a 100 answer

  StreamBuffer stream;
  stream.curl = curl;
  stream.id = request.id;
  ApplyNetPolicy(curl);
  curl_easy_setopt(curl, CURLOPT_URL, endpoint.url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(endpoint.connectTimeoutSec));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy CURLOPT_POSTFIELDS, so body must outlive the transfer; it lives until
  // the function returns.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, LlmStreamCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &stream);
  bool stalled = false;
  const CURLcode rc = PerformWatchingSilence(curl, static_cast<uint32_t>(endpoint.stallTimeoutSec) * 1000u, &stalled);
  long status = 0;
  // Read after the transfer, this is 0 when no response came.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  EndWithNote(request.id, NoteFor(rc, stalled, status, stream));
  if (request.kind >= 0) SetState(request.id, AssistantState::ANSWERED);
  g_llmStatus.store(kLlmFinished);
  return 0;
}

bool TakeFinishedLlmRequest() {
  if (g_llmStatus.load() != kLlmFinished) return false;
  // Uses the stored id rather than the index, since the list may have changed while the request
  // ran.
  SetState(g_llmSessionId.load(), AssistantState::ANSWERED);
  g_llmStatus.store(kLlmIdle);
  return true;
}
