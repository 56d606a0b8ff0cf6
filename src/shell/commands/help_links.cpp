/*
 * Builds the help and guide addresses by appending fixed paths to two base addresses that are
 * settable. The build's macros seed them, and later code may overwrite them.
 */
#include "shell/commands/help_links.h"

#ifndef TESSALY_HELP_SITE
#define TESSALY_HELP_SITE ""
#endif

#ifndef TESSALY_GUIDE_HOST
#define TESSALY_GUIDE_HOST ""
#endif

std::string g_helpSiteAddress = TESSALY_HELP_SITE;
std::string g_guideHostAddress = TESSALY_GUIDE_HOST;

std::string HelpArticleAddress(int article) {
  if (g_helpSiteAddress.empty()) return {};
  // For example, article 12 gives "<site>/quick/?article_id=12".
  return g_helpSiteAddress + "/quick/?article_id=" + std::to_string(article);
}

std::string GuideDocumentAddress() {
  if (g_guideHostAddress.empty()) return {};
  return g_guideHostAddress + "/book/tq_guide.pdf";
}
