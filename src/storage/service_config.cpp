#include "storage/service_config.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/scrambled_file.h"
#include "storage/settings.h"

ServiceConfig g_serviceConfig;

namespace {

std::string ServiceConfigPath() { return g_programDir + "\\service.cfg"; }

void FillDefaults(ServiceConfig* config) {
  std::memset(config, 0, sizeof *config);
  GbkCopyToField(config->accessCode, sizeof config->accessCode, DefaultAccessCode());
}

}  // namespace

int LoadServiceConfig() {
  std::string path = ServiceConfigPath();
  if (!PathExists(path)) {
    FillDefaults(&g_serviceConfig);
    if (SaveServiceConfig() != 0) return -1;
  }
  ServiceConfig config;
  if (ReadScrambledFile(path, &config, sizeof config) != kScrambledFileOk) {
    FillDefaults(&g_serviceConfig);
    return -1;
  }
  config.accessCode[sizeof config.accessCode - 1] = '\0';
  config.userName[sizeof config.userName - 1] = '\0';
  g_serviceConfig = config;
  return 0;
}

int SaveServiceConfig() {
  return WriteScrambledFile(ServiceConfigPath(), &g_serviceConfig, sizeof g_serviceConfig) ? 0
                                                                                           : -1;
}
