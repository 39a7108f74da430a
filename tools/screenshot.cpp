// SPDX-License-Identifier: MIT
#include "tools/screenshot.h"

#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/cp437.h"

namespace twk {

// Draws a text screen with a PSF font and writes it as a palette PNG. The font is unpacked,
// checked and put in code page 437 order, so a byte from video memory indexes its glyph directly.
// Drawing yields one colour number per pixel, and the same number indexes the PNG palette built
// from this table, so its order must match the attribute values. Failures to read the font or
// write the picture surface as std::runtime_error.
const std::array<std::uint32_t, 16> kTextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kWidth = kColumns * kCellWidth;
constexpr int kHeight = kRows * kCellHeight;

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (file == nullptr) {
    throw std::runtime_error("cannot open font " + path);
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[8192];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // The handle is closed before the error test, so the throw below doesn't leave it open. gzread
  // gives 0 at the end of the data and a negative number on an error.
  gzclose(file);
  if (got < 0) {
    throw std::runtime_error("cannot read font " + path);
  }
  return bytes;
}

// Callers must check the size first, as nothing here stops a read past the end. The top byte is
// cast before its shift because 0x80 or more moved up 24 bits doesn't fit a signed int.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Decodes one UTF-8 character at `at`; answers its length (0 at a malformed byte).
std::size_t Utf8At(const std::vector<std::uint8_t>& b, std::size_t at, char32_t& out) {
  std::uint8_t lead = b[at];
  std::size_t length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
  if (length == 0 || at + length > b.size()) {
    return 0;
  }
  // The shifted mask keeps the payload bits of a longer lead byte: 0x1F, 0x0F or 0x07 for lengths
  // 2, 3 and 4. E2 96 88 starts as 2, becomes 0x96 and ends as U+2588.
  out = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    out = (out << 6) | (b[at + i] & 0x3F);
  }
  return length;
}

}  // namespace

Font LoadPsfFont(const std::string& path) {
  std::vector<std::uint8_t> b = ReadWhole(path);
  std::size_t glyph_count = 0, glyph_bytes = 0, first_glyph = 0, height = 0, width = 8;
  bool psf2 = false, has_table = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    glyph_count = (b[2] & 0x01) ? 512 : 256;
    has_table = (b[2] & 0x06) != 0;
    // Version 1 glyphs are 8 pixels wide, so a row is one byte and the height is also the glyph's
    // size in bytes.
    height = glyph_bytes = b[3];
    first_glyph = 4;
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {
    psf2 = true;
    first_glyph = Le32(b, 8);
    has_table = (Le32(b, 12) & 1) != 0;
    glyph_count = Le32(b, 16);
    glyph_bytes = Le32(b, 20);
    height = Le32(b, 24);
    width = Le32(b, 28);
  } else {
    throw std::runtime_error(path + " is not a PSF font");
  }
  // The last test bounds what glyph() reads for n below glyph_count: 256 glyphs behind a 4-byte
  // header need 4100 bytes. Fewer than 256 are refused because a font without a table is copied by
  // position.
  if (width != 8 || height != 16 || glyph_bytes != 16 || glyph_count < 256 ||
      first_glyph + glyph_count * glyph_bytes > b.size()) {
    throw std::runtime_error(path + " is not a font of 8x16 glyphs");
  }
  auto glyph = [&](std::size_t n) {
    std::array<std::uint8_t, 16> rows{};
    for (std::size_t r = 0; r < 16; ++r) {
      rows[r] = b[first_glyph + n * glyph_bytes + r];
    }
    return rows;
  };
  Font font;
  if (!has_table) {
    for (std::size_t n = 0; n < 256; ++n) {
      font.glyphs[n] = glyph(n);
    }
    return font;
  }
  // The Unicode table: per glyph its characters, then (after a sequence mark) multi-character
  // sequences that this reader skips, then the glyph's end mark.
  std::map<char32_t, std::size_t> glyph_of;
  std::size_t at = first_glyph + glyph_count * glyph_bytes;
  for (std::size_t n = 0; n < glyph_count && at < b.size(); ++n) {
    bool in_sequence = false;
    for (;;) {
      if (psf2) {
        // A table cut off by the end of the file counts as ended; the increment leaves at past the
        // end, which stops the outer loop too.
        if (at >= b.size() || b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {
          in_sequence = true;
          ++at;
          continue;
        }
        char32_t c = 0;
        std::size_t length = Utf8At(b, at, c);
        if (length == 0) {
          throw std::runtime_error(path + ": damaged Unicode table");
        }
        at += length;
        if (!in_sequence) {
          // emplace keeps the first entry, so a character listed under glyphs 5 and 300 is drawn
          // with glyph 5.
          glyph_of.emplace(c, n);
        }
      } else {
        if (at + 1 >= b.size()) {
          at = b.size();
          break;
        }
        char32_t c = b[at] | (b[at + 1] << 8);
        at += 2;
        if (c == 0xFFFF) {
          break;
        }
        if (c == 0xFFFE) {
          in_sequence = true;
        } else if (!in_sequence) {
          glyph_of.emplace(c, n);
        }
      }
    }
  }
  for (std::size_t n = 0; n < 256; ++n) {
    auto found = glyph_of.find(kCp437[n]);
    if (found == glyph_of.end()) {
      char message[96];
      std::snprintf(message, sizeof message, ": no glyph for byte %zu (U+%04X)", n,
                    static_cast<unsigned>(kCp437[n]));
      throw std::runtime_error(path + message);
    }
    font.glyphs[n] = glyph(found->second);
  }
  return font;
}

std::vector<std::uint8_t> RenderPixels(const Video& video, const Font& font) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight));
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const auto& glyph = font.glyphs[video.CharAt(row, column)];
      std::uint8_t attr = video.AttrAt(row, column);
      // Attribute 0x1F gives colour 15 on 1, and so does 0x9F, whose top bit is masked off.
      auto foreground = static_cast<std::uint8_t>(attr & 0x0F);
      auto background = static_cast<std::uint8_t>((attr >> 4) & 0x07);  // bit 7 blinks
      for (int y = 0; y < kCellHeight; ++y) {
        // Cell row 1, column 2, y 3 starts at (16 + 3) * 640 + 16 = 12176.
        std::uint8_t* line = &pixels[static_cast<std::size_t>((row * kCellHeight + y) * kWidth +
                                                              column * kCellWidth)];
        for (int x = 0; x < kCellWidth; ++x) {
          line[x] = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? foreground : background;
        }
      }
    }
  }
  return pixels;
}

