// Q: squeeze or unsqueeze every tagged file into one directory.
#pragma once

struct Session;

void squeezeChoice(Session& session);
