// update: started by the main program with an empty command line, in the
// main program's current directory, which holds "config.cfg".
#include "platform/dirs.h"
#include "platform/stop_request.h"
#include "updater/updater_main.h"
#include "updater/updater_settings.h"

int main() {
  // A stop signal ends the run the way closing the window does, after the
  // install step under way.
  CatchStopSignals();
  return UpdaterMain(ExecutableDir(), "config.cfg", LoadUpdaterSettings());
}