namespace {

// PNG wants the most significant byte first: 640 becomes 00 00 02 80.
void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// The type must have four characters. The length counts the data alone, while the CRC covers type
// and data, hence the joined body.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                              static_cast<uInt>(body.size()))));
}

}  // namespace

void RenderPng(const Video& video, const Font& font, const std::string& path) {
  std::vector<std::uint8_t> pixels = RenderPixels(video, font);
  // Palette image, 8 bits a pixel; every scan line starts with filter type 0 (none).
  std::string raw;
  raw.reserve(static_cast<std::size_t>((kWidth + 1) * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&pixels[static_cast<std::size_t>(y * kWidth)]),
               kWidth);
  }
  // compressBound gives the worst-case size for the buffer; compress2 replaces packed_size with
  // the real one, and the resize below cuts off the unused tail.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                9) != Z_OK) {
    throw std::runtime_error("cannot compress the picture");
  }
  packed.resize(packed_size);

  std::string header;
  Put32(header, kWidth);
  Put32(header, kHeight);
  // The explicit length is needed because the string would otherwise end at its first zero byte.
  header +=
      std::string("\x08\x03\x00\x00\x00", 5);  // depth 8, palette, deflate, no filter, no interlace
  std::string palette;
  for (std::uint32_t rgb : kTextPalette) {
    palette += static_cast<char>((rgb >> 16) & 0xFF);
    palette += static_cast<char>((rgb >> 8) & 0xFF);
    palette += static_cast<char>(rgb & 0xFF);
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", palette);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");

  // Buffered data may fail to reach the disk only at the close, so that result is checked as well.
  // release() hands the file over so it is closed once; after a short write the unique_ptr closes
  // it instead.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file || std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() ||
      std::fclose(file.release()) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
}

void RenderPng(const Video& video, const std::string& path) {
  RenderPng(video, LoadPsfFont(kDefaultFont), path);
}

}  // namespace twk
