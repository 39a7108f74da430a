// SPDX-License-Identifier: MIT
#include "import/file_merge.h"

#include <algorithm>
#include <cerrno>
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

// The details file written alongside the merged index: the old file's entries for the stored
// records, found by name field as the merge walks them in order, the listing's for the new.
class DetailsOut {
 public:
  DetailsOut(FileDetailsWriter& writer, const FileDetailsFile& old, const NewFileSort& sorted)
      : writer_(writer), cursor_(old), sorted_(sorted) {
    for (const FileArea& area : old.Areas()) {
      old_areas_.push_back(writer.AddArea(area));
    }
    for (const FileArea& area : sorted.areas) {
      listed_areas_.push_back(writer.AddArea(area));
    }
  }

  // A stored record, with the first listed file of its name where there is one.
  void Stored(std::string_view record, const ListedFile* listed) {
    std::string_view field = file_record::kName.In(record);
    if (std::optional<FileDetails> kept = cursor_.Take(field)) {
      writer_.Add(field, kept->name, Number(old_areas_, kept->area));
    } else if (listed != nullptr) {
      New(*listed);  // a file stored before its details were kept
    } else {
      writer_.Add(field, "", 0);
    }
  }

  void New(const ListedFile& file) {
    std::array<char, kNameLength> field = file.key.NameBytes();
    // A file without a whole name of its own is named by its name field.
    writer_.Add(std::string_view(field.data(), field.size()),
                file.whole_name != 0 ? sorted_.WholeName(file) : std::string(),
                Number(listed_areas_, static_cast<int>(file.area)));
  }

 private:
  static int Number(const std::vector<int>& numbers, int area) {
    return area >= 1 && static_cast<std::size_t>(area) <= numbers.size()
               ? numbers[static_cast<std::size_t>(area) - 1]
               : 0;
  }

  FileDetailsWriter& writer_;
  FileDetailsCursor cursor_;
  const NewFileSort& sorted_;
  std::vector<int> old_areas_;     // the writer's number of each old area
  std::vector<int> listed_areas_;  // and of each of the listing's
};

