// SPDX-License-Identifier: MIT
#include "platform/headless/headless_backend.h"

#include <map>
#include <string>

namespace twk::test {

// Turns a script into a queue of steps that ReadKey hands out one per call. Type cuts the script
// at each resize mark and passes the text between to ParseKeys, so ParseKeys itself knows no
// resize and rejects one as an unknown name. Steps leave the queue in script order, which makes a
// resize take effect exactly between the keys around it.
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
        // F3 gives n = 3 and so the code kF1 + 2.
        keys.push_back(PcKey::Extended(static_cast<std::uint8_t>(key::kF1 + n - 1)));
      } else {
        throw std::invalid_argument("unknown key name in script: " + std::string(name));
      }
      // The loop's own increment then steps past the closing bracket.
      i = close;
    } else {
      keys.push_back(PcKey::Char(static_cast<std::uint8_t>(script[i])));
    }
  }
  return keys;
}

// "ab<Rows 40>c" queues a, b, a resize to 40 and c. Repeated calls append to what is still queued.
void HeadlessBackend::Type(std::string_view script) {
  constexpr std::string_view kResize = "<Rows ";
  for (std::size_t at = 0; at < script.size();) {
    std::size_t resize = script.find(kResize, at);
    // Without a further resize mark the length is huge, and substr cuts it to the rest of the
    // script.
    for (const PcKey& k : ParseKeys(script.substr(at, resize - at))) {
      keys_.push_back({k});
    }
    if (resize == std::string_view::npos) {
      break;
    }
    std::size_t close = script.find('>', resize);
    if (close == std::string_view::npos) {
      throw std::invalid_argument("unclosed resize in script");
    }
    std::string rows(script.substr(resize + kResize.size(), close - resize - kResize.size()));
    keys_.push_back({PcKey{}, std::stoi(rows)});
    at = close + 1;
  }
}

// A resize step answers no key, just as an empty poll does, so the caller must look at Rows()
// again. With the queue empty, any nonzero timeout throws at once, while zero-timeout polls are
// let through 100000 times in a row; a step taken in between starts that count anew.
std::optional<PcKey> HeadlessBackend::ReadKey(int timeout_ms) {
  if (!keys_.empty()) {
    empty_polls_ = 0;
    Step step = keys_.front();
    keys_.pop_front();
    if (step.rows > 0) {
      rows_ = step.rows;  // the wait ends for the new size
      return std::nullopt;
    }
    return step.key;
  }
  // A wait, or a poll loop that goes on without a key, has run out of script.
  if (timeout_ms != 0 || ++empty_polls_ > 100000) {
    throw ScriptExhausted();
  }
  return std::nullopt;
}

}  // namespace twk::test
