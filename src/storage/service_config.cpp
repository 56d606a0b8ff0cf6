/*
 * Loads and saves the scrambled "service.cfg" record in the program folder through
 * g_serviceConfig. When the file is absent, it is first written with defaults.
 */
#include "storage/service_config.h"

#include <cstring>
#include <string>

#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/scrambled_file.h"
#include "storage/settings.h"

ServiceConfig g_serviceConfig;

void ForgetServiceConfig() { std::memset(&g_serviceConfig, 0, sizeof g_serviceConfig); }

namespace {

std::string ServiceConfigPath() { return g_programDir + "\\service.cfg"; }

void FillDefaults(ServiceConfig* config) {
  std::memset(config, 0, sizeof *config);
  GbkCopyToField(config->accessCode, sizeof config->accessCode, DefaultAccessCode());
}

}  // namespace

ServiceConfigResult LoadServiceConfig() {
  std::string path = ServiceConfigPath();
  // A missing file is written with the defaults and then read back like any existing one; if that
  // write fails, the defaults stay in memory.
  if (!PathExists(path)) {
    FillDefaults(&g_serviceConfig);
    if (SaveServiceConfig() != kServiceConfigOk) return kServiceConfigDefaults;
  }
  ServiceConfig config;
  // Reads into a local copy, so a failed read leaves no partial bytes in g_serviceConfig.
  if (ReadScrambledFile(path, &config, sizeof config) != kScrambledFileOk) {
    FillDefaults(&g_serviceConfig);
    return kServiceConfigDefaults;
  }
  // File bytes may lack terminators, so both strings are cut at their last byte.
  config.accessCode[sizeof config.accessCode - 1] = '\0';
  config.userName[sizeof config.userName - 1] = '\0';
  g_serviceConfig = config;
  return kServiceConfigOk;
}

ServiceConfigResult SaveServiceConfig() {
  return WriteScrambledFile(ServiceConfigPath(), &g_serviceConfig, sizeof g_serviceConfig)
             ? kServiceConfigOk
             : kServiceConfigNotWritten;
}
