// SPDX-License-Identifier: MIT
#include "formats/threads.h"

#include <algorithm>
#include <tuple>

#include "formats/message_details.h"
#include "formats/system_db.h"
#include "formats/system_records.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Turns the link facts of a board's messages into parents, a depth-first order and an index of
// 16-byte entries, and answers lookups from that index. ThreadIndex uses the file when its head
// and length fit. Otherwise it calls MakeThreadIndex, which reads the facts, links them, orders
// them and encodes the result; BuildThreads does the linking and ordering alone, on facts already
// in memory. Records and places count from 1, with 0 for none, so element record - 1 of a vector
// belongs to a record. Links may form loops until OrderThreads cuts them, which has to come before
// the replies are grouped and walked.
constexpr std::string_view kMagic = "TWKTHRD1";
constexpr std::size_t kEntryLength = kThreadEntryLength;
constexpr std::size_t kParentAt = 0;
constexpr std::size_t kPlaceAt = 4;
constexpr std::size_t kOrderAt = 8;
constexpr std::size_t kDepthAt = 12;
constexpr std::int64_t kRunEntries = 4096;
constexpr std::size_t kValuesRun = 1 << 20;

void PutWord(std::string& out, std::size_t at, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) {
    out[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
  }
}

// The cast to unsigned char matters where char is signed: a byte F0 would otherwise widen to
// FFFFFFF0 and set all the higher bytes of the value.
std::uint32_t GetWord(std::string_view in, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + k])) << (8 * k);
  }
  return value;
}

// Of the messages holding a key (an ID's hash, or a conference and number), sorted by key and
// record: the one a message of record `k` means, the last before it, else the first after it.
class KeyedRecords {
 public:
  // The keys of records 1 to facts.size(), as `key_of` gives them.
  template <typename KeyOf>
  KeyedRecords(std::span<const LinkFacts> facts, KeyOf key_of) {
    // Counted first so that the list is reserved once at its exact size. Key 0 means "no key" and
    // is left out, so messages without an ID never link to each other.
    auto keyed = std::count_if(facts.begin(), facts.end(),
                               [&](const LinkFacts& f) { return key_of(f) != 0; });
    entries_.reserve(static_cast<std::size_t>(keyed));
    for (std::size_t i = 0; i < facts.size(); ++i) {
      if (std::uint64_t key = key_of(facts[i]); key != 0) {
        entries_.emplace_back(key, static_cast<std::uint32_t>(i + 1));
      }
    }
    std::sort(entries_.begin(), entries_.end());
  }
  // With a key held by records 3, 9 and 12, record 10 gets 9, record 2 gets 3, and record 3 gets
  // 9, since a record is never its own parent. The result is 0 when no other record holds the key.
  std::uint32_t Find(std::uint64_t key, std::uint32_t k) const {
    if (key == 0) {
      return 0;
    }
    auto first = std::lower_bound(entries_.begin(), entries_.end(), std::pair{key, 0u});
    // Entries sort by key and then record, so this is the first entry not below (key, k). Anything
    // between `first` and it has the same key and a lower record, the nearest one standing last.
    auto before = std::lower_bound(first, entries_.end(), std::pair{key, k});
    if (before != first) {
      return std::prev(before)->second;
    }
    for (auto at = before; at != entries_.end() && at->first == key; ++at) {
      if (at->second != k) {
        return at->second;
      }
    }
    return 0;
  }

 private:
  std::vector<std::pair<std::uint64_t, std::uint32_t>> entries_;
};

// Packs both numbers into one key, the conference from bit 48 up and the number below it:
// conference 2, number 5 gives 0x8002000000000005. The default conference of -1, or a number that
// is not positive, gives 0 and so no link.
std::uint64_t NumberKey(int conference, std::int64_t number) {
  if (conference < 0 || number <= 0) {
    return 0;
  }
  return (static_cast<std::uint64_t>(conference) << 48) ^
         (static_cast<std::uint64_t>(number) & 0xFFFFFFFFFFFFu) ^ 0x8000000000000000u;
}

