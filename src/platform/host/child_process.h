// Internal to the platform layer: what a child process gets before its
// program starts.
#pragma once

namespace dos::host {

// In the child, between fork and exec: the signal dispositions a program
// expects (nothing ignored, nothing blocked).
void resetSignalsForChild();

}  // namespace dos::host
