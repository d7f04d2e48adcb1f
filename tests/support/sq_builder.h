// Hand-made SQ streams, independent of the program's encoder: a comb code
// over given symbols, its node table and bit stream, the file header, and
// byte notation for the tests that compare them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/little_endian.h"

namespace sqtest {

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

inline std::string hex(std::string_view data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A hand-made code, independent of the encoder: a comb over the symbols in
// the order given. Symbol k (k < n - 1) has the code of k 1-bits and a
// 0-bit; the last one n - 1 1-bits.
class Comb {
 public:
  explicit Comb(std::vector<int> symbols) : symbols_(std::move(symbols)) {}

  // The node count and the table.
  std::string table() const {
    std::string out;
    int n = static_cast<int>(symbols_.size());
    word(out, n - 1);
    for (int k = 0; k < n - 1; ++k) {
      word(out, -(symbols_[k] + 1));
      word(out, k == n - 2 ? -(symbols_[n - 1] + 1) : k + 1);
    }
    return out;
  }
  // The bits of the codes of the symbols given, in stream order.
  std::vector<bool> bits(const std::vector<int>& stream) const {
    std::vector<bool> out;
    int n = static_cast<int>(symbols_.size());
    for (int s : stream) {
      int k = 0;
      while (k < n && symbols_[k] != s) ++k;
      EXPECT_LT(k, n) << "symbol " << s << " is not in the comb";
      for (int i = 0; i < k; ++i) out.push_back(true);
      if (k < n - 1) out.push_back(false);
    }
    return out;
  }
  static void word(std::string& out, int value) { support::putWord(out, static_cast<unsigned>(value) & 0xFFFF); }

 private:
  std::vector<int> symbols_;
};

// Bits packed least significant first; the high bits of the last byte 0.
inline std::string pack(const std::vector<bool>& bits) {
  std::string out((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (1 << (i % 8)));
  return out;
}

// A file header: magic, checksum, name and its NUL.
inline std::string fileHeader(std::uint16_t checksum, std::string_view name) {
  std::string out = bytes({0x76, 0xFF});
  Comb::word(out, checksum);
  out.append(name);
  out.push_back('\0');
  return out;
}

inline std::uint16_t sum16(std::string_view data) {
  std::uint16_t sum = 0;
  for (unsigned char c : data) sum = static_cast<std::uint16_t>(sum + c);
  return sum;
}

// A squeezed file of text, built by hand with a comb code (independent of
// the program's encoder): header, node table, bit stream.
inline std::string squeezedText(const std::string& text, const std::string& storedName) {
  std::vector<int> symbols;
  for (unsigned char c : text) {
    if (std::find(symbols.begin(), symbols.end(), c) == symbols.end()) symbols.push_back(c);
  }
  symbols.push_back(256);
  Comb comb(symbols);
  std::vector<int> stream(text.begin(), text.end());
  for (int& s : stream) s &= 0xFF;
  stream.push_back(256);
  std::string bits = pack(comb.bits(stream));
  if (bits.size() % 2 != 0) bits.push_back('\0');
  return fileHeader(sum16(text), storedName) + comb.table() + bits;
}

}  // namespace sqtest