// Links by Message-ID first, then by FTN MSGID, then by the number answered, one kind of key
// held at a time: a board's messages can be millions.
std::vector<std::uint32_t> Parents(std::span<const LinkFacts> facts) {
  std::vector<std::uint32_t> parent(facts.size(), 0);
  auto link_by = [&](auto key_of, auto wanted_of) {
    const KeyedRecords keyed(facts, key_of);
    for (std::size_t i = 0; i < facts.size(); ++i) {
      // A later kind of key only fills in what the earlier ones left at 0, so the order of the
      // three calls below is the order of preference.
      if (parent[i] == 0) {
        parent[i] = keyed.Find(wanted_of(facts[i]), static_cast<std::uint32_t>(i + 1));
      }
    }
  };
  link_by([](const LinkFacts& f) { return f.message_id; },
          [](const LinkFacts& f) { return f.in_reply_to; });
  link_by([](const LinkFacts& f) { return f.ftn_msgid; },
          [](const LinkFacts& f) { return f.ftn_reply; });
  link_by([](const LinkFacts& f) { return NumberKey(f.conference, f.number); },
          [](const LinkFacts& f) { return NumberKey(f.conference, f.answers); });
  return parent;
}

std::vector<std::uint32_t> WrittenDays(std::span<const LinkFacts> facts) {
  std::vector<std::uint32_t> written(facts.size());
  std::transform(facts.begin(), facts.end(), written.begin(),
                 [](const LinkFacts& f) { return f.written; });
  return written;
}

// Cuts every chain of links that comes back to itself at the chain's first record.
void CutCycles(std::vector<std::uint32_t>& parent) {
  enum : std::uint8_t { kNew, kOnPath, kDone };
  std::vector<std::uint8_t> state(parent.size(), kNew);
  std::vector<std::uint32_t> path;
  for (std::uint32_t start = 1; start <= parent.size(); ++start) {
    path.clear();
    std::uint32_t at = start;
    while (at != 0 && state[at - 1] == kNew) {
      state[at - 1] = kOnPath;
      path.push_back(at);
      at = parent[at - 1];
    }
    if (at != 0 && state[at - 1] == kOnPath) {
      // `at` is on the loop: cut it at the loop's lowest record.
      std::uint32_t lowest = at;
      for (std::uint32_t r = parent[at - 1]; r != at; r = parent[r - 1]) {
        lowest = std::min(lowest, r);
      }
      parent[lowest - 1] = 0;
    }
    // The path is closed before the next start, so that a later walk running into these records
    // stops there without taking them for a loop of its own.
    for (std::uint32_t r : path) {
      state[r - 1] = kDone;
    }
  }
}

}  // namespace

std::string ThreadIndexName(std::string_view key) {
  return std::string(key) + ".THR";
}

std::uint64_t IdHash(std::string_view id) {
  id = TrimmedView(id);
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
    id = TrimmedView(id.substr(1, id.size() - 2));
  }
  if (id.empty()) {
    return 0;
  }
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : id) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  // 0 is kept for "no ID", so a text that happens to hash to 0 is given 1 instead.
  return hash == 0 ? 1 : hash;
}

std::uint32_t WrittenDay(std::string_view date) {
  std::optional<DateDigits> digits = DigitsOfDate(date);
  if (!digits) {
    return 0;
  }
  // Two-digit years 80 to 99 fall in the 1900s and 00 to 79 in the 2000s: 03-09-95 becomes
  // 19950309. Written this way, days compare as plain numbers.
  const int year = digits->year < 80 ? 2000 + digits->year : 1900 + digits->year;
  return static_cast<std::uint32_t>(year * 10000 + digits->month * 100 + digits->day);
}

