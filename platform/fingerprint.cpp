// SPDX-License-Identifier: MIT
#include "platform/fingerprint.h"

#include <algorithm>
#include <cstring>

namespace twk {

// Computes a running size and digest over bytes, in whole 8-byte words with the leftover bytes
// singly. Since a leftover byte takes a full step of its own, where the words begin affects the
// result. Digester therefore holds back an incomplete word between calls and passes on only
// multiples of 8 until the result is asked for.
void Fingerprint::Add(std::string_view bytes) {
  constexpr std::uint64_t kPrime = 0x100000001B3ULL;
  size += static_cast<std::int64_t>(bytes.size());
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    // memcpy, because the bytes need not be aligned for a 64-bit load.
    std::memcpy(&word, bytes.data() + at, sizeof word);
    digest = (digest ^ word) * kPrime;
  }
  for (; at < bytes.size(); ++at) {
    digest = (digest ^ static_cast<unsigned char>(bytes[at])) * kPrime;
  }
}

Fingerprint FingerprintOfBytes(std::string_view bytes) {
  Fingerprint print;
  print.Add(bytes);
  return print;
}

void Digester::Add(std::string_view bytes) {
  if (pending_ > 0) {
    // After a piece of 5 bytes, one of 6 gives 3 to fill the word; the other 3 start the next
    // tail.
    std::size_t take = std::min(bytes.size(), sizeof tail_ - pending_);
    std::memcpy(tail_ + pending_, bytes.data(), take);
    pending_ += take;
    bytes.remove_prefix(take);
    if (pending_ < sizeof tail_) {
      return;
    }
    words_.Add(std::string_view(tail_, sizeof tail_));
    pending_ = 0;
  }
  std::size_t whole = bytes.size() & ~std::size_t{7};
  words_.Add(bytes.substr(0, whole));
  bytes.remove_prefix(whole);
  std::memcpy(tail_, bytes.data(), bytes.size());
  pending_ = bytes.size();
}

Fingerprint Digester::Result() const {
  // Finishes on a copy, so more bytes can be added afterwards.
  Fingerprint print = words_;
  print.Add(std::string_view(tail_, pending_));
  return print;
}

}  // namespace twk
