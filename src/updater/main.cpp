// update: started by the main program with an empty command line, in the
// main program's current directory, which holds "config.cfg".
#include "platform/dirs.h"
#include "updater/updater_main.h"
#include "updater/updater_settings.h"

int main() { return UpdaterMain(ExecutableDir(), "config.cfg", LoadUpdaterSettings()); }
