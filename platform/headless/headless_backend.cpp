// SPDX-License-Identifier: MIT
#include "platform/headless/headless_backend.h"

#include <map>
#include <string>

namespace twk::test {

// Turns a key script into a queue of keys and plays it back to the program as its keyboard.
// Scripts are parsed in full into key values, which Type appends to the queue and ReadKey takes
// from the front. Once the queue is empty, ReadKey ends the run with an exception instead of
// blocking.
std::deque<PcKey> ParseKeys(std::string_view script) {
  static const std::map<std::string, PcKey, std::less<>> kNamed = {
      {"Up", PcKey::Extended(key::kUp)},
      {"Down", PcKey::Extended(key::kDown)},
      {"Left", PcKey::Extended(key::kLeft)},
      {"Right", PcKey::Extended(key::kRight)},
      {"Home", PcKey::Extended(key::kHome)},
      {"End", PcKey::Extended(key::kEnd)},
      {"PgUp", PcKey::Extended(key::kPgUp)},
      {"PgDn", PcKey::Extended(key::kPgDn)},
      {"Ins", PcKey::Extended(key::kIns)},
      {"Del", PcKey::Extended(key::kDel)},
      {"Enter", PcKey::Char(key::kEnter)},
      {"Esc", PcKey::Char(key::kEsc)},
      {"Bksp", PcKey::Char(key::kBackspace)},
      {"Tab", PcKey::Char(9)},
      {"lt", PcKey::Char('<')},
      {"NUL", PcKey::Char(0)},
  };
  std::deque<PcKey> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<') {
      std::size_t close = script.find('>', i);
      if (close == std::string_view::npos) {
        throw std::invalid_argument("unclosed key name in script");
      }
      std::string_view name = script.substr(i + 1, close - i - 1);
      if (auto it = kNamed.find(name); it != kNamed.end()) {
        keys.push_back(it->second);
      } else if (name.size() >= 2 && name[0] == 'F') {
        int n = std::stoi(std::string(name.substr(1)));
        // F1 to F10 have consecutive scan codes: <F10> gives 59 + 10 - 1 = 68.
        keys.push_back(PcKey::Extended(static_cast<std::uint8_t>(key::kF1 + n - 1)));
      } else {
        throw std::invalid_argument("unknown key name in script: " + std::string(name));
      }
      // The loop's own increment then steps past the '>'.
      i = close;
    } else {
      keys.push_back(PcKey::Char(static_cast<std::uint8_t>(script[i])));
    }
  }
  return keys;
}

void HeadlessBackend::Type(std::string_view script) {
  // The whole script is parsed before the first key is queued, so a malformed one throws and
  // leaves the queue as it was.
  for (const PcKey& k : ParseKeys(script)) {
    keys_.push_back(k);
  }
}

std::optional<PcKey> HeadlessBackend::ReadKey(int timeout_ms) {
  if (!keys_.empty()) {
    empty_polls_ = 0;
    PcKey k = keys_.front();
    keys_.pop_front();
    return k;
  }
  // A wait, or a poll loop that goes on without a key, has run out of script.
  if (timeout_ms != 0 || ++empty_polls_ > 100000) {
    throw ScriptExhausted();
  }
  return std::nullopt;
}

}  // namespace twk::test
