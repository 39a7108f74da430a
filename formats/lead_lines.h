// SPDX-License-Identifier: MIT
#pragma once
// The lines the import writes above the text of a packet's message, and their reading back: the
// one place that knows them. In this order:
//
//   Conf: NAME (N)        always; "Conf: N" where the board names no conference N
//   Date: Tue 2026-01-17 15:41
//                         always: the weekday and the date with its century, the time only
//                         where the header gives one; "Date: mm-dd-yy" as the header gives it
//                         where that is no date
//   From: WHOLE VALUE     only where the value is longer than the message record's field
//   To: WHOLE VALUE         (20 characters for From and To, 23 for Subject), the record then
//   Subject: WHOLE VALUE    holding its first characters
//
// Each is wrapped as a text line of the message is (at the last blank within 80 characters), so
// that a long one takes more than one line. Messages of captures have none of them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/system_db.h"

namespace twk {

struct MessageDetails;

struct Conference {
  int number = 0;    // 0-65535
  std::string name;  // empty where the packet named none
};

// The first line: "Conf: NAME (N)", or "Conf: N" for a conference without a name.
std::string ConferenceLeadLine(int number, std::string_view name);
// The conference a message's first text line names; nothing for any other line.
std::optional<Conference> ParseConferenceLine(std::string_view line);

// What the lines are written from.
struct LeadValues {
  std::string conference_line;  // ConferenceLeadLine's
  std::string date;             // mm-dd-yy
  std::string time;             // hh:mm, or empty
  std::string from, to, subject;
  // The year of the packet's date, which gives the message's two-digit year its century: the
  // year with those digits that lies no more than a year after it. 0 where the packet's date has
  // no year, the years then running from 1980 to 2079.
  int packet_year = 0;
};
// The date a person reads: "Tue 2026-01-17" for 01-17-26 (mm-dd-yy), the year of the century
// that `packet_year` gives; nothing where the text is no date.
std::optional<std::string> ReadableDate(std::string_view date, int packet_year);
// The lines, each before it is wrapped.
std::vector<std::string> LeadLines(const LeadValues& values);

// The lead of a stored message read back, by the writer's rule.
struct ReadLead {
  std::optional<Conference> conference;  // none: the message has no lead (one of a capture)
  // The whole values where the lead gives them, else the record's fields without their blanks.
  std::string from, to, subject;
  std::size_t count = 0;  // the text lines at the top that are the lead's
};
// `text` are the message's stored text lines (blank-padded or not) and `record` its message
// record. Where the message's details are at hand, their whole values tell exactly how many lines
// a long value took; without them a value's line counts only as one line.
ReadLead ReadLeadLines(std::span<const std::string> text, const MessageRecord& record,
                       const MessageDetails* details = nullptr);

}  // namespace twk