namespace {

// Each message's replies, in the order they were written: the replies of record p are
// children[first_child[p]] to children[first_child[p + 1] - 1], the roots those of 0.
struct Replies {
  std::vector<std::uint32_t> first_child;
  std::vector<std::uint32_t> children;
};

// A counting sort by parent. Counts go one element up, so that the running sum turns them into
// starts: parents {0, 1, 1} give first_child {0, 1, 3, 3, 3}, that is root 1 at element 0 and the
// replies to 1 at elements 1 and 2. `parent` may hold only values from 0 to n.
Replies RepliesOf(const std::vector<std::uint32_t>& parent, auto written) {
  const std::size_t n = parent.size();
  Replies replies;
  std::vector<std::uint32_t>& first_child = replies.first_child;
  first_child.assign(n + 2, 0);
  for (std::uint32_t p : parent) {
    ++first_child[p + 1];  // the roots count under 0
  }
  for (std::size_t i = 1; i < first_child.size(); ++i) {
    first_child[i] += first_child[i - 1];
  }
  replies.children.resize(n);
  // A copy serves as the moving write positions, since first_child must keep the starts.
  std::vector<std::uint32_t> fill(first_child.begin(), first_child.end() - 1);
  for (std::uint32_t record = 1; record <= n; ++record) {
    replies.children[fill[parent[record - 1]]++] = record;
  }
  auto by_writing = [&](std::uint32_t a, std::uint32_t b) { return written(a) < written(b); };
  // Starts at 1 because the roots, under 0, are left in record order here; OrderThreads sorts them
  // by newest message.
  for (std::size_t p = 1; p <= n; ++p) {
    std::sort(replies.children.begin() + first_child[p],
              replies.children.begin() + first_child[p + 1], by_writing);
  }
  return replies;
}

// A record and its depth, on the way of a walk.
using Step = std::pair<std::uint32_t, std::uint32_t>;

// Depth first from `root` through the replies: `each` gets every record and its depth.
template <typename Each>
void Walk(const Replies& replies, std::uint32_t root, std::vector<Step>& stack, Each&& each) {
  stack.assign(1, {root, 0});
  while (!stack.empty()) {
    auto [at, depth] = stack.back();
    stack.pop_back();
    each(at, depth);
    for (std::uint32_t c = replies.first_child[at + 1]; c > replies.first_child[at]; --c) {
      stack.emplace_back(replies.children[c - 1], depth + 1);
    }
  }
}

// The thread order of the links: `written_day` of record k at element k - 1.
Threads OrderThreads(std::vector<std::uint32_t> parent,
                     std::span<const std::uint32_t> written_day) {
  const std::size_t n = parent.size();
  Threads threads;
  // Records on a loop hang from no root, so without the cut no walk would reach them and they
  // would be missing from the order.
  CutCycles(parent);
  // The order of writing: the date, then the record.
  auto written = [&](std::uint32_t record) {
    return (static_cast<std::uint64_t>(written_day[record - 1]) << 32) | record;
  };
  const Replies replies = RepliesOf(parent, written);
  std::vector<Step> stack;
  // The threads in the order of their newest message, found from each thread's last one up.
  std::vector<std::uint32_t> roots(replies.children.begin() + replies.first_child[0],
                                   replies.children.begin() + replies.first_child[1]);
  {
    std::vector<std::uint32_t> visit;
    visit.reserve(n);
    for (std::uint32_t root : roots) {
      Walk(replies, root, stack, [&](std::uint32_t at, std::uint32_t) { visit.push_back(at); });
    }
    std::vector<std::uint64_t> newest(n + 1, 0);
    // A walk visits a parent before its replies, so going backwards each record is complete, with
    // all its branches counted, before it is passed on to its parent. At the end a root holds the
    // newest key of its whole thread.
    for (auto at = visit.rbegin(); at != visit.rend(); ++at) {
      newest[*at] = std::max(newest[*at], written(*at));
      if (std::uint32_t p = parent[*at - 1]; p != 0) {
        newest[p] = std::max(newest[p], newest[*at]);
      }
    }
    std::sort(roots.begin(), roots.end(),
              [&](std::uint32_t a, std::uint32_t b) { return newest[a] < newest[b]; });
  }
  threads.order.reserve(n);
  threads.depth.reserve(n);
  threads.place.assign(n, 0);
  for (std::uint32_t root : roots) {
    Walk(replies, root, stack, [&](std::uint32_t at, std::uint32_t depth) {
      threads.order.push_back(at);
      threads.depth.push_back(depth);
      // The size after the push is the place counted from 1, so `place` and `order` are inverses
      // of each other.
      threads.place[at - 1] = static_cast<std::uint32_t>(threads.order.size());
    });
  }
  threads.parent = std::move(parent);
  return threads;
}

}  // namespace

