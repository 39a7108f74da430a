// SPDX-License-Identifier: MIT
#include "formats/reply_store.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "platform/text_field.h"

namespace twk {

namespace {

// Keeps a board's waiting replies as labelled lines in one file. EncodeReplies and DecodeReplies
// are a pair: labels, their order and the line count must change in both together. KeepReply,
// DeleteReply and RemoveSentReplies each pass a small change to ChangeReplies, which locks the
// file, decodes it, applies the change and writes the result back or removes the file.
// WaitingReplies reads without the lock. Bytes that don't decode end in DamagedReplies on either
// path, before anything is written.
constexpr std::string_view kLineEnd = "\r\n";

// A value on one line: a line end inside it would start another.
std::string OneLine(std::string_view value) {
  std::string out(value);
  // One blank replaces each CR or LF, so the length stays the same and Lines::Next finds exactly
  // one line per value.
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

// The lines of the bytes, split at CR LF.
class Lines {
 public:
  explicit Lines(std::string_view bytes) : rest_(bytes) {}
  bool AtEnd() const { return rest_.empty(); }
  std::optional<std::string_view> Next() {
    std::size_t end = rest_.find(kLineEnd);
    if (end == std::string_view::npos) {
      return std::nullopt;  // every line of the file ends with CR LF
    }
    std::string_view line = rest_.substr(0, end);
    // The search above finds the first CR LF pair, so a lone CR or LF can still stand before it,
    // as in "a\r\r\n". Such a line fails and nothing is consumed.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      return std::nullopt;  // no value holds a line end
    }
    rest_.remove_prefix(end + kLineEnd.size());
    return line;
  }
  // The value of the next line, which must begin with the label.
  std::optional<std::string> Value(std::string_view label) {
    // The line is consumed even when its label is wrong. DecodeReply gives up on the whole reply
    // then, so nobody reads on from the wrong place.
    auto line = Next();
    if (!line || !line->starts_with(label)) {
      return std::nullopt;
    }
    return std::string(line->substr(label.size()));
  }

 private:
  std::string_view rest_;
};

// A whole number of digits alone, as EncodeReplies writes it, or -1.
long long Whole(const std::optional<std::string>& text) {
  long long value = 0;
  // A leading zero is refused, so "0" passes and "007" does not: to_string never writes the
  // latter.
  if (!text || text->empty() || (text->size() > 1 && text->front() == '0')) {
    return -1;
  }
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // Digits must reach the end of the text: "12x" stops at the x and gives -1, as do a number too
  // large for long long and a negative one.
  return error != std::errc() || end != text->data() + text->size() || value < 0 ? -1 : value;
}

std::optional<Reply> DecodeReply(Lines& lines) {
  Reply reply;
  // The eight labels are read in the order EncodeReplies writes them, and checked together
  // afterwards. A missing one leaves its optional empty.
  auto id = lines.Value("Reply: ");
  auto conference = lines.Value("Conference: ");
  auto to = lines.Value("To: ");
  auto from = lines.Value("From: ");
  auto subject = lines.Value("Subject: ");
  auto replied_to = lines.Value("Replied-To: ");
  auto written = lines.Value("Written: ");
  auto count = lines.Value("Lines: ");
  long long number = Whole(conference);
  long long line_count = Whole(count);
  // The conference must fit the two bytes HeaderBlock gives it. "Written" is 8 characters of date,
  // a blank and 5 of time, 14 in all, which makes the fixed cuts at 8 and 9 below valid.
  if (!id || id->empty() || number < 0 || number > 65535 || !to || !from || !subject ||
      !replied_to || !written || written->size() != 14 || (*written)[8] != ' ' || line_count < 0) {
    return std::nullopt;
  }
  reply.id = std::move(*id);
  reply.conference = static_cast<int>(number);
  reply.to = std::move(*to);
  reply.from = std::move(*from);
  reply.subject = std::move(*subject);
  reply.replied_to = std::move(*replied_to);
  reply.date = written->substr(0, 8);
  reply.time = written->substr(9);
  // Nothing is reserved from the count: a number larger than the lines that follow ends at the
  // first missing line.
  for (long long i = 0; i < line_count; ++i) {
    auto line = lines.Next();
    if (!line) {
      return std::nullopt;
    }
    reply.lines.emplace_back(*line);
  }
  return reply;
}

// One change of the board's waiting replies, under the file's lock: `change` gets them and
// answers whether they are to be written back.
void ChangeReplies(Dos& dos, std::string_view key, bool create,
                   const std::function<bool(std::vector<Reply>&)>& change) {
  std::string name = ReplyStoreName(key);
  // The lock is held until this function returns, so reading, changing and writing count as one
  // step for other programs that lock the file.
  LockedFile file = dos.Lock(name, create);
  if (!file.present()) {
    return;
  }
  auto replies = DecodeReplies(file.bytes());
  // Thrown before `change` runs, so a file that can't be understood is not overwritten with a
  // shorter list.
  if (!replies) {
    throw DamagedReplies(name);
  }
  if (!change(*replies)) {
    return;
  }
  // A board with nothing waiting has no file, which WaitingReplies reads as an empty list.
  if (replies->empty()) {
    file.Remove();
  } else {
    file.Replace(EncodeReplies(*replies));
  }
}

}  // namespace

std::string ReplyStoreName(std::string_view key) {
  return std::string(key) + ".OUT";
}

std::string EncodeReplies(std::span<const Reply> replies) {
  std::string bytes;
  auto line = [&bytes](std::string_view label, std::string_view value) {
    bytes += label;
    bytes += OneLine(value);
    bytes += kLineEnd;
  };
  for (const Reply& reply : replies) {
    line("Reply: ", reply.id);
    line("Conference: ", std::to_string(reply.conference));
    line("To: ", reply.to);
    line("From: ", reply.from);
    line("Subject: ", reply.subject);
    line("Replied-To: ", reply.replied_to);
    line("Written: ", Fixed(reply.date, 8) + " " + Fixed(reply.time, 5));
    // Each entry gives exactly one line below, even an empty one, so the count always agrees:
    // {"a", ""} writes "Lines: 2", then "a" and an empty line.
    line("Lines: ", std::to_string(reply.lines.size()));
    for (const std::string& text : reply.lines) {
      line("", text);
    }
  }
  return bytes;
}

std::optional<std::vector<Reply>> DecodeReplies(std::string_view bytes) {
  std::vector<Reply> replies;
  Lines lines(bytes);
  // One bad reply rejects the whole file, so no caller can write back a partial list. Empty bytes
  // are a valid list of none.
  while (!lines.AtEnd()) {
    auto reply = DecodeReply(lines);
    if (!reply) {
      return std::nullopt;
    }
    replies.push_back(std::move(*reply));
  }
  return replies;
}

std::vector<Reply> WaitingReplies(Dos& dos, std::string_view key) {
  std::string name = ReplyStoreName(key);
  // Each change puts a whole file in place: what is read is one of them, with no lock.
  if (!dos.Examine(name).Present()) {
    return {};
  }
  InputFile input = dos.OpenFile(name);
  std::string bytes(static_cast<std::size_t>(input.size()), '\0');
  // Cut to the bytes actually read, so no zero bytes of the buffer reach the decoder.
  bytes.resize(input.ReadAt(bytes.data(), bytes.size(), 0));
  auto replies = DecodeReplies(bytes);
  if (!replies) {
    throw DamagedReplies(name);
  }
  return std::move(*replies);
}

void KeepReply(Dos& dos, std::string_view key, const Reply& reply, std::string_view replaces) {
  ChangeReplies(dos, key, true, [&](std::vector<Reply>& replies) {
    auto same = std::find_if(replies.begin(), replies.end(), [&](const Reply& waiting) {
      return !replaces.empty() && waiting.id == replaces;
    });
    // If the reply to be replaced has gone meanwhile, or `replaces` is empty, the new one is added
    // at the end. A replacement keeps the old one's place in the order.
    if (same != replies.end()) {
      *same = reply;
    } else {
      replies.push_back(reply);
    }
    return true;
  });
}

void DeleteReply(Dos& dos, std::string_view key, std::string_view id) {
  ChangeReplies(dos, key, false, [&](std::vector<Reply>& replies) {
    // When no id matches, the answer is false and the file is not rewritten.
    return std::erase_if(replies, [&](const Reply& waiting) { return waiting.id == id; }) > 0;
  });
}

std::size_t RemoveSentReplies(Dos& dos, std::string_view key, std::span<const Reply> sent) {
  std::size_t removed = 0;
  ChangeReplies(dos, key, false, [&](std::vector<Reply>& replies) {
    removed = std::erase_if(replies, [&](const Reply& waiting) {
      // Compares every field, not just the id, so a reply whose text differs from what was sent
      // stays.
      return std::find(sent.begin(), sent.end(), waiting) != sent.end();
    });
    return removed > 0;
  });
  // Still 0 when there is no file, since the change is then never called.
  return removed;
}

}  // namespace twk
