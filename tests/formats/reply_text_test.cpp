// SPDX-License-Identifier: MIT
// The file a reply is written in: its header and quoting for the messages a board stores, and
// what the edited file gives back.

#include "formats/reply_text.h"

#include <gtest/gtest.h>

#include "tests/support/reply_print.h"

namespace twk {
namespace {

// The arguments come as from, subject, but the record holds the subject, then the To, then the
// From. The number is padded with blanks as stored, so the draft's replied_to of 17 shows that
// they are trimmed.
MessageRecord Record(std::string from, std::string subject) {
  return {"    17", 1, "12-20-26", std::move(subject), "DORIAN VALECOURT", std::move(from)};
}

// Each message goes through ReplyTo or NewMessageBeside to a draft, and ReplyFileText writes that
// draft out, so the expected file checks both steps at once.
TEST(ReplyFile, HeaderAndQuoteOfEachKindOfMessage) {
  struct Case {
    const char* what;
    MessageRecord message;
    std::vector<std::string> text;  // as stored: the reader's lines first
    bool reply;                     // R, or E beside the message
    std::string file;
  };
  // The Conf: and Date: lines at the top give the conference and the date of the quote's first
  // line and are not quoted themselves. In the text below them, blanks at a line's end go, an
  // empty line becomes a bare > and empty lines at the end are dropped. A subject that begins with
  // Re: already gets no second one.
  const Case cases[] = {
      {"reply",
       Record("Ada Quill", "The lighthouse"),
       {"Conf: Lighthouse (3)", "Date: 12-20-26 21:15", "It shines again.   ", "", "Ada"},
       true,
       "To: Ada Quill\nSubject: Re: The lighthouse\nConference: Lighthouse (3)\nPrivate: no\n\n"
       "On 12-20-26 Ada Quill wrote:\n> It shines again.\n>\n> Ada\n\n"},
      {"new message",
       Record("Ada Quill", "The lighthouse"),
       {"Conf: Swap Meet (12)", "Date: 12-20-26 21:15", "For sale"},
       false,
       "To: All\nSubject: \nConference: Swap Meet (12)\nPrivate: no\n\n"},
      {"long subject, already a reply, in an unnamed conference",
       Record("Ada Quill", "Re: A subject of more t"),
       {"Conf: 260", "Date: 12-20-26 21:15", "Subject: Re: A subject of more than the record holds",
        "Text"},
       true,
       "To: Ada Quill\nSubject: Re: A subject of more than the record holds\nConference: "
       "260\nPrivate: no\n\n"
       "On 12-20-26 Ada Quill wrote:\n> Text\n\n"},
      {"a From of 30 characters",
       Record("Maximiliana Fairweat", "Roads"),
       {"Conf: Main Board (0)", "Date: 12-20-26 21:15", "From: Maximiliana Fairweather-Ashcom",
        "Hi"},
       true,
       "To: Maximiliana Fairweather-Ashcom\nSubject: Re: Roads\nConference: Main Board "
       "(0)\nPrivate: no\n\n"
       "On 12-20-26 Maximiliana Fairweather-Ashcom wrote:\n> Hi\n\n"},
      // Lines of the message's own that look like the lead's values are quoted: only a value
      // longer than its record field, and beginning with it, is the lead's.
      {"a text that begins with To:, From: and Subject: lines of its own",
       Record("Ada Quill", "The lighthouse"),
       {"Conf: Lighthouse (3)", "Date: 12-20-26 21:15", "To: the whole committee",
        "From: Ada Quill, keeper of the lamp", "Subject: the lamp", "It shines again."},
       true,
       "To: Ada Quill\nSubject: Re: The lighthouse\nConference: Lighthouse (3)\nPrivate: no\n\n"
       "On 12-20-26 Ada Quill wrote:\n> To: the whole committee\n"
       "> From: Ada Quill, keeper of the lamp\n> Subject: the lamp\n> It shines again.\n\n"},
      {"a text whose codes the import removed, its glyphs in UTF-8",
       Record("Ada Quill", "Colours"),
       {"Conf: Lighthouse (3)", "Date: 12-20-26 21:15", "\xC4\xC4 caf\x82 \xE3", "", "", ""},
       true,
       "To: Ada Quill\nSubject: Re: Colours\nConference: Lighthouse (3)\nPrivate: no\n\n"
       "On 12-20-26 Ada Quill wrote:\n> ── café π\n\n"},
  };
  // Fifteen words take 74 columns, 76 with the quote mark and its blank. A sixteenth would make
  // 81, past the 79 allowed, so the other five words of the line go to a second quoted line.
  const std::string words =
      "word word word word word word word word word word word word word word word";
  // The line that quotes already keeps its own leading blank, which is why two blanks follow the
  // new quote mark.
  const Case more[] = {
      {"a long line wrapped to 79 columns, a line that quotes already",
       Record("Ada Quill", "Re: Roads"),
       {"Conf: Lighthouse (3)", "Date: 12-20-26 21:15", " DV> An earlier word.",
        words + " word word word word word"},
       true,
       "To: Ada Quill\nSubject: Re: Roads\nConference: Lighthouse (3)\nPrivate: no\n\n"
       "On 12-20-26 Ada Quill wrote:\n>  DV> An earlier word.\n> " +
           words + "\n> word word word word word\n\n"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(more), std::end(more));
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    // A new message takes nothing but the conference from the message beside it, so
    // NewMessageBeside gets the text without the record.
    std::optional<Reply> draft = c.reply ? ReplyTo(c.message, c.text) : NewMessageBeside(c.text);
    ASSERT_TRUE(draft.has_value());
    // The draft holds the conference by number alone; its name for the header has to come from the
    // text's Conf: line.
    EXPECT_EQ(ReplyFileText(*draft, ConferenceNameOf(c.text)), c.file);
    // An empty replied_to is what tells a new message from a reply.
    EXPECT_EQ(draft->replied_to, c.reply ? "17" : "");
  }
  // A captured message names no conference: there is nothing to answer.
  std::vector<std::string> captured{"Hello"};
  // Without a Conf: line both calls give no draft, even where the record itself has a From and a
  // Subject.
  EXPECT_FALSE(ReplyTo(Record("SYSOP", "Hi"), captured).has_value());
  EXPECT_FALSE(NewMessageBeside(captured).has_value());
}

// ReadReplyFile starts from the draft: a header line the file lacks leaves the draft's value
// standing, and replied_to, which is not in the file, comes from the draft alone.
TEST(ReplyFile, TheEditedFileGivesTheReply) {
  Reply draft;
  draft.conference = 3;
  draft.to = "Ada Quill";
  draft.subject = "Re: The lighthouse";
  draft.replied_to = "17";
  // The empty line at its end parts the header from the text, so with nothing after it the file
  // gives no reply.
  const std::string head =
      "To: Ada Quill\nSubject: Re: The lighthouse\nConference: Lighthouse (3)\nPrivate: no\n\n";
  struct Case {
    const char* what;
    std::string file;
    std::optional<std::vector<std::string>> lines;  // nothing: no reply
    std::string to, subject;
    int conference;
    // True only where a Conference line is there but gives no number, so that the draft's 3
    // stands; a file with no such line leaves it false.
    bool conference_kept;
  };
  const std::string long_subject(1100, 's');
  // Header names match in upper or lower case and their values are trimmed. A To: left empty
  // becomes All, while a missing To line keeps Ada Quill. In the text, a tab fills up to the next
  // multiple of eight columns, so after the nine of "Just text" it becomes seven blanks; the
  // control byte 0x07 is dropped, and so are empty lines before and after the text.
  const Case cases[] = {
      {"text added",
       head + "> quoted\n\nThanks.\n",
       {{"> quoted", "", "Thanks."}},
       "Ada Quill",
       "Re: The lighthouse",
       3,
       false},
      {"the header changed, CR LF line ends",
       "to: Maximiliana Fairweather-Ashcom\r\nSUBJECT:  Roads \r\nConference: Swap Meet (12)\r\n"
       "\r\nText\r\n",
       {{"Text"}},
       "Maximiliana Fairweather-Ashcom",
       "Roads",
       12,
       false},
      {"a conference by its number alone",
       "Conference: 260\n\nText\n",
       {{"Text"}},
       "Ada Quill",
       "Re: The lighthouse",
       260,
       false},
      {"a conference not understood",
       "Conference: the swap meet\n\nText\n",
       {{"Text"}},
       "Ada Quill",
       "Re: The lighthouse",
       3,
       true},
      {"no To, a subject longer than boards read",
       "To:\nSubject: " + long_subject + "\n\nText\n",
       {{"Text"}},
       "All",
       long_subject.substr(0, 1023),
       3,
       false},
      {"no header at all",
       "\n\nJust text\twith a tab, caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x99\x82\x07\n\n\n",
       {{"Just text       with a tab, caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x99\x82"}},
       "Ada Quill",
       "Re: The lighthouse",
       3,
       false},
      {"emptied", "", std::nullopt, "", "", 0, false},
      {"only the header", head, std::nullopt, "", "", 0, false},
      {"only blank lines", head + "  \n\t\n", std::nullopt, "", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditedReply edited = ReadReplyFile(c.file, draft);
    // This has to stop the test on a mismatch, since the lines below read through both optionals.
    ASSERT_EQ(edited.reply.has_value(), c.lines.has_value());
    // Where no reply is expected, the case's empty To and Subject and its conference 0 only fill
    // the struct and are not compared.
    if (!edited.reply) {
      continue;
    }
    EXPECT_EQ(edited.reply->lines, *c.lines);
    EXPECT_EQ(edited.reply->to, c.to);
    EXPECT_EQ(edited.reply->subject, c.subject);
    EXPECT_EQ(edited.reply->conference, c.conference);
    EXPECT_EQ(edited.conference_kept, c.conference_kept);
    // Whatever was edited, the reply still answers message 17.
    EXPECT_EQ(edited.reply->replied_to, "17");
  }
}

}  // namespace
}  // namespace twk
