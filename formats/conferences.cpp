// SPDX-License-Identifier: MIT
#include "formats/conferences.h"

#include <algorithm>
#include <array>
#include <charconv>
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

  // The number each message names; the name of the last message naming each number.
  MessageConferences result;
  result.of_record.assign(static_cast<std::size_t>(total) + 1, kNoConference);
  std::vector<std::uint32_t> named_by(kLargestNumber + 1, 0);
  std::vector<std::string> names(kLargestNumber + 1);
  std::vector<bool> named(kLargestNumber + 1, false);
  records.OpenMessageText().ForEachStoredAt(lines, [&](std::size_t k, std::string_view bytes) {
    auto conference = ParseConferenceLine(text_record::kText.In(bytes));
    if (!conference) {
      return;
    }
    const std::uint32_t record = starts[k].second;
    const auto number = static_cast<std::size_t>(conference->number);
    result.of_record[record] = conference->number;
    named[number] = true;
    if (!conference->name.empty() && record >= named_by[number]) {
      named_by[number] = record;
      names[number] = std::move(conference->name);
    }
  });

  // Numbers to positions in the list.
  std::vector<std::int32_t> position(kLargestNumber + 1, kNoConference);
  for (std::size_t number = 0; number < named.size(); ++number) {
    if (named[number]) {
      position[number] = static_cast<std::int32_t>(result.conferences.size());
      result.conferences.push_back({static_cast<int>(number), std::move(names[number])});
    }
  }
  for (std::int32_t& conference : result.of_record) {
    if (conference != kNoConference) {
      conference = position[static_cast<std::size_t>(conference)];
    }
  }
  return result;
}

}  // namespace twk