// Writes the merge of the stored records and the new files: the stored records as they are,
// and in name order among them the record of every new name that no stored record has; their
// details alongside where `details` is given. Answers false, having written part, when the
// stored index turns out to be out of order.
bool Merge(StoredRecords& stored, NewFileSort& sorted, RecordWriter& out, DetailsOut* details) {
  auto put_new = [&](const ListedFile& file) {
    file.PutRecord(out.Next().data());
    if (details != nullptr) {
      details->New(file);
    }
    sorted.Pop();
  };
  std::string_view record;
  bool unsorted = false;
  while (stored.Next(record, unsorted)) {
    PackedName name(record);
    const ListedFile* file = nullptr;
    while ((file = sorted.Peek()) != nullptr && NameOf(file->key) < name) {
      put_new(*file);
    }
    if (details != nullptr) {
      file = sorted.Peek();
      details->Stored(record, file != nullptr && NameOf(file->key) == name ? file : nullptr);
    }
    while ((file = sorted.Peek()) != nullptr && NameOf(file->key) == name) {
      sorted.Pop();  // already stored
    }
    std::memcpy(out.Next().data(), record.data(), kFileRecordLength);
  }
  if (unsorted) {
    return false;
  }
  while (const ListedFile* file = sorted.Peek()) {
    put_new(*file);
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

void ListedFile::PutRecord(char* out) const {
  std::array<char, kFileNameLength> name = key.NameBytes();
  std::memcpy(out, name.data(), name.size());
  std::memcpy(out + kFileNameLength, fields.data(), fields.size());
  std::memset(out + file_record::kDataLength, ' ', kFileRecordLength - file_record::kDataLength);
}

NewFileSort::NewFileSort(std::string directory, std::size_t budget_bytes)
    : directory_(std::move(directory)),
      capacity_(std::max<std::size_t>(2, budget_bytes / (sizeof(ListedFile) + sizeof(Ordered)))) {}

void NewFileSort::Add(const FileCaptureLine& line) {
  if (files_.size() == capacity_) {
    Spill();
  }
  if (files_.size() == files_.capacity()) {
    // Doubled, and past half the budget the whole budget: the files and the copy of them that
    // a move makes then take no more than the budget together, and never does the room (the
    // pages of it the files have not reached take no memory).
    std::size_t room = std::max<std::size_t>(1024, 2 * files_.capacity());
    files_.reserve(room > capacity_ / 2 ? capacity_ : room);
  }
  ListedFile& file = files_.emplace_back();
  file.key = NameKey(line.Name(), line.offset);
  std::memcpy(file.fields.data(), line.record.data() + kFileNameLength, file.fields.size());
  file.area = line.area;
  file.whole_name = 0;
  if (!line.whole_name.empty() && names_.size() + line.whole_name.size() <= kNameBudgetBytes) {
    name_at_.push_back(static_cast<std::uint32_t>(names_.size()));
    names_ += line.whole_name;
    file.whole_name = static_cast<std::uint32_t>(name_at_.size());
  }
}

std::string NewFileSort::WholeName(const ListedFile& file) const {
  if (file.whole_name == 0 || file.whole_name > name_at_.size()) {
    std::array<char, kNameLength> field = file.key.NameBytes();
    return WrittenName(std::string_view(field.data(), field.size()));
  }
  std::size_t begin = name_at_[file.whole_name - 1];
  std::size_t end = file.whole_name < name_at_.size() ? name_at_[file.whole_name] : names_.size();
  return names_.substr(begin, end - begin);
}

void NewFileSort::SortUnique() {
  // The keys are sorted, not the files: a key and its place move, the fields stay.
  order_.clear();
  order_.reserve(files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    order_.push_back({files_[i].key, static_cast<std::uint32_t>(i)});
  }
  std::sort(order_.begin(), order_.end(),
            [](const Ordered& a, const Ordered& b) { return a.key < b.key; });
  order_.erase(
      std::unique(order_.begin(), order_.end(),
                  [](const Ordered& a, const Ordered& b) { return a.key.SameName(b.key); }),
      order_.end());
}

void NewFileSort::Spill() {
  if (spill_.get() < 0) {
    spill_ = CreateUnnamedFile(directory_, "file sort");
  }
  SortUnique();
  // The run is written in order through a small buffer.
  constexpr std::size_t kChunk = 4096;
  std::vector<ListedFile> chunk;
  chunk.reserve(kChunk);
  std::int64_t first = spilled_;
  for (std::size_t at = 0; at < order_.size(); at += kChunk) {
    chunk.clear();
    for (std::size_t i = at; i < std::min(order_.size(), at + kChunk); ++i) {
      chunk.push_back(files_[order_[i].index]);
    }
    if (!WriteFully(spill_.get(), reinterpret_cast<const char*>(chunk.data()),
                    chunk.size() * sizeof(ListedFile),
                    static_cast<off_t>(spilled_ * static_cast<std::int64_t>(sizeof(ListedFile))))) {
      throw RuntimeError(CauseOfErrno(errno), "file sort");
    }
    spilled_ += static_cast<std::int64_t>(chunk.size());
  }
  runs_.push_back(Run{first, spilled_ - first, 0, {}, 0});
  files_.clear();
  order_.clear();
}

void NewFileSort::Finish() {
  if (runs_.empty()) {
    SortUnique();
  } else {
    if (!files_.empty()) {
      Spill();
    }
    // The budget goes to the runs' buffers.
    files_ = std::vector<ListedFile>();
    order_ = std::vector<Ordered>();
  }
  Rewind();
}

void NewFileSort::Release() {
  files_ = std::vector<ListedFile>();
  order_ = std::vector<Ordered>();
  names_ = std::string();
  name_at_ = std::vector<std::uint32_t>();
  runs_.clear();
  merging_ = std::vector<std::uint32_t>();
  given_from_.reset();
  spill_.Reset();
  peeked_ = false;
  ended_ = true;
}

void NewFileSort::Rewind() {
  next_ = 0;
  last_.reset();
  peeked_ = false;
  ended_ = false;
  for (Run& run : runs_) {
    run.taken = 0;
    run.buffer.clear();
    run.at = 0;
  }
  merging_.clear();
  given_from_.reset();
  merge_begun_ = false;
}

bool NewFileSort::Fill(Run& run) {
  // Every run has an equal share of the budget to be read ahead in.
  std::size_t share = std::max<std::size_t>(16, capacity_ / runs_.size());
  auto count = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(share), run.count - run.taken));
  run.buffer.resize(count);
  run.at = 0;
  if (count == 0) {
    return false;
  }
  std::size_t bytes = count * sizeof(ListedFile);
  off_t offset =
      static_cast<off_t>((run.first + run.taken) * static_cast<std::int64_t>(sizeof(ListedFile)));
  ssize_t got = ReadFully(spill_.get(), reinterpret_cast<char*>(run.buffer.data()), bytes, offset);
  if (got != static_cast<ssize_t>(bytes)) {
    throw ReadError(got < 0 ? CauseOfErrno(errno) : ErrorCause::kDeviceIo, "file sort");
  }
  run.taken += static_cast<std::int64_t>(count);
  return true;
}

