// Opening a link or a file with the desktop's default program (the "open"
// verb). Only http/https links and existing regular files that are not
// executable are opened; anything else is refused, so that a workspace or a
// peer cannot make us run a program. Headless mode records the calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the target was handed to the desktop (GBK link or path).
bool OpenWithDesktop(std::string_view target);

// Whether OpenWithDesktop would accept the target.
bool IsOpenableTarget(std::string_view target);

namespace opener_memory {
// Headless mode: the targets opened so far, oldest first.
std::vector<std::string> TakeOpened();
}  // namespace opener_memory
