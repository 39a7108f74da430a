// SPDX-License-Identifier: MIT
#include "import/file_merge.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "formats/system_db.h"
#include "platform/runtime_error.h"

namespace twk {

namespace {

constexpr std::size_t kNameLength = kFileNameLength;

// An 11-character name field packed into two words, so that comparing the words compares the
// names byte by byte.
struct PackedName {
  std::uint64_t high = 0;  // bytes 1-8, the first in the top byte
  std::uint32_t low = 0;   // bytes 9-11 in the low three bytes

  explicit PackedName(std::string_view name) {
    for (std::size_t i = 0; i < 8; ++i) {
      high = (high << 8) | static_cast<unsigned char>(name[i]);
    }
    for (std::size_t i = 8; i < kNameLength; ++i) {
      low = (low << 8) | static_cast<unsigned char>(name[i]);
    }
  }
  PackedName(std::uint64_t h, std::uint32_t l) : high(h), low(l) {}
  auto operator<=>(const PackedName&) const = default;
};

PackedName NameOf(const NameKey& key) {
  return {key.name_high(), key.name_low()};
}

// The file lines of the listing in name order, the first of equal names kept.
std::vector<NameKey> SortedUnique(std::vector<NameKey> keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const NameKey& a, const NameKey& b) { return a.SameName(b); }),
             keys.end());
  return keys;
}

// The stored records in the order the merge takes them: straight from the file in runs of
// thousands, each read once, for an index in name order; else by the record numbers of a stable
// sort of its names, one record at a time.
class StoredRecords {
 public:
  static constexpr std::int64_t kRun = 8192;

  explicit StoredRecords(const RecordFile* index)
      : index_(index), count_(index ? index->Count() : 0) {}

  // The next stored record, or false at the end; `unsorted` is set, and false answered, at the
  // first record of a file read in order whose name is below the one before.
  bool Next(std::string_view& record, bool& unsorted) {
    if (!order_.empty()) {
      if (next_ == count_) {
        return false;
      }
      single_ = index_->Get(static_cast<std::int64_t>(order_[next_++]) + 1)
                    .value_or(std::string(kFileRecordLength, ' '));
      record = single_;
      return true;
    }
    if (at_ == run_.size()) {
      if (next_ == count_) {
        return false;
      }
      index_->GetRun(next_ + 1, std::min(kRun, count_ - next_), run_);
      at_ = 0;
      if (run_.empty()) {
        count_ = next_;  // the file ended early
        return false;
      }
    }
    record = std::string_view(run_).substr(at_, kFileRecordLength);
    at_ += kFileRecordLength;
    ++next_;
    PackedName name(record);
    if (next_ > 1 && name < previous_) {
      unsorted = true;
      return false;
    }
    previous_ = name;
    return true;
  }

  // Takes the records again from the first, in the order of a stable sort of their names.
  void SortNames() {
    std::string names;
    names.reserve(static_cast<std::size_t>(count_) * kNameLength);
    for (std::int64_t first = 1; first <= count_; first += kRun) {
      index_->GetRun(first, std::min(kRun, count_ - first + 1), run_);
      for (std::size_t at = 0; at < run_.size(); at += kFileRecordLength) {
        names.append(run_, at, kNameLength);
      }
    }
    run_.clear();
    at_ = 0;
    count_ = static_cast<std::int64_t>(names.size() / kNameLength);
    auto name = [&](std::uint32_t i) {
      return std::string_view(names).substr(i * kNameLength, kNameLength);
    };
    order_.resize(static_cast<std::size_t>(count_));
    std::iota(order_.begin(), order_.end(), 0u);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return name(a) < name(b); });
    next_ = 0;
  }

 private:
  const RecordFile* index_;
  std::int64_t count_;
  std::int64_t next_ = 0;  // records taken so far
  std::string run_;
  std::size_t at_ = 0;
  PackedName previous_{0, 0};
  std::vector<std::uint32_t> order_;
  std::string single_;
};

// Writes the merge of the stored records and the listing's new file lines: the stored records as
// they are, and in name order among them the record of every new name that no stored record
// has. Answers false, having written part, when the stored index turns out to be out of order.
bool Merge(StoredRecords& stored, const std::vector<NameKey>& keys, const FileCapture& listing,
           RecordWriter& out) {
  std::size_t k = 0;
  auto put_new = [&] {
    std::array<char, kNameLength> name = keys[k].NameBytes();
    listing.PutRecordAt(out.Next().data(), keys[k].Offset(),
                        std::string_view(name.data(), name.size()));
    ++k;
  };
  std::string_view record;
  bool unsorted = false;
  while (stored.Next(record, unsorted)) {
    PackedName name(record);
    while (k < keys.size() && NameOf(keys[k]) < name) {
      put_new();
    }
    while (k < keys.size() && NameOf(keys[k]) == name) {
      ++k;  // already stored
    }
    std::memcpy(out.Next().data(), record.data(), kFileRecordLength);
  }
  if (unsorted) {
    return false;
  }
  while (k < keys.size()) {
    put_new();
  }
  out.Flush();
  return true;
}

}  // namespace

NameKey::NameKey(std::string_view name, std::int64_t offset) {
  PackedName packed(name);
  high_ = packed.high;
  low_ = (std::uint64_t{packed.low} << kOffsetBits) | static_cast<std::uint64_t>(offset);
}

std::int64_t NameKey::Offset() const {
  return static_cast<std::int64_t>(low_ & ((std::uint64_t{1} << kOffsetBits) - 1));
}

std::array<char, kFileNameLength> NameKey::NameBytes() const {
  std::array<char, kNameLength> out;
  std::uint64_t high = high_;
  for (std::size_t i = 8; i-- > 0; high >>= 8) {
    out[i] = static_cast<char>(high & 0xFF);
  }
  std::uint64_t low = low_ >> kOffsetBits;
  for (std::size_t i = kNameLength; i-- > 8; low >>= 8) {
    out[i] = static_cast<char>(low & 0xFF);
  }
  return out;
}

bool NameKey::SameName(const NameKey& other) const {
  return name_high() == other.name_high() && name_low() == other.name_low();
}

ListedFiles ReadListedFiles(FileCapture& listing) {
  ListedFiles found;
  FileCaptureLine line;
  while (listing.Next(line)) {
    found.counted += line.counted ? 1 : 0;
    if (line.file_line) {
      if (!NameKey::Fits(line.offset)) {
        throw RuntimeError(ErrorCause::kFileAccess, listing.name());
      }
      found.keys.emplace_back(line.Name(), line.offset);
    }
  }
  return found;
}

std::int64_t WriteMergedIndex(Dos& dos, std::string_view index_name, const FileCapture& listing,
                              std::vector<NameKey> keys, std::optional<SafeFile>& out) {
  keys = SortedUnique(std::move(keys));
  std::optional<RecordFile> old_index;
  if (dos.CanOpen(index_name)) {
    old_index.emplace(dos.OpenRecords(index_name, kFileRecordLength, false));
  }
  StoredRecords stored(old_index ? &*old_index : nullptr);
  for (;;) {
    out.emplace(dos.Replace(index_name));
    RecordWriter writer(kFileRecordLength, [&out](std::string_view run) { out->Write(run); });
    if (Merge(stored, keys, listing, writer)) {
      return writer.count();
    }
    // An index out of order is put in order; records of equal names keep their order.
    stored.SortNames();
  }
}

}  // namespace twk
