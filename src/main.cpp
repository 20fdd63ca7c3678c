// Entry point of kelvorssh.
#include "cli/command_line.h"

int main(int argc, char** argv) { return kelvor::cli::runCommandLine(argc, argv, nullptr); }