Threads BuildThreads(std::span<const LinkFacts> facts) {
  return OrderThreads(Parents(facts), WrittenDays(facts));
}

std::string MakeThreadIndex(Dos& dos, std::string_view key, std::int64_t count) {
  std::vector<std::uint32_t> parent;
  std::vector<std::uint32_t> written;
  {
    // The facts go before the order is made: they are the most of what it takes.
    const std::vector<LinkFacts> facts = ReadLinkFacts(dos, key, count);
    parent = Parents(facts);
    written = WrittenDays(facts);
  }
  return EncodeThreadIndex(OrderThreads(std::move(parent), written));
}

std::vector<LinkFacts> ReadLinkFacts(Dos& dos, std::string_view key, std::int64_t count) {
  std::vector<LinkFacts> facts;
  // The message index sets how many facts there are, which can be fewer than `count`. Without the
  // details files, the facts carry dates alone and every message becomes a thread of its own.
  MessageIndex index(OpenExistingRecords(dos, MessageIndexName(key), kMessageRecordLength),
                     kMessageRecordLength);
  facts.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, index.Count())));
  index.ForEachStored(count, [&](std::int64_t, std::string_view record) {
    LinkFacts f;
    f.written = WrittenDay(message_record::kDate.In(record));
    facts.push_back(f);
  });
  std::optional<RecordFile> records =
      OpenExistingRecords(dos, MessageDetailsName(key), kMessageDetailsLength);
  std::optional<RecordFile> values = OpenExistingRecords(dos, MessageDetailsTextName(key), 1);
  if (!records || !values) {
    return facts;
  }
  // The values come in the order of the entries: read in long runs.
  std::string run;
  std::int64_t run_at = 0;
  ReadRecords(*records, static_cast<std::int64_t>(facts.size()),
              [&](std::int64_t n, std::string_view record) {
                std::int64_t end = DetailValuesEnd(record);
                std::int64_t at = end - static_cast<std::int64_t>(GetWord(record, 28));
                // An entry skipped here, or one that does not decode below, keeps its default
                // facts: its date still counts, but it neither links nor is linked to.
                if (record[0] == '\0' || at < 0 || end > kMaxRecordNumber) {
                  return;
                }
                if (at < run_at || end > run_at + static_cast<std::int64_t>(run.size())) {
                  run_at = at;
                  // The text is opened as records of one byte, numbered from 1, so offset `at` is
                  // record at + 1. At least kValuesRun bytes are asked for, so that the following
                  // entries are mostly served from the same run.
                  values->GetRun(at + 1, std::max<std::int64_t>(end - at, kValuesRun), run);
                }
                std::string_view held(run);
                // The run can come back shorter than asked at the end of the file. Limiting the
                // offset to its size keeps substr from throwing and hands DecodeDetails an empty
                // view instead.
                std::optional<MessageDetails> d =
                    DecodeDetails(record, held.substr(static_cast<std::size_t>(
                                              std::min<std::int64_t>(at - run_at, held.size()))));
                if (!d) {
                  return;
                }
                LinkFacts& f = facts[static_cast<std::size_t>(n - 1)];
                f.message_id = IdHash(d->message_id);
                f.in_reply_to = IdHash(d->in_reply_to);
                f.ftn_msgid = IdHash(d->ftn_msgid);
                f.ftn_reply = IdHash(d->ftn_reply);
                f.conference = d->conference;
                f.number = d->number;
                f.answers = d->answers;
              });
  return facts;
}

