// SPDX-License-Identifier: MIT
#pragma once
// Unsigned and signed whole numbers in the little-endian bytes of a board's own record files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace twk {

// Stores `value` in sizeof(Value) bytes of `out` from `at`, the lowest byte first.
template <typename Value>
void PutLittle(std::string& out, std::size_t at, Value value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t k = 0; k < sizeof(Value); ++k) {
    out[at + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
  }
}

// The value stored so at `at` of `in`.
template <typename Value>
Value GetLittle(std::string_view in, std::size_t at) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < sizeof(Value); ++k) {
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + k])) << (8 * k);
  }
  return static_cast<Value>(bits);
}

}  // namespace twk
