// Bit writers into a growing byte vector, for the encoders that make test
// data: LSB-first (PAK methods) and MSB-first (crunched and CrLZH files).
// The last byte is padded with zero bits.
#pragma once

#include <cstdint>
#include <vector>

namespace codecs {

class LsbBitWriter {
 public:
  explicit LsbBitWriter(std::vector<unsigned char>& out) : out_(out) {}
  // The n low bits of value, bit 0 first.
  void put(std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      if (used_ == 0) out_.push_back(0);
      if ((value >> i) & 1) out_.back() = static_cast<unsigned char>(out_.back() | (1u << used_));
      used_ = (used_ + 1) & 7;
    }
  }

 private:
  std::vector<unsigned char>& out_;
  int used_ = 0;   // bits of the last byte in use
};

class MsbBitWriter {
 public:
  explicit MsbBitWriter(std::vector<unsigned char>& out) : out_(out) {}
  // The n low bits of value, the highest of them first.
  void put(std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used_ == 0) out_.push_back(0);
      if ((value >> i) & 1) out_.back() = static_cast<unsigned char>(out_.back() | (0x80u >> used_));
      used_ = (used_ + 1) & 7;
    }
  }

 private:
  std::vector<unsigned char>& out_;
  int used_ = 0;
};

}  // namespace codecs