// An entry mixes two numberings: parent and place belong to record k, order and depth to place k.
// If record 3 stands at place 2, entry 3 holds 2 as its place and entry 2 holds 3 as its order.
// The last four bytes of the head stay 0.
std::string EncodeThreadIndex(const Threads& threads) {
  const std::size_t n = threads.order.size();
  std::string out((n + 1) * kEntryLength, '\0');
  out.replace(0, kMagic.size(), kMagic);
  PutWord(out, 8, static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t at = (i + 1) * kEntryLength;
    PutWord(out, at + kParentAt, threads.parent[i]);
    PutWord(out, at + kPlaceAt, threads.place[i]);
    PutWord(out, at + kOrderAt, threads.order[i]);
    PutWord(out, at + kDepthAt, threads.depth[i]);
  }
  return out;
}

ThreadIndex::ThreadIndex(Dos& dos, std::string_view key, std::int64_t count)
    : count_(std::clamp<std::int64_t>(count, 0, kMaxRecordNumber - 1)) {
  const std::string name = ThreadIndexName(key);
  file_ = OpenExistingRecords(dos, name, kEntryLength);
  if (file_) {
    // The count in the head and the length of the file must both fit, so an index made for another
    // number of messages, or cut short, is made again.
    std::optional<std::string> head = file_->Get(1);
    if (head && head->starts_with(kMagic) && GetWord(*head, 8) == count_ &&
        file_->Count() == count_ + 1) {
      return;
    }
    file_.reset();
  }
  // held_ has at least the head even for no messages, so its being empty is what tells the lookups
  // to read the file. It stays filled after a successful write too, and this object then answers
  // from memory.
  held_ = MakeThreadIndex(dos, key, count_);
  // Taken from what was made, since the message index may hold fewer records than the caller's
  // count.
  count_ = static_cast<std::int64_t>(held_.size() / kEntryLength) - 1;
  try {
    SafeFile out = dos.Replace(name);
    out.Write(held_);
    out.Commit();
  } catch (const RuntimeError&) {
    // Kept in memory for this run; the next one makes it again.
  }
}

std::uint32_t ThreadIndex::Field(std::int64_t n, std::size_t at) const {
  if (n < 1 || n > count_) {
    return 0;
  }
  if (!held_.empty()) {
    return GetWord(held_, static_cast<std::size_t>(n) * kEntryLength + at);
  }
  // The first call always reads, as run_ is empty then. For entry 1000 the run starts at 488, 512
  // entries back, and covers up to 4096 entries, so small steps back are served without another
  // read.
  if (n < run_first_ || n >= run_first_ + static_cast<std::int64_t>(run_.size() / kEntryLength)) {
    run_first_ = std::max<std::int64_t>(1, n - kRunEntries / 8);  // mostly read onwards
    file_->GetRun(run_first_ + 1, kRunEntries, run_);
    // The read may give fewer entries than asked; an entry it did not reach reads as 0, like one
    // outside the index.
    if (n >= run_first_ + static_cast<std::int64_t>(run_.size() / kEntryLength)) {
      return 0;
    }
  }
  return GetWord(run_, static_cast<std::size_t>(n - run_first_) * kEntryLength + at);
}

std::int64_t ThreadIndex::Counted(std::int64_t n) const {
  return n <= count_ ? n : 0;  // a damaged entry names nothing outside the index
}

std::int64_t ThreadIndex::Parent(std::int64_t record) const {
  return Counted(Field(record, kParentAt));
}

std::int64_t ThreadIndex::PlaceOf(std::int64_t record) const {
  return Counted(Field(record, kPlaceAt));
}

// Both fields come from the entry numbered by the place. The depth is capped at 65535, so that a
// damaged value cannot turn negative as an int.
ThreadPlace ThreadIndex::At(std::int64_t place) const {
  return {Counted(Field(place, kOrderAt)),
          static_cast<int>(std::min<std::uint32_t>(Field(place, kDepthAt), 0xFFFF))};
}

// Does for an entry's bytes already in hand what At does by number, so ForEachPlace can pass over
// a whole run without a lookup for each place. `entry` must hold all 16 bytes.
ThreadPlace ThreadIndex::Place(std::string_view entry) const {
  return {Counted(GetWord(entry, kOrderAt)),
          static_cast<int>(std::min<std::uint32_t>(GetWord(entry, kDepthAt), 0xFFFF))};
}

}  // namespace twk
