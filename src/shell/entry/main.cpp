// The tessaly program.
#include "shell/entry/program_entry.h"

int main(int argc, char** argv) { return TessalyMain(argc, argv); }
