/*
 * Keeps the join's latest status text under a lock, with a count of reports so each reader takes a
 * new text once.
 */
#include "collab/join_status.h"

#include "platform/gbk.h"

JoinStatus g_joinStatus;

void JoinStatus::Report(std::string_view gbk) {
  std::lock_guard guard(lock_);
  GbkCopyToField(text_, sizeof text_, gbk);
  ++reports_;
}

bool JoinStatus::TakeReport(uint32_t* seen, std::string* text) const {
  std::lock_guard guard(lock_);
  // A matching count means this reader already took the latest text.
  if (*seen == reports_) return false;
  *seen = reports_;
  *text = FieldText(text_, sizeof text_);
  return true;
}
