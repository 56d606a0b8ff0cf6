// HTTP over libcurl: page titles, assets and the updater's address pages.
// Only http and https are spoken, redirects included; every connection goes
// through the loopback guard of net.h.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

#include "platform/stall_watch.h"

// Once, at start-up, before any thread uses libcurl. Safe to call again.
void HttpGlobalInit();

struct HttpGetOptions {
  size_t maxBytes = 4u << 20;     // a longer body fails the request, unless cut below
  // A longer body is cut at maxBytes and its start kept, for callers that
  // only read the start of a page.
  bool cutAtMax = false;
  std::string userAgent;          // the User-Agent sent; empty: none
  // Asks every cache on the way for a fresh copy from the origin server.
  bool reload = false;
  int connectTimeoutSec = 10;
  // From the request on: a server that answers too slowly, its head or its
  // body, ends the request (stalled).
  StallRule stall;
  int maxRedirects = 5;
  // The whole request, however the server paces its bytes, read on the
  // clock seam; 0: no bound beyond the stall rule.
  uint32_t deadlineMs = 0;
};

struct HttpResponse {
  bool ok = false;      // transfer completed and the status is 2xx
  // The answer arrived whole, or up to maxBytes when cut; any status.
  bool complete = false;
  bool cut = false;     // the body was cut at maxBytes
  int status = 0;       // HTTP status, 0 when none arrived
  std::string body;
  std::string contentType;  // the Content-Type header as sent, empty when none
  std::string error;    // why it failed, for diagnostics
  bool late = false;    // the deadline passed before the answer was whole
  // The transfer stalled before the answer was whole; body holds what came.
  bool stalled = false;
  // The answer said where its body ends (a length, chunks, or a protocol
  // that frames its streams), so complete proves the body whole. Without
  // it the body ended where the server closed the connection, which a
  // connection lost midway does too.
  bool lengthKnown = false;
};

HttpResponse HttpGet(const std::string& url, const HttpGetOptions& options = {});

// The settings every easy handle of the program gets, whatever it does:
// http/https only (also on redirects), close-on-exec sockets, the loopback
// guard. The chat client applies it to its own handles too.
void ApplyNetPolicy(CURL* curl);
