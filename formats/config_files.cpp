// SPDX-License-Identifier: MIT
#include "formats/config_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace twk {

// Takes raw lines rather than values, so commas and quotes in a name stay in it, unlike
// ReadUserParameters, which splits the same file by those rules.
UserNameLines ReadUserNameLines(Dos& dos) {
  TextIn in = dos.OpenInput(kUserParametersFile);
  UserNameLines lines;
  lines.first_name = in.ReadLine();
  lines.last_name = in.ReadLine();
  return lines;
}

UserParameters ReadUserParameters(Dos& dos) {
  TextIn in = dos.OpenInput(kUserParametersFile);
  UserParameters p;
  p.first_name = in.ReadValue();
  p.last_name = in.ReadValue();
  p.password = in.ReadValue();
  p.dialing_time = in.ReadValue();
  p.fifth = in.ReadValue();
  return p;
}

void WriteUserParameters(Dos& dos, const UserParameters& p) {
  SafeFile out = dos.Replace(kUserParametersFile, 0600);
  // The file carries no labels: a value is known by its place alone, so this order must match the
  // reads in ReadUserParameters.
  for (const std::string* value :
       {&p.first_name, &p.last_name, &p.password, &p.dialing_time, &p.fifth}) {
    out.WriteLine(ValueText(*value));
  }
  out.Commit();
}

std::vector<DirectoryEntry> ReadDialingDirectory(Dos& dos) {
  TextIn in = dos.OpenInput(kDialingDirectoryFile);
  std::vector<DirectoryEntry> entries;
  while (!in.AtEnd()) {
    DirectoryEntry entry;
    entry.name = in.ReadValue();
    entry.phone = in.ReadValue();
    entry.delay = ToSingle(in.ReadNumber());
    entry.baud = in.ReadValue();
    entries.push_back(std::move(entry));
  }
  return entries;
}

void WriteDialingDirectory(Dos& dos, std::span<const DirectoryEntry> entries) {
  // A rewritten directory keeps the permissions the file had.
  SafeFile out = dos.Replace(kDialingDirectoryFile, -1);
  for (const DirectoryEntry& entry : entries) {
    // The entry is dropped whole, all four lines, so the entries after it still start on a name.
    if (ReadsBackEmpty(entry.name)) {
      continue;
    }
    out.WriteLine(ValueText(entry.name));
    out.WriteLine(ValueText(entry.phone));
    out.WriteLine(SingleNumericText(entry.delay));
    out.WriteLine(ValueText(entry.baud));
  }
  out.Commit();
}

bool ReadsBackEmpty(std::string_view name) {
  return name.find_first_not_of(" \t") == std::string_view::npos;
}

std::string ValueText(std::string_view value) {
  // A value can hold a comma only when it was read from quotes, which it then cannot hold, so
  // the quoted form reads back whole. A leading double quote cannot be kept by the reading rules
  // in any form: unquoted, the line still reads as one value (without that quote).
  if (value.find(',') == std::string_view::npos) {
    return std::string(value);
  }
  return "\"" + std::string(value) + "\"";
}

float ToSingle(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  // This test must come first: fmin and fmax pass over a NaN operand, so the clamp below would
  // turn NaN into the largest float.
  if (std::isnan(value)) {
    return 0;
  }
  // Clamping is done while still a double, because converting a double beyond float's range is
  // undefined; 1e300 becomes the largest float.
  return static_cast<float>(std::fmax(-kLargest, std::fmin(kLargest, value)));
}

std::string SingleDigits(float value) {
  float magnitude = std::fabs(value);
  if (magnitude == 0) {
    return "0";
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(magnitude));
  std::string text = buffer;
  // The exponent is set aside so that trimming zeros can't touch it: 1E+10 must keep its last
  // zero.
  std::size_t exponent = text.find('E');
  std::string mantissa = text.substr(0, exponent);
  std::string tail = exponent == std::string::npos ? "" : text.substr(exponent);
  // Only digits after a point may lose zeros; without this test 100 would become 1.
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') {
      mantissa.pop_back();
    }
    if (mantissa.back() == '.') {
      mantissa.pop_back();
    }
  }
  // 0.5 becomes .5.
  if (mantissa.size() > 1 && mantissa[0] == '0' && mantissa[1] == '.') {
    mantissa.erase(0, 1);
  }
  return mantissa + tail;
}

// SingleDigits drops the sign, so it is put back here: 30 gives " 30 " and -0.5 gives "-.5 ".
// Negative zero compares as not below 0 and gets the blank.
std::string SingleNumericText(float value) {
  return (value < 0 ? "-" : " ") + SingleDigits(value) + " ";
}

bool IsTelephoneNumber(std::string_view phone) {
  // At least one digit is required, so an empty field or bare punctuation is not a number, and a
  // single letter anywhere rules the field out.
  return std::any_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         phone.find_first_not_of("0123456789 -()+,.") == std::string_view::npos;
}

}  // namespace twk
