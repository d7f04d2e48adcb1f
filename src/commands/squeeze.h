// Q: squeeze or unsqueeze every tagged file into one directory.
#pragma once

void squeezeChoice();
