// SPDX-License-Identifier: MIT
#include "formats/conferences.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "platform/text_field.h"

namespace twk {

namespace {

constexpr std::string_view kPrefix = "Conf: ";
constexpr int kLargestNumber = 65535;

// A conference number: one to five digits, 0 to 65535.
std::optional<int> ConferenceNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number <= kLargestNumber ? std::optional<int>(number) : std::nullopt;
}

}  // namespace

std::optional<Conference> ParseConferenceLine(std::string_view line) {
  if (!line.starts_with(kPrefix)) {
    return std::nullopt;
  }
  // The text record pads the line with blanks.
  std::string_view rest = line.substr(kPrefix.size());
  rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
  if (auto number = ConferenceNumber(rest)) {
    return Conference{*number, ""};
  }
  // NAME (N): the number in the last parentheses, since a name may hold some of its own.
  std::size_t open = rest.rfind(" (");
  if (rest.empty() || rest.back() != ')' || open == std::string_view::npos) {
    return std::nullopt;
  }
  auto number = ConferenceNumber(rest.substr(open + 2, rest.size() - open - 3));
  if (!number) {
    return std::nullopt;
  }
  return Conference{*number, std::string(rest.substr(0, open))};
}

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
