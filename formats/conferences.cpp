// SPDX-License-Identifier: MIT
#include "formats/conferences.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/text_field.h"

namespace twk {

namespace {

constexpr int kLargestNumber = 65535;

}  // namespace

MessageConferences ReadConferences(const SystemRecords& records, std::int64_t total) {
  const MessageIndex index = records.OpenMessageIndex();
  total = std::clamp<std::int64_t>(std::min(total, index.Count()), 0, kMaxRecordNumber);
  // Where each message's text begins, in the order of the text file.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> starts;  // first line, record
  starts.reserve(static_cast<std::size_t>(total));
  index.ForEachStored(total, [&](std::int64_t n, std::string_view bytes) {
    std::int64_t link = DecodeLink(message_record::kTextLink.In(bytes));
    if (link <= kMaxRecordNumber) {
      starts.emplace_back(static_cast<std::uint32_t>(link), static_cast<std::uint32_t>(n));
    }
  });
  std::erase_if(starts, [](const auto& start) { return start.first == 0; });
  if (!std::is_sorted(starts.begin(), starts.end())) {
    std::sort(starts.begin(), starts.end());
  }
  std::vector<std::uint32_t> lines(starts.size());
  std::transform(starts.begin(), starts.end(), lines.begin(),
                 [](const auto& start) { return start.first; });

  // The number each message names; the name of the last message naming each number (messages
  // of one conference mostly come together, so the last one looked up is kept at hand).
  MessageConferences result;
  result.of_record.assign(static_cast<std::size_t>(total) + 1, kNoConference);
  std::vector<bool> named(kLargestNumber + 1, false);
  std::vector<int> numbers;  // each number named, once
  struct Name {
    std::uint32_t record = 0;
    std::string name;
  };
  std::map<int, Name> names;
  Name* last_name = nullptr;
  int last_number = -1;
  records.OpenMessageText().ForEachStoredAt(lines, [&](std::size_t k, std::string_view bytes) {
    auto conference = ParseConferenceLine(text_record::kText.In(bytes));
    if (!conference) {
      return;
    }
    const std::uint32_t record = starts[k].second;
    result.of_record[record] = conference->number;
    if (!named[static_cast<std::size_t>(conference->number)]) {
      named[static_cast<std::size_t>(conference->number)] = true;
      numbers.push_back(conference->number);
    }
    if (conference->name.empty()) {
      return;
    }
    if (conference->number != last_number) {
      last_number = conference->number;
      last_name = &names[last_number];
    }
    if (record >= last_name->record) {
      *last_name = {record, std::move(conference->name)};
    }
  });

  // Numbers to positions in the list.
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::int32_t> position(numbers.empty() ? 0 : numbers.back() + 1, kNoConference);
  for (int number : numbers) {
    position[static_cast<std::size_t>(number)] =
        static_cast<std::int32_t>(result.conferences.size());
    auto name = names.find(number);
    result.conferences.push_back({number, name == names.end() ? "" : std::move(name->second.name)});
  }
  for (std::int32_t& conference : result.of_record) {
    if (conference != kNoConference) {
      conference = position[static_cast<std::size_t>(conference)];
    }
  }
  return result;
}

}  // namespace twk
