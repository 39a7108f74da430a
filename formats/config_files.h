// SPDX-License-Identifier: MIT
#pragma once
// The configuration files shared with the dialer: twk.dt1 (user parameters) and twk.dt2 (the
// dialing directory). Both are read value by value under the comma and quote rules of TextIn and
// written one value a line, CR LF, by safe replacement.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace twk {

inline constexpr const char* kUserParametersFile = "twk.dt1";
inline constexpr const char* kDialingDirectoryFile = "twk.dt2";
// The note the programs leave on stderr where a configuration file they need is not there: a
// directory that was never set up.
inline constexpr const char* kFirstStepNote = "start with twksetup --init";

// The first two lines of twk.dt1, whole (the Viewer trims them itself).
struct UserNameLines {
  std::string first_name;
  std::string last_name;
};
UserNameLines ReadUserNameLines(Dos& dos);

// The five values of twk.dt1. The password is the user's BBS password in plain text, because the
// dialer sends it from there: it is never logged or shown.
struct UserParameters {
  std::string first_name;
  std::string last_name;
  std::string password;
  std::string dialing_time;  // hh:mm:ss
  std::string fifth;         // not interpreted; written back as read

  bool operator==(const UserParameters&) const = default;
};
// Reads the five values; "File not found" or "Input past end of file" end the program.
UserParameters ReadUserParameters(Dos& dos);
// Rewrites twk.dt1 with the five values, readable by its owner only.
void WriteUserParameters(Dos& dos, const UserParameters& parameters);

// One entry of the dialing directory. The file holds the delay before the baud rate.
struct DirectoryEntry {
  std::string name;
  std::string phone;
  std::string baud;
  float delay = 0;  // seconds, a single-precision number

  bool operator==(const DirectoryEntry&) const = default;
};
// The phone-number field holds a telephone number, of at most 25 characters as the System
// Manager types it, or the address of a board on the internet, of at most 128, which the dialer
// calls.
inline constexpr std::size_t kTelephoneLength = 25;
inline constexpr std::size_t kAddressLength = 128;
// True when the field is a telephone number: digits, and blanks and - ( ) + , . among them.
bool IsTelephoneNumber(std::string_view phone);
// Every entry of twk.dt2, in file order: name, phone, delay, baud, while the file is not at its
// end. A file that ends inside an entry is "Input past end of file".
std::vector<DirectoryEntry> ReadDialingDirectory(Dos& dos);
// Rewrites twk.dt2 with the entries in the order given, leaving out those whose name reads back
// empty: such an entry would end the directory for every reader of the file.
void WriteDialingDirectory(Dos& dos, std::span<const DirectoryEntry> entries);
// True when a name reads back from twk.dt2 as the empty name: it holds nothing but blanks and
// tabs. An entry with such a name is no entry.
bool ReadsBackEmpty(std::string_view name);
// A text value as it is written to a line of twk.dt1 or twk.dt2: as it is, or in double quotes
// when it holds a comma, which would otherwise end it and shift every later value.
std::string ValueText(std::string_view value);

// A number read from a file as a single-precision value (out-of-range values are clamped).
float ToSingle(double value);
// The digits of a single-precision number as the runtime prints them: up to 7 significant
// digits, no decimal point for whole numbers, no leading zero before the point (".5"), an
// exponent beyond 7 digits ("1.234568E+07").
std::string SingleDigits(float value);
// The numeric text form: a blank (a minus sign when negative), the digits, and a blank.
std::string SingleNumericText(float value);

}  // namespace twk
