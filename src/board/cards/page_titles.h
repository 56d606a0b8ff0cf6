// Titles of web pages pasted into card bodies, fetched over HTTP(S) on a
// thread of their own. The thread only fetches; the title is applied on the
// main thread, under g_caseStoreLock, to the case and slot that asked for it
// and only while that slot still holds the same pending link.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/node_ref.h"
#include "storage/object_key.h"

inline constexpr size_t kPageTitleMaxBytes = 1u << 20;  // of a longer page only its start is read

// The encoding a page's Content-Type header declares: kBody when it
// declares none this system reads, so that the page's own markers decide.
enum class PageCharset : uint8_t { kBody, kUtf8, kGbk };
PageCharset CharsetOfContentType(std::string_view contentType);

// The title of one 4096-byte round of a page (UTF-8 converted, control
// bytes as spaces); false when it holds none. The header's charset decides
// the conversion when it declares one, else the round's charset markers.
bool TitleOfRound(std::string_view round, std::string* title, PageCharset header = PageCharset::kBody);

// The page's title: false when the page cannot be read (no answer, not
// http or https); true with an empty title when it has none. The body is
// read whatever the status (an error page names itself), up to
// kPageTitleMaxBytes, until the transfer ends or stalls (HttpGet's stall
// rule); a page cut off midway gives the title found in what came, or
// false. A later round's title replaces an earlier one.
bool FetchPageTitle(const std::string& url, std::string* title);

// Starts the fetch for content slot `slot` of the case at `where` whose
// key is `key`; the answer is posted to the main thread.
void StartTitleFetch(const NodeRef& where, const ObjectKey& key, int32_t slot, const std::string& url);

// Main thread: stores the answer when the case at `where` is still that
// case and its slot still waits for `url`. found false: "没有取到标题";
// an empty title: the URL; else the title; cut to 254 bytes on a character
// boundary. The card, when shown, is marked dirty and laid out again.
void ApplyFetchedTitle(const NodeRef& where, const ObjectKey& key, int32_t slot,
                       const std::string& url, bool found, const std::string& title);