const ListedFile* NewFileSort::Smallest() {
  if (runs_.empty()) {
    if (next_ == order_.size()) {
      return nullptr;
    }
    return &files_[order_[next_++].index];
  }
  // A heap puts the largest on top: a run comes later than another whose next file is smaller.
  auto later = [this](std::uint32_t a, std::uint32_t b) {
    return runs_[b].buffer[runs_[b].at].key < runs_[a].buffer[runs_[a].at].key;
  };
  auto has_files = [this](std::uint32_t r) {
    return runs_[r].at < runs_[r].buffer.size() || Fill(runs_[r]);
  };
  if (!merge_begun_) {
    merge_begun_ = true;
    for (std::uint32_t r = 0; r < runs_.size(); ++r) {
      if (has_files(r)) {
        merging_.push_back(r);
      }
    }
    std::make_heap(merging_.begin(), merging_.end(), later);
  } else if (given_from_ && has_files(*given_from_)) {
    merging_.push_back(*given_from_);
    std::push_heap(merging_.begin(), merging_.end(), later);
  }
  given_from_.reset();
  if (merging_.empty()) {
    return nullptr;
  }
  std::pop_heap(merging_.begin(), merging_.end(), later);
  given_from_ = merging_.back();
  merging_.pop_back();
  Run& run = runs_[*given_from_];
  return &run.buffer[run.at++];
}

const ListedFile* NewFileSort::Peek() {
  while (!peeked_ && !ended_) {
    const ListedFile* file = Smallest();
    if (file == nullptr) {
      ended_ = true;
    } else if (!last_ || !last_->SameName(file->key)) {
      // Each run holds a name once, its first line; across runs the first line comes first.
      last_ = file->key;
      if (runs_.empty()) {
        current_ = file;
      } else {
        held_ = *file;  // the run's buffer is filled again as the runs go on
        current_ = &held_;
      }
      peeked_ = true;
    }
  }
  return peeked_ ? current_ : nullptr;
}

std::int64_t WriteMergedIndex(Dos& dos, std::string_view index_name, NewFileSort& sorted,
                              std::optional<SafeFile>& out, std::string_view key,
                              std::optional<FileDetailsWriter>& details) {
  std::optional<RecordFile> old_index;
  if (dos.CanOpen(index_name)) {
    old_index.emplace(dos.OpenRecords(index_name, kFileRecordLength, false));
  }
  const bool with_details = !key.empty();
  FileDetailsFile old_details = with_details ? FileDetailsFile::Open(dos, key) : FileDetailsFile();
  StoredRecords stored(old_index ? &*old_index : nullptr);
  for (;;) {
    out.emplace(dos.Replace(index_name));
    std::optional<DetailsOut> details_out;
    if (with_details) {
      details_out.emplace(details.emplace(dos, key), old_details, sorted);
    }
    RecordWriter writer(kFileRecordLength, [&out](std::string_view run) { out->Write(run); });
    if (Merge(stored, sorted, writer, details_out ? &*details_out : nullptr)) {
      if (details) {
        details->Finish();
      }
      sorted.Release();
      return writer.count();
    }
    // An index out of order is put in order; records of equal names keep their order.
    stored.SortNames();
    sorted.Rewind();
  }
}

std::int64_t WriteMergedIndex(Dos& dos, std::string_view index_name, NewFileSort& sorted,
                              std::optional<SafeFile>& out) {
  std::optional<FileDetailsWriter> none;
  return WriteMergedIndex(dos, index_name, sorted, out, "", none);
}

}  // namespace twk
