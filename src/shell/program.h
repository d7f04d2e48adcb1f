// The program: its arguments, the run of a session and its restart point.
#pragma once

int runVordel(int argc, char** argv);   // the program entry
