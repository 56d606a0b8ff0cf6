// The help articles and the guide document the start page links to. Their
// sites are settings: the build may give them (TESSALY_HELP_SITE,
// TESSALY_GUIDE_HOST, e.g. "https://help.example.org") and main may replace
// them before the start window opens. Both default to empty, and an item
// whose site is empty does nothing.
#pragma once

#include <string>

extern std::string g_helpSiteAddress;
extern std::string g_guideHostAddress;

// "<help site>/quick/?article_id=<n>", or empty without a help site.
std::string HelpArticleAddress(int article);
// "<guide host>/book/tq_guide.pdf", or empty without a guide host.
std::string GuideDocumentAddress();
