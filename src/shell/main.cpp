// The program entry.
#include "shell/browser.h"

int main(int argc, char** argv) { return runVordel(argc, argv); }
