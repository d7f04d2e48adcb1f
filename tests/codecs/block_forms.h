// The check for decoders with two forms, read (the block form, which
// writes into the caller's region directly) and readWalked (the walk of the
// format, byte by byte through the decoder's own buffers): on any packed
// data, damaged included, the block form must give exactly the walk's bytes
// and end with the same fault, however its input arrives and its output is
// taken, also when the two are mixed within a member and when the decoder
// read another member before.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec_support.h"
#include "support/unpleasant_input.h"

namespace codec_test {

template <typename Fault>
struct FormRead {
  std::string bytes;
  Fault fault;
  bool done;
};

inline std::string_view viewOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The member through either form: its input whole or in short windows,
// rooms picked at random from rooms (the largest for the whole input),
// and when mixed every third read through the walk.
template <typename Decoder, typename Start>
auto readForm(Decoder& decoder, const Bytes& packed, Start start, bool walk, testsupport::Feed feed,
              std::span<const std::size_t> rooms, std::mt19937& random, bool mixed = false) {
  testsupport::MemoryInput input(viewOf(packed), feed, static_cast<unsigned>(random()));
  start(decoder, input.input());
  FormRead<decltype(decoder.fault())> result{{}, decoder.fault(), false};
  const std::size_t largest = *std::max_element(rooms.begin(), rooms.end());
  std::vector<unsigned char> area(largest);
  for (int call = 0;; ++call) {
    const std::size_t size = rooms[random() % rooms.size()];
    const bool walked = walk || (mixed && call % 3 == 2);
    const std::size_t got = walked ? decoder.readWalked(area.data(), size) : decoder.read(area.data(), size);
    if (got == 0 || got > size) break;
    result.bytes.append(reinterpret_cast<const char*>(area.data()), got);
  }
  result.fault = decoder.fault();
  result.done = decoder.done();
  return result;
}

// start(decoder, input) begins the member; prime(decoder) has it read
// another member first.
template <typename Decoder, typename Start, typename Prime>
auto expectFormsAgree(const std::string& what, const Bytes& packed, Start start, Prime prime, std::mt19937& random) {
  // Rooms around the slack the block forms keep and those of extraction.
  static constexpr std::size_t Rooms[] = {1, 15, 16, 17, 40, 300, 340, 4096, 32768, 65536};
  static constexpr std::size_t Large[] = {65536};
  auto decoder = std::make_unique<Decoder>();
  const auto walk = readForm(*decoder, packed, start, true, testsupport::Feed::Whole, Large, random);
  for (const bool mixed : {false, true}) {
    prime(*decoder);
    const auto block = readForm(*decoder, packed, start, false, testsupport::Feed::Unpleasant, Rooms, random, mixed);
    const std::string form = what + (mixed ? ", mixed forms" : "");
    EXPECT_EQ(block.fault, walk.fault) << form;
    EXPECT_EQ(block.done, walk.done) << form;
    EXPECT_TRUE(block.bytes == walk.bytes) << form << ": " << block.bytes.size() << " bytes against "
                                           << walk.bytes.size();
  }
  return walk;
}

}  // namespace codec_test
