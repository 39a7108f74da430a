// SPDX-License-Identifier: MIT
#include "import/stored_messages.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include "formats/conferences.h"
#include "formats/system_db.h"
#include "formats/system_records.h"

namespace twk {

namespace {

using message_record::kDate;
using message_record::kFrom;
using message_record::kNumber;

// The bytes that know a message as its record stores them: number, date and sender, each as its
// field cuts and pads it.
constexpr std::size_t kIdentityLength = kNumber.width + kDate.width + kFrom.width;
using Identity = std::array<char, kIdentityLength>;

Identity IdentityOf(std::string_view record) {
  Identity identity;
  char* at = identity.data();
  for (const RecordField& field : {kNumber, kDate, kFrom}) {
    at = std::copy_n(record.data() + field.at, field.width, at);
  }
  return identity;
}

Identity IdentityOf(const MessageHeader& header) {
  std::array<char, kMessageRecordLength> record;
  PutMessageRecord(record.data(), header.number, 0, header.date, "", "", header.from);
  return IdentityOf(std::string_view(record.data(), record.size()));
}

std::uint64_t HashOf(const Identity& identity) {
  return std::hash<std::string_view>{}(std::string_view(identity.data(), identity.size()));
}

// Runs `work(0)` to `work(helpers - 1)` at the same time, the first on this thread, and fails as
// the first of them that failed.
template <typename Work>
void OnHelpers(std::size_t helpers, Work work) {
  std::vector<std::exception_ptr> failures(helpers);
  {
    std::vector<std::jthread> threads;
    for (std::size_t h = 0; h < helpers; ++h) {
      auto run = [&, h] {
        try {
          work(h);
        } catch (...) {
          failures[h] = std::current_exception();
        }
      };
      if (h + 1 < helpers) {
        threads.emplace_back(run);
      } else {
        run();
      }
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
}

// The records of a stretch of the index each helper reads; at most four helpers, since reading
// the index and sorting its hashes is soon bound by the memory rather than the processors.
constexpr std::int64_t kRecordsPerHelper = 50000;
constexpr std::int64_t kHelpers = 4;

}  // namespace

// Each helper reads and hashes a stretch of the index, counting its hashes by their first byte;
// then each puts its hashes into their parts, and sorts a quarter of the parts.
StoredMessages::StoredMessages(const RecordFile& index, const RecordFile& text, std::int64_t count)
    : index_(index), text_(text) {
  using Entry = std::pair<std::uint64_t, std::uint32_t>;
  struct Stretch {
    std::vector<Entry> entries;
    std::array<std::uint32_t, 256> parts{};  // entries of each part; then where the next goes
  };
  count = std::max<std::int64_t>(0, count);
  auto helpers =
      static_cast<std::size_t>(std::clamp(count / kRecordsPerHelper, std::int64_t{1}, kHelpers));
  std::vector<Stretch> stretches(helpers);
  OnHelpers(helpers, [&](std::size_t h) {
    Stretch& stretch = stretches[h];
    std::int64_t from = count * static_cast<std::int64_t>(h) / static_cast<std::int64_t>(helpers);
    std::int64_t to = count * static_cast<std::int64_t>(h + 1) / static_cast<std::int64_t>(helpers);
    stretch.entries.reserve(static_cast<std::size_t>(to - from));
    ReadRecords(index, from + 1, to, [&](std::int64_t n, std::string_view record) {
      std::uint64_t hash = HashOf(IdentityOf(record));
      stretch.entries.emplace_back(hash, static_cast<std::uint32_t>(n));
      ++stretch.parts[hash >> 56];
    });
  });
  std::uint32_t at = 0;
  for (std::size_t part = 0; part < 256; ++part) {
    parts_[part] = at;
    for (Stretch& stretch : stretches) {
      at += std::exchange(stretch.parts[part], at);
    }
  }
  parts_[256] = at;
  stored_.resize(at);
  OnHelpers(helpers, [&](std::size_t h) {
    for (const Entry& entry : stretches[h].entries) {
      stored_[stretches[h].parts[entry.first >> 56]++] = entry;
    }
  });
  OnHelpers(helpers, [&](std::size_t h) {
    for (std::size_t part = h; part < 256; part += helpers) {
      std::sort(stored_.begin() + parts_[part], stored_.begin() + parts_[part + 1]);
    }
  });
}

bool StoredMessages::StoredAt(std::uint32_t record, const Identity& identity,
                              int conference) const {
  std::optional<std::string> stored = index_.Get(record);
  if (!stored || stored->size() < kMessageRecordLength || IdentityOf(*stored) != identity) {
    return false;  // another message whose hash is the same
  }
  // A packet's message shows its conference on its first line; a captured one has none.
  std::int64_t link = MessageRecord::Decode(*stored).text_link;
  std::optional<std::string> first = link > 0 ? text_.Get(link) : std::nullopt;
  std::optional<Conference> shown =
      first ? ParseConferenceLine(text_record::kText.In(*first)) : std::nullopt;
  return (shown ? shown->number : -1) == conference;
}

bool StoredMessages::Seen(const MessageHeader& header) {
  Identity identity = IdentityOf(header);
  std::uint64_t hash = HashOf(identity);
  auto end = stored_.begin() + parts_[(hash >> 56) + 1];
  for (auto at = std::lower_bound(stored_.begin() + parts_[hash >> 56], end, std::pair{hash, 0u});
       at != end && at->first == hash; ++at) {
    if (StoredAt(at->second, identity, header.conference)) {
      return true;
    }
  }
  std::string taken(identity.data(), identity.size());
  taken += std::to_string(header.conference);
  return !taken_.Take(taken);
}

bool TakenMessages::Take(std::string_view key) {
  if (2 * (used_ + 1) > slots_.size()) {
    Grow();
  }
  // Two hashes of the key, the second of it with a byte more.
  std::string longer(key);
  longer += '\x5A';
  Digest digest{std::hash<std::string_view>{}(key), std::hash<std::string_view>{}(longer) | 1};
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = digest.first & mask;; at = (at + 1) & mask) {
    if (slots_[at] == digest) {
      return false;
    }
    if (slots_[at] == Digest{}) {
      slots_[at] = digest;
      ++used_;
      return true;
    }
  }
}

void TakenMessages::Grow() {
  std::vector<Digest> old =
      std::exchange(slots_, std::vector<Digest>(std::max<std::size_t>(1024, 2 * slots_.size())));
  const std::size_t mask = slots_.size() - 1;
  for (const Digest& digest : old) {
    if (digest != Digest{}) {
      std::size_t at = digest.first & mask;
      while (slots_[at] != Digest{}) {
        at = (at + 1) & mask;
      }
      slots_[at] = digest;
    }
  }
}

}  // namespace twk
