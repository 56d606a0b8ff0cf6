/*
 * Fetches one URL with a fresh libcurl easy handle per request. HttpGet applies the shared net
 * policy, sends the body through WriteBody into a Sink that enforces the size limit, and has
 * libcurl call CheckTransfer with a TransferWatch that enforces the deadline, the stall rule and
 * program shutdown. After the transfer it reads status, content type and body framing from the
 * handle before releasing it. It then picks the outcome in a fixed order: late, stalled, over the
 * limit, curl error, and otherwise complete.
 */
#include "platform/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include <mutex>

#include "platform/clock.h"
#include "platform/net.h"
#include "platform/threads.h"

namespace {

// Runs before any socket exists. Returning CURL_SOCKET_BAD makes libcurl treat the attempt as a
// failed connection.
curl_socket_t OpenGuardedSocket(void*, curlsocktype, curl_sockaddr* address) {
  if (address->family != AF_INET) return CURL_SOCKET_BAD;  // IPv4 only, like the guard
  auto* in = reinterpret_cast<sockaddr_in*>(&address->addr);
  // NetAddressAllowed is given the address in host byte order, hence ntohl.
  if (!NetAddressAllowed(ntohl(in->sin_addr.s_addr))) return CURL_SOCKET_BAD;
  // With SOCK_CLOEXEC, processes started later do not inherit the connection.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct Sink {
  std::string* body;
  size_t maxBytes;
  bool cutAtMax;
  bool overflow = false;
};

// Called by libcurl for each chunk of body bytes.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  // With maxBytes 10, 8 bytes held and a 5-byte chunk, 13 > 10 marks overflow. Under cutAtMax, 2
  // more bytes are appended so the body is exactly 10 bytes long.
  if (sink->body->size() + n > sink->maxBytes) {
    sink->overflow = true;
    if (sink->cutAtMax) sink->body->append(data, sink->maxBytes - sink->body->size());
    return 0;  // makes libcurl stop with a write error
  }
  sink->body->append(data, n);
  return n;
}

// The request's bounds, checked by libcurl's progress callback: as bytes
// come and about once a second while none do.
struct TransferWatch {
  // Tick count taken before the transfer starts, so the deadline covers connecting as well.
  uint32_t start;
  uint32_t budgetMs;  // 0: no deadline
  StallWatch stall;
  curl_off_t counted = 0;  // body bytes told to the stall watch
  bool late = false;
  bool stalled = false;
};

// Only the download count is read; the total and the upload arguments are ignored.
int CheckTransfer(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* watch = static_cast<TransferWatch*>(user);
  // A redirect's answer counts its body from 0 again.
  if (received < watch->counted) watch->counted = 0;
  // Only the new bytes reach the stall watch. Received 300 after counted 100 gives Count(200).
  watch->stall.Count(static_cast<uint64_t>(received - watch->counted));
  watch->counted = received;
  // The program is ending: its errands do not hold up the end.
  if (ProgramThreadsStopping()) return 1;
  if (watch->budgetMs != 0 && GetTickCount() - watch->start >= watch->budgetMs) {
    watch->late = true;
    return 1;  // makes libcurl stop with CURLE_ABORTED_BY_CALLBACK
  }
  if (!watch->stall.Stalled()) return 0;
  watch->stalled = true;
  return 1;
}

// Whether the last answer said where its body ends.
bool BodyLengthKnown(CURL* curl) {
  // libcurl reports -1 when the answer gave no Content-Length.
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    return true;
  long version = 0;
  // HTTP/2 and later frame each stream, so the end of the body is known without a length.
  if (curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
      version >= CURL_HTTP_VERSION_2_0)
    return true;
  curl_header* coding = nullptr;
  // strcasestr makes the check case-insensitive, so "Chunked" matches too.
  return curl_easy_header(curl, "Transfer-Encoding", 0, CURLH_HEADER, -1, &coding) == CURLHE_OK &&
         ::strcasestr(coding->value, "chunked") != nullptr;
}

}  // namespace

void HttpGlobalInit() {
  static std::once_flag once;
  // call_once runs curl_global_init a single time even when several threads make the first call
  // together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyNetPolicy(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenGuardedSocket);
  // Stops libcurl from using signals, which it would otherwise use for timeouts; those are not
  // safe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // No proxy from the environment is used for any host, so each socket opens to the very address
  // that OpenGuardedSocket checked.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
}

HttpResponse HttpGet(const std::string& url, const HttpGetOptions& options) {
  HttpGlobalInit();
  HttpResponse response;
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.error = "no curl handle";
    return response;
  }
  Sink sink{&response.body, options.maxBytes, options.cutAtMax};
  ApplyNetPolicy(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeoutSec));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (!options.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_slist* headers = nullptr;
  if (options.reload) {
    // HTTP/1.1 caches read the first, HTTP/1.0 ones the second.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  TransferWatch watch{GetTickCount(), options.deadlineMs, StallWatch(options.stall)};
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckTransfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
  // libcurl calls the progress callback only while NOPROGRESS is 0.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // status stays 0 when no answer arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  const char* contentType = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
    response.contentType = contentType;
  // The handle is queried before curl_easy_cleanup, after which it no longer exists.
  response.lengthKnown = BodyLengthKnown(curl);
  curl_easy_cleanup(curl);
  // The header list is freed only after cleanup, because the handle refers to it until then.
  curl_slist_free_all(headers);

  response.status = static_cast<int>(status);
  // A cut body made WriteBody return 0, so rc is a write error, yet it still counts as a complete
  // answer.
  const bool cut = sink.overflow && options.cutAtMax;
  // late drops the body, while stalled keeps what arrived.
  if (watch.late) {
    response.error = "no whole answer within the deadline";
    response.late = true;
    response.body.clear();
  } else if (watch.stalled) {
    response.error = "the transfer stalled";
    response.stalled = true;
  } else if (sink.overflow && !cut) {
    response.error = "body larger than the limit";
    response.body.clear();
  } else if (rc != CURLE_OK && !cut) {
    response.error = curl_easy_strerror(rc);
  } else {
    response.complete = true;
    response.cut = cut;
    // ok needs a 2xx status; other statuses are complete but carry an error text.
    response.ok = status >= 200 && status <= 299;
    if (!response.ok) response.error = "HTTP status " + std::to_string(status);
  }
  return response;
}
