// SPDX-License-Identifier: MIT
#include "formats/lead_lines.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "formats/message_details.h"
#include "formats/message_text.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Writes the lines above a message's text and takes them apart again. LeadLines puts the
// conference line first, then the date, then a line for each long value, and leaves wrapping to
// its caller. ReadLeadLines walks the stored lines in the same order with one running index:
// without a conference line it stops at once, and after that each step adds the lines it
// recognised. A change to a label, the order or the width test on one side must be made on the
// other, or stored messages no longer read back.
constexpr std::string_view kConferencePrefix = "Conf: ";
constexpr std::string_view kDatePrefix = "Date: ";
constexpr int kLargestNumber = 65535;

// A conference number: one to five digits, 0 to 65535.
std::optional<int> ConferenceNumber(std::string_view digits) {
  // The limit of five digits keeps the value at 99999 or less, so from_chars cannot overflow and
  // its result needs no check; 65536 to 99999 fall to the last test. Leading zeros are accepted:
  // 007 gives 7.
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number <= kLargestNumber ? std::optional<int>(number) : std::nullopt;
}

std::string_view WithoutEndBlanks(std::string_view line) {
  // For a line that is empty or all blanks the search gives npos, and npos + 1 wraps to 0, so the
  // result is empty.
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The lines a lead line becomes once wrapped, as the import wraps it.
std::vector<std::string> Wrapped(std::string_view line) {
  MessageText text("", "", "", false);
  text.AddLine(line);
  std::vector<std::string> lines;
  while (text.HasLine()) {
    lines.emplace_back(text.NextLine());
  }
  return lines;
}

// A value's line of the lead, its label, the record field that holds the value's start.
struct Cut {
  std::string_view label;
  // A reference to the caller's string, so a Cut must not outlive the values it was made from.
  const std::string& value;
  RecordField field;
};

// How many lines from `at` are the lead's line of the value, 0 for none. With the whole value
// known, its wrapped lines must stand there; without it, one line whose value begins with the
// record's field as stored and is longer than the field.
std::size_t CutLines(std::span<const std::string> text, std::size_t at, std::string_view label,
                     std::string_view stored, std::size_t width, const std::string* whole,
                     std::string& value) {
  if (whole != nullptr) {
    // A value that fits its field gets no line from LeadLines, so none is looked for: for a width
    // of 23, a subject of 23 characters stops here and one of 24 goes on.
    if (whole->size() <= width) {
      return 0;
    }
    std::vector<std::string> expected = Wrapped(std::string(label) + *whole);
    if (at + expected.size() > text.size()) {
      return 0;
    }
    for (std::size_t k = 0; k < expected.size(); ++k) {
      // One differing line rejects the whole value and leaves `value` as the caller set it. Blanks
      // at the end are ignored on both sides, since stored lines may be padded.
      if (WithoutEndBlanks(text[at + k]) != WithoutEndBlanks(expected[k])) {
        return 0;
      }
    }
    value = *whole;
    return expected.size();
  }
  if (at >= text.size()) {
    return 0;
  }
  std::string_view line = WithoutEndBlanks(text[at]);
  if (!line.starts_with(label)) {
    return 0;
  }
  std::string_view rest = line.substr(label.size());
  if (rest.size() <= width || rest.substr(0, width) != Fixed(stored, width)) {
    return 0;
  }
  // Only the first wrapped line is known here, so a longer value comes back cut at the wrap and
  // its other lines are not counted.
  value = rest;
  return 1;
}

}  // namespace

std::string ConferenceLeadLine(int number, std::string_view name) {
  if (name.empty()) {
    return std::string(kConferencePrefix) + std::to_string(number);
  }
  return std::string(kConferencePrefix) + std::string(name) + " (" + std::to_string(number) + ")";
}

std::optional<Conference> ParseConferenceLine(std::string_view line) {
  if (!line.starts_with(kConferencePrefix)) {
    return std::nullopt;
  }
  // The text record pads the line with blanks.
  std::string_view rest = WithoutEndBlanks(line.substr(kConferencePrefix.size()));
  if (auto number = ConferenceNumber(rest)) {
    return Conference{*number, ""};
  }
  // NAME (N): the number in the last parentheses, since a name may hold some of its own.
  std::size_t open = rest.rfind(" (");
  if (rest.empty() || rest.back() != ')' || open == std::string_view::npos) {
    return std::nullopt;
  }
  // Since the text ends in a parenthesis and " (" stands before it, the length cannot fall below
  // 0. "Chat (old) (7)" has 14 characters and its last " (" at 10, so one character from 12 is
  // read: number 7, name "Chat (old)".
  auto number = ConferenceNumber(rest.substr(open + 2, rest.size() - open - 3));
  if (!number) {
    return std::nullopt;
  }
  return Conference{*number, std::string(rest.substr(0, open))};
}

