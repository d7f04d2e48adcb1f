// Internal to the platform layer: lets tests start the stand-in expanded
// memory manager afresh (all pages free, hooks read again); test_hooks.h
// describes it with the other test hooks.
#pragma once

namespace dos::host {

void resetEmsManager();

}  // namespace dos::host
