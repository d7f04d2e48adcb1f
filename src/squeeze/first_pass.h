// The squeeze's first pass: every run-coded symbol of the source counted
// into the encoder's tree, with the end symbol, and the checksum of its
// bytes left in the encoder's run stage for the header.
//
// A long source is counted in parts at once, one thread each, the parts cut
// where a byte differs from the one before it: no run goes on across a cut,
// so the counts of the parts add up to those of the whole, and so do their
// checksums. A part that reads short (the file changed, a read failed) has
// the whole counted again the plain way, as before.
#pragma once

#include <cstdint>

#include "codecs/sq_encoder.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

// How many parts a source of size bytes is counted in on this machine.
int firstPassParts(std::int64_t size);
// The first pass over source (at its start, read through transfer when it
// is counted the plain way), in parts when parts > 1.
void countSource(codecs::SqEncoder& encoder, TransferBuffer& transfer, dos::Handle source, std::int64_t size,
                 int parts);
