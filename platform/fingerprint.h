// SPDX-License-Identifier: MIT
#pragma once
// The size and a 64-bit digest of a file's bytes, to know a file again.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace twk {

// The digest is the FNV-1a step taken on the bytes eight at a time (as a word in the machine's
// order), then one at a time on the last ones, so that a large capture costs little more than
// reading it.
struct Fingerprint {
  std::int64_t size = 0;
  std::uint64_t digest = 0xCBF29CE484222325ULL;  // the FNV-1a offset basis for no bytes

  bool operator==(const Fingerprint&) const = default;
  // Takes further bytes into the size and the digest. Bytes given in several calls give the
  // digest of the same bytes in one call when every call but the last gives a multiple of 8.
  void Add(std::string_view bytes);
};
Fingerprint FingerprintOfBytes(std::string_view bytes);

// The fingerprint of bytes that come in pieces of any size: the same as that of all of them at
// once.
class Digester {
 public:
  void Add(std::string_view bytes);
  // The bytes taken so far.
  std::int64_t size() const { return words_.size + static_cast<std::int64_t>(pending_); }
  Fingerprint Result() const;

 private:
  Fingerprint words_;  // of the whole words taken so far
  char tail_[8] = {};  // the bytes of a word not yet whole
  std::size_t pending_ = 0;
};

}  // namespace twk
