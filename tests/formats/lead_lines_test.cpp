// SPDX-License-Identifier: MIT
// The lines above a packet message's text: written by one rule, read back by the same rule.

#include "formats/lead_lines.h"

#include <gtest/gtest.h>

#include "formats/message_details.h"
#include "formats/message_text.h"

namespace twk {
namespace {

// Checks the lines put above a message's text for what its fixed fields cannot hold, and how they
// are told apart from the text when read back. LeadLines writes them from full values, Stored
// wraps them as an import would, and ReadLeadLines takes them off again with the help of the
// record and, where given, the message's details. The record built here cuts its values to 23
// characters of subject and 20 each of to and from, and these widths decide which values need a
// line.
MessageRecord Record(std::string_view from, std::string_view to, std::string_view subject) {
  return {"17",
          1,
          "12-20-26",
          Fixed(subject.substr(0, 23), 23),
          Fixed(to.substr(0, 20), 20),
          Fixed(from.substr(0, 20), 20)};
}

// The lines as the import stores them: each wrapped like the text.
std::vector<std::string> Stored(const std::vector<std::string>& lines) {
  std::vector<std::string> stored;
  // One MessageText serves all the lines, and each is drained before the next is added, so the
  // pieces of a wrapped line stay together and in order.
  MessageText text("", "", "", false);
  for (const std::string& line : lines) {
    text.AddLine(line);
    while (text.HasLine()) {
      stored.push_back(Fixed(text.NextLine(), 80));
    }
  }
  return stored;
}

const std::string kLongFrom = "Maximiliana Fairweather-Ashcombe";
const std::string kLongSubject =
    "Restoring an old XT: which power supply is safe to reuse after thirty years of rest?";

TEST(LeadLinesTest, OnlyValuesLongerThanTheirFieldsGetALine) {
  // The sender has 32 characters and the subject 84, so both get a line; "DORIAN VALECOURT" has
  // 16, fits its 20 and gets none.
  LeadValues values{ConferenceLeadLine(260, "Retro Iron"),
                    "12-19-26",
                    "21:04",
                    kLongFrom,
                    "DORIAN VALECOURT",
                    kLongSubject};
  EXPECT_EQ(LeadLines(values),
            (std::vector<std::string>{"Conf: Retro Iron (260)", "Date: Sat 2026-12-19 21:04",
                                      "From: " + kLongFrom, "Subject: " + kLongSubject}));
  // A subject of exactly 23 characters still fits, so it gets no line. Without a conference name
  // only the number is written, and without a time the date line ends after the date.
  LeadValues short_values{ConferenceLeadLine(42, ""), "12-19-26", "", "Ada", "All",
                          std::string(23, 's')};
  EXPECT_EQ(LeadLines(short_values),
            (std::vector<std::string>{"Conf: 42", "Date: Sat 2026-12-19"}));
  // A date that cannot be read is written as it stands, with no weekday, and the time still
  // follows it.
  LeadValues no_date{ConferenceLeadLine(1, ""), "12-XX-26", "10:00", "Ada", "All", "Hi", 2026};
  EXPECT_EQ(LeadLines(no_date), (std::vector<std::string>{"Conf: 1", "Date: 12-XX-26 10:00"}));
}

// The two digits of a message's year take their century from the packet's date: the year with
// those digits no more than a year after the packet's.
TEST(LeadLinesTest, TheDateWithItsYearAndWeekday) {
  struct Case {
    const char* date;
    int packet_year;
    std::optional<std::string> readable;
  };
  // With a packet of 2026 the years run from 1928 to 2027: 27 gives 2027, but 28 would be two
  // years ahead and gives 1928. With one of 2099, 00 gives 2100. Days that the month lacks in that
  // year, such as 02-29-27, and dates not made of three pairs of digits give nothing.
  const Case cases[] = {
      {"01-17-26", 2026, "Sat 2026-01-17"},
      {"12-31-25", 2026, "Wed 2025-12-31"},
      {"01-01-27", 2026, "Fri 2027-01-01"},  // a year ahead: a clock set wrong, or a time zone
      {"01-01-28", 2026, "Sun 1928-01-01"},
      {"02-29-00", 2001, "Tue 2000-02-29"},
      {"12-03-90", 1990, "Mon 1990-12-03"},
      {"06-15-89", 0, "Thu 1989-06-15"},  // no packet year: 1980 to 2079
      {"06-15-79", 0, "Thu 2079-06-15"},
      {"01-05-00", 2099, "Tue 2100-01-05"},
      {"02-29-27", 2026, std::nullopt},
      {"02-30-24", 2026, std::nullopt},
      {"13-01-26", 2026, std::nullopt},
      {"00-10-26", 2026, std::nullopt},
      {"12-00-26", 2026, std::nullopt},
      {"1-17-26", 2026, std::nullopt},
      {"01-17-2026", 2026, std::nullopt},
      {"ab-cd-ef", 2026, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadableDate(c.date, c.packet_year), c.readable) << c.date << " " << c.packet_year;
  }
}

TEST(LeadLinesTest, ReadBackByTheWritersRule) {
  const std::string to_line = "To: the whole committee";  // 19: would fit the field
  struct Case {
    const char* what;
    MessageRecord record;
    std::vector<std::string> text;
    bool with_details;
    // How many stored lines from the top belong to the lead; the message's own text begins at this
    // index.
    std::size_t count;
    std::string from, subject;
  };
  // The record itself holds only "Maximiliana Fairweat" and "Restoring an old XT: wh", so the full
  // values have to come from the lead lines or the details.
  MessageRecord long_one = Record(kLongFrom, "DORIAN VALECOURT", kLongSubject);
  const std::vector<std::string> lead = {"Conf: Retro Iron (260)", "Date: Sat 2026-12-19 21:04",
                                         "From: " + kLongFrom, "Subject: " + kLongSubject};
  // The lines are taken by value, so appending the text leaves the shared lead as it was for the
  // next row.
  auto with = [](std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return Stored(lines);
  };
  // With "Subject: " before it the long subject has 93 characters and wraps after "thirty".
  // Details show that the second piece still belongs to it, giving 5 lines; without them the lead
  // ends after 4. In the rows with the text's own lines the lead stops at 2: a To value of 19
  // characters would never have got a line, and the details give a sender short enough for its
  // field, so the longer From line must be text.
  const Case cases[] = {
      // The subject takes two lines once wrapped: the details tell the whole value.
      {"long values, details", long_one, with(lead, {"Text."}), true, 5, kLongFrom, kLongSubject},
      {"long values, no details: a value's first line", long_one, with(lead, {"Text."}), false, 4,
       kLongFrom, "Restoring an old XT: which power supply is safe to reuse after thirty"},
      {"the text's own lines", Record("Ada Quill", "All", "Plain"),
       with({"Conf: 1", "Date: 12-19-26"},
            {to_line, "From: Ada Quill, keeper of the lamp", "Subject: Plain", "Text."}),
       false, 2, "Ada Quill", "Plain"},
      {"the text's own lines, details", Record("Ada Quill", "All", "Plain"),
       with({"Conf: 1", "Date: 12-19-26"}, {"From: Ada Quill, keeper of the lamp"}), true, 2,
       "Ada Quill", "Plain"},
      {"a message of a capture",
       Record("SYSOP", "JOHN DOE", "Hi"),
       {"Hello", "Date: x"},
       false,
       0,
       "SYSOP",
       "Hi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageDetails details;
    // The details hold the full values even in the row that expects a cut subject; that row passes
    // null instead of them, as does the capture row.
    details.from = c.from == "Ada Quill" ? "Ada Quill" : kLongFrom;
    details.to = "DORIAN VALECOURT";
    details.subject = c.subject == "Plain" ? "Plain" : kLongSubject;
    ReadLead read = ReadLeadLines(c.text, c.record, c.with_details ? &details : nullptr);
    EXPECT_EQ(read.count, c.count);
    EXPECT_EQ(read.from, c.from);
    EXPECT_EQ(read.subject, c.subject);
    // The conference is set exactly when there is a lead. A capture's message has none, and its
    // "Date: x" line stays text.
    EXPECT_EQ(read.conference.has_value(), c.count > 0);
  }
}

}  // namespace
}  // namespace twk
