#include "board/cases/content_versions.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "storage/case_store.h"
#include "storage/object_key.h"

namespace {

// Enough for the versions two or three typists cross within a few passes.
constexpr size_t kVersionsPerCase = 12;
constexpr size_t kCasesNoted = 64;

struct Version {
  uint64_t stamp;
  uint64_t parent;
  bool had;
  bool own;
  std::string body;
};

struct CaseVersions {
  ObjectKey key;
  std::deque<Version> versions;  // oldest first
};

std::mutex g_versionsLock;
std::deque<CaseVersions> g_cases;  // the case used last at the back

CaseVersions& CaseOf(const ObjectKey& key) {
  auto it = std::find_if(g_cases.begin(), g_cases.end(),
                         [&](const CaseVersions& c) { return SameObjectKey(c.key, key); });
  if (it != g_cases.end()) {
    if (it + 1 != g_cases.end()) {
      CaseVersions moved = std::move(*it);
      g_cases.erase(it);
      g_cases.push_back(std::move(moved));
    }
    return g_cases.back();
  }
  if (g_cases.size() >= kCasesNoted) g_cases.pop_front();
  g_cases.push_back(CaseVersions{key, {}});
  return g_cases.back();
}

Version* Find(CaseVersions& c, uint64_t stamp) {
  for (Version& v : c.versions)
    if (v.stamp == stamp) return &v;
  return nullptr;
}

}  // namespace

void NoteContentVersion(const ObjectKey& key, uint64_t stamp, uint64_t parent, std::string_view body, bool had,
                        bool own) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  if (Version* v = Find(c, stamp)) {
    v->had = v->had || had;
    v->own = v->own || own;
    return;
  }
  if (c.versions.size() >= kVersionsPerCase) c.versions.pop_front();
  c.versions.push_back(Version{stamp, parent, had, own, std::string(body)});
}

bool ContentVersionOwn(const ObjectKey& key, uint64_t stamp) {
  std::lock_guard guard(g_versionsLock);
  const Version* v = Find(CaseOf(key), stamp);
  return v && v->own;
}

bool ContentVersionNoted(const ObjectKey& key, uint64_t stamp) {
  std::lock_guard guard(g_versionsLock);
  return Find(CaseOf(key), stamp) != nullptr;
}

void ReplaceContentVersionBody(const ObjectKey& key, uint64_t stamp, std::string_view body) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  if (Version* v = Find(c, stamp)) {
    v->body.assign(body);
    v->had = true;
  } else {
    if (c.versions.size() >= kVersionsPerCase) c.versions.pop_front();
    c.versions.push_back(Version{stamp, 0, true, false, std::string(body)});
  }
}

std::optional<std::string> ContentBaseFor(const ObjectKey& key, uint64_t parent) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  for (size_t step = 0; step <= kVersionsPerCase; ++step) {
    const Version* v = Find(c, parent);
    if (!v) return std::nullopt;
    if (v->had) return v->body;
    parent = v->parent;
  }
  return std::nullopt;
}

std::optional<std::string> StoredCaseBody(const CaseRecord& record, const CaseBody* memory) {
  std::string path;
  if (ObjectKeyToFilePath(record.ownKey.kind, &path, &record.ownKey, 1) != kPathBuilt) return std::nullopt;
  std::unique_ptr<CaseBody> body = LoadCaseBodyFile(path);
  if (!body) return std::nullopt;
  std::string text(CaseBodyText(*body));
  const std::string_view here = memory ? CaseBodyText(*memory) : std::string_view();
  const auto feedAt = [&](size_t back) { return text.size() >= back && text[text.size() - back] == '\n'; };
  if (here.size() >= 3 && here.substr(here.size() - 3) == "\n\n\n" && !feedAt(3)) {
    // The layout's rule (body_layout.cpp): three line feeds at the end.
    int add = !feedAt(2) ? (!feedAt(1) ? 3 : 2) : 1;
    text.append(static_cast<size_t>(std::min<size_t>(add, kCaseBodySize - 1 - text.size())), '\n');
  }
  return text;
}

std::string_view CaseBodyText(const CaseBody& body) {
  return std::string_view(body.text, strnlen(body.text, sizeof body.text));
}

void ForgetContentVersions() {
  std::lock_guard guard(g_versionsLock);
  g_cases.clear();
}

struct NotedContentVersions {
  std::deque<CaseVersions> cases;
};

std::shared_ptr<NotedContentVersions> TakeContentVersions() {
  std::lock_guard guard(g_versionsLock);
  auto noted = std::make_shared<NotedContentVersions>();
  noted->cases.swap(g_cases);
  return noted;
}

void PutContentVersions(std::shared_ptr<NotedContentVersions> noted) {
  std::lock_guard guard(g_versionsLock);
  g_cases.clear();
  if (noted) g_cases.swap(noted->cases);
}