std::optional<std::string> ReadableDate(std::string_view date, int packet_year) {
  std::optional<DateDigits> digits = DigitsOfDate(date);
  // The month must be checked here, before it serves as an index into the table of month lengths.
  if (!digits || digits->month < 1 || digits->month > 12 || digits->day < 1) {
    return std::nullopt;
  }
  const int month = digits->month;
  const int day = digits->day;
  const int yy = digits->year;
  const int base = packet_year > 0 ? packet_year : 2078;  // 1980-2079 without a packet year
  int year = base - base % 100 + yy;
  // The year is moved into the hundred years that end one year after the base. With 2026, 27 stays
  // 2027 but 28 becomes 1928; with 2099, 00 gives 2000 at first and becomes 2100.
  if (year > base + 1) {
    year -= 100;
  } else if (year <= base - 99) {
    year += 100;
  }
  static const int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // The table allows February 29 days, so a 29th needs the leap year test as well: it passes in
  // 2000 and fails in 1900.
  if (day > kDaysIn[month - 1] || (month == 2 && day == 29 && !leap)) {
    return std::nullopt;
  }
  // Days since 1970-01-01 of the civil date (proleptic Gregorian), for the weekday.
  const int y = month <= 2 ? year - 1 : year;
  // The year counts from March, which puts a leap day at its end; January and February belong to
  // the year before. For 2026-03-01 the era is 5, the year in it 26 and the day of the year 0,
  // which gives 20513 days; the remainder by 7 is 3, "Sun".
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int of_era = y - era * 400;
  const int of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  const long days = static_cast<long>(era) * 146097 + of_cycle - 719468;
  static constexpr const char* kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  // The second remainder brings days before 1970 into 0 to 6: -1 becomes 6, "Wed".
  const long of_week = ((days % 7) + 7) % 7;
  char text[40];
  std::snprintf(text, sizeof text, "%s %04d-%02d-%02d", kWeekdays[of_week], year, month, day);
  return std::string(text);
}

std::vector<std::string> LeadLines(const LeadValues& values) {
  std::string date = ReadableDate(values.date, values.packet_year).value_or(values.date);
  std::vector<std::string> lines{
      values.conference_line,
      std::string(kDatePrefix) + date + (values.time.empty() ? "" : " " + values.time)};
  for (const Cut& cut : {Cut{"From: ", values.from, message_record::kFrom},
                         Cut{"To: ", values.to, message_record::kTo},
                         Cut{"Subject: ", values.subject, message_record::kSubject}}) {
    if (cut.value.size() > cut.field.width) {
      lines.push_back(std::string(cut.label) + cut.value);
    }
  }
  return lines;
}

ReadLead ReadLeadLines(std::span<const std::string> text, const MessageRecord& record,
                       const MessageDetails* details) {
  ReadLead lead;
  // The trimmed record fields are the defaults; CutLines replaces one only where it finds the
  // value's line.
  lead.from = TrimmedView(record.from);
  lead.to = TrimmedView(record.to);
  lead.subject = TrimmedView(record.subject);
  lead.conference = text.empty() ? std::nullopt : ParseConferenceLine(text[0]);
  if (!lead.conference) {
    return lead;
  }
  std::size_t n = 1;
  // Only the label is tested, so a date line counts even when its text is no date.
  if (n < text.size() && text[n].starts_with(kDatePrefix)) {
    ++n;
  }
  struct Value {
    std::string_view label;
    const std::string& stored;
    RecordField field;
    const std::string* whole;
    std::string& read;
  };
  const Value values[] = {
      {"From: ", record.from, message_record::kFrom, details ? &details->from : nullptr, lead.from},
      {"To: ", record.to, message_record::kTo, details ? &details->to : nullptr, lead.to},
      {"Subject: ", record.subject, message_record::kSubject, details ? &details->subject : nullptr,
       lead.subject}};
  for (const Value& value : values) {
    // A value without a line adds 0, and the next label is tried at the same place. With only a
    // long subject of one line, n stays 2 through From and To and ends at 3.
    n += CutLines(text, n, value.label, value.stored, value.field.width, value.whole, value.read);
  }
  lead.count = n;
  return lead;
}

}  // namespace twk
