// The program entry.
#include "shell/program.h"

int main(int argc, char** argv) { return runVordel(argc, argv); }
