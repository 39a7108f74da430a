// SPDX-License-Identifier: MIT
// What the dialer reads without calling anyone: the board's address in the phone-number field,
// the .netrc entry for a host, the local name of a listed packet, and the dialing time.

#include <gtest/gtest.h>

#include "dial/board_address.h"
#include "dial/dialer.h"
#include "dial/netrc.h"
#include "dial/packet_names.h"

namespace twk {
namespace {

// Each row's field goes through ParseBoardAddress and its kind is compared; the URL is compared
// only for internet rows.
TEST(BoardAddress, ReadsHostsUrlsAndTelephoneNumbers) {
  using Kind = BoardAddress::Kind;
  struct Case {
    const char* field;
    Kind kind;
    const char* url;  // for the internet
  };
  // A bare host means FTP on port 21, and an FTP path gains a closing slash. HTTP without a path
  // gets port 80 and /qwk.ssjs, while a given path stays as it is. Ports 0 and 65536 mark both
  // ends of the refused range.
  const Case cases[] = {
      {"bbs.example.org", Kind::kInternet, "ftp://bbs.example.org:21/"},
      {"  bbs.example.org:2121 ", Kind::kInternet, "ftp://bbs.example.org:2121/"},
      {"FTP://bbs.example.org/qwk", Kind::kInternet, "ftp://bbs.example.org:21/qwk/"},
      {"ftps://bbs.example.org", Kind::kInternet, "ftp://bbs.example.org:21/"},
      {"http://bbs.example.org", Kind::kInternet, "http://bbs.example.org:80/qwk.ssjs"},
      {"HTTP://bbs.example.org/", Kind::kInternet, "http://bbs.example.org:80/qwk.ssjs"},
      {"https://bbs.example.org:8443/web/qwk.ssjs", Kind::kInternet,
       "https://bbs.example.org:8443/web/qwk.ssjs"},
      {"[::1]:2121", Kind::kInternet, "ftp://[::1]:2121/"},
      {"555-1234", Kind::kTelephone, ""},
      {"+1 (555) 123.4567,,9", Kind::kTelephone, ""},
      {"", Kind::kInvalid, ""},
      {"user:pw@bbs.example.org", Kind::kInvalid, ""},
      {"bbs.example.org:0", Kind::kInvalid, ""},
      {"bbs.example.org:65536", Kind::kInvalid, ""},
      {"telnet://bbs.example.org", Kind::kInvalid, ""},
      {"ftp://bbs.example.org/?x=1", Kind::kInvalid, ""},
      {"http://bbs.example.org/a b", Kind::kInvalid, ""},
      {"bbs example org", Kind::kInvalid, ""},
  };
  for (const Case& c : cases) {
    BoardAddress address = ParseBoardAddress(c.field);
    EXPECT_EQ(address.kind, c.kind) << c.field;
    if (c.kind == Kind::kInternet) {
      EXPECT_EQ(address.Url(), c.url) << c.field;
    }
  }
  EXPECT_TRUE(ParseBoardAddress("ftps://h").IsTls());
  EXPECT_FALSE(ParseBoardAddress("h").IsTls());
}

TEST(Netrc, TheHostsEntryGivesWhatItHolds) {
  // The macro's body holds a machine line for the wanted host, and a macdef runs to the next blank
  // line: a parser that did not skip it would answer "trap". The real entry differs in case, spans
  // lines and quotes its values.
  const std::string text =
      "machine other.example login x password y\n"
      "macdef init\ncd /\nmachine bbs.example.org login trap\n\n"
      "machine BBS.Example.Org\n\tlogin \"Dorian V\"\n\tpassword \"p\\\"w\"\n"
      "machine half.example login only\n"
      "default login anonymous password guest\n";
  auto entry = FindNetrcEntry(text, "bbs.example.org");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->login, "Dorian V");
  EXPECT_EQ(entry->password, "p\"w");
  auto half = FindNetrcEntry(text, "half.example");
  ASSERT_TRUE(half);
  EXPECT_EQ(half->login, "only");
  // The default entry's "guest" does not fill the gap in an entry found by name.
  EXPECT_FALSE(half->password);
  // Any other host has the default entry, as curl and ftp read it.
  auto other = FindNetrcEntry(text, "elsewhere.example");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->login, "anonymous");
  EXPECT_EQ(other->password, "guest");
  EXPECT_FALSE(FindNetrcEntry("machine a login b\n", "elsewhere.example"));
}

TEST(PacketNames, ALocalNameWhateverTheBoardLists) {
  struct Case {
    const char* listed;
    const char* key;
  };
  // Everything up to the last slash or backslash goes, then the .qwk ending; the rest is put in
  // capitals, cut to eight characters, with unfit ones as underscores. ".qwk" leaves nothing, so
  // the board's name gives the key; "...qwk" leaves two dots, hence "__".
  const Case cases[] = {
      {"HISPAMSX.qwk", "HISPAMSX"},
      {"hispamsx.QWK", "HISPAMSX"},
      {"../x.qwk", "X"},
      {"/x.qwk", "X"},
      {"..\\..\\x.qwk", "X"},
      {"averylongname.qwk", "AVERYLON"},
      {"a:b*c.qwk", "A_B_C"},
      {".qwk", "HISPAMSX"},
      {"...qwk", "__"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PacketKey(c.listed, "HispaMSX BBS"), c.key) << c.listed;
  }
  // The ending counts in any case but needs its dot and the last place; the listed spelling is
  // kept.
  EXPECT_EQ(OfferedPackets({"README.TXT", "x.QwK", "xqwk", "files.qwk.zip"}),
            std::vector<std::string>{"x.QwK"});
  std::vector<std::string> names = PacketNames("KEY");
  // KEY.QWK and then QW0 to QW9 make eleven; the indexing below relies on it.
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names.front(), "KEY.QWK");
  EXPECT_EQ(names[1], "KEY.QW0");
  EXPECT_EQ(names.back(), "KEY.QW9");
}

TEST(DialingTime, TodaysOrTomorrows) {
  std::tm noon{};
  // tm_year counts from 1900 and tm_mon from 0: noon on 20 December 2026.
  noon.tm_year = 126;
  noon.tm_mon = 11;
  noon.tm_mday = 20;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  std::time_t now = std::mktime(&noon);
  // Moving tm_mday lets mktime find the calendar day, where adding 86400 seconds would slip at a
  // clock change.
  auto at = [&](int day, int hour, int minute, int second) {
    std::tm when = noon;
    when.tm_mday += day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    return std::mktime(&when);
  };
  // A time equal to now is still today's; one second earlier, 11:59:59, is already tomorrow's.
  EXPECT_EQ(NextDialingTime("12:00:00", now), now);
  EXPECT_EQ(NextDialingTime("12:00:01", now), at(0, 12, 0, 1));
  EXPECT_EQ(NextDialingTime("11:59:59", now), at(1, 11, 59, 59));
  EXPECT_EQ(NextDialingTime("00:00:00", now), at(1, 0, 0, 0));
  for (const char* bad : {"24:00:00", "12:60:00", "12:00", "1:00:00", "12-00-00", "ab:cd:ef"}) {
    EXPECT_FALSE(NextDialingTime(bad, now)) << bad;
  }
}

}  // namespace
}  // namespace twk
