// SPDX-License-Identifier: MIT
#include "tools/screenshot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

using test::ScratchDir;

void Le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

std::uint32_t Be32(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<unsigned char>(s[at + 1]) << 16) |
         (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
}

// A PSF2 font of 256 glyphs in which glyph g is 16 rows of the byte g, listed in the Unicode
// table as the character of byte 255 - g; glyph 3 also carries a two-character sequence.
std::string ReversedPsf2(bool drop_last = false) {
  std::string font;
  for (std::uint32_t v : {0x864AB572u, 0u, 32u, 1u, 256u, 16u, 16u, 8u}) {
    Le32(font, v);
  }
  for (int g = 0; g < 256; ++g) {
    font += std::string(16, static_cast<char>(g));
  }
  for (int g = 0; g < 256; ++g) {
    if (!(drop_last && g == 0)) {
      font += Utf8(kCp437[static_cast<std::size_t>(255 - g)]);
    }
    if (g == 3) {
      font += "\xFE" + Utf8(U'x') + Utf8(U'y');
    }
    font += '\xFF';
  }
  return font;
}

TEST(ScreenshotTest, FontsGiveEachByteTheGlyphOfItsCharacter) {
  ScratchDir dir;
  dir.Write("reversed.psf", ReversedPsf2());
  Font font = LoadPsfFont(dir.PathOf("reversed.psf"));
  for (int n = 0; n < 256; ++n) {
    // Byte 0 is a blank like byte 32, so both take the glyph listed for the blank.
    int expected = n == 0 ? 255 - 32 : 255 - n;
    EXPECT_EQ(font.glyphs[static_cast<std::size_t>(n)][7], expected) << n;
  }

  dir.Write("short.psf", ReversedPsf2(true));  // byte 255's character is not in the table
  EXPECT_THROW(LoadPsfFont(dir.PathOf("short.psf")), std::runtime_error);
  dir.Write("text.psf", "not a font at all");
  EXPECT_THROW(LoadPsfFont(dir.PathOf("text.psf")), std::runtime_error);
}

TEST(ScreenshotTest, TheDefaultFontHasThePcGlyphs) {
  if (!std::filesystem::exists(kDefaultFont)) {
    GTEST_SKIP() << kDefaultFont << " is missing (Debian package console-data)";
  }
  Font font = LoadPsfFont(kDefaultFont);
  auto rows = [&](std::uint8_t byte) { return font.glyphs[byte]; };
  for (std::uint8_t r : rows(219)) {
    EXPECT_EQ(r, 0xFF);  // full block
  }
  for (std::uint8_t r : rows(32)) {
    EXPECT_EQ(r, 0x00);
  }
  int full_rows = 0;  // the double horizontal line: two rows of all pixels
  for (std::uint8_t r : rows(205)) {
    full_rows += r == 0xFF;
  }
  EXPECT_EQ(full_rows, 2);
  EXPECT_NE(rows('A'), rows('B'));
  EXPECT_EQ(rows(0), rows(32));
}

TEST(ScreenshotTest, PngHoldsThePixelsOfTheScreenInTheTextPalette) {
  Font font;
  font.glyphs[219].fill(0xFF);
  font.glyphs['x'] = {0x80, 0x01};
  Video video;
  video.SetCursor(0, 0);
  video.WriteCharAttr(219, 0x8C, 1);  // blinking light red: drawn steady
  video.SetCursor(0, 1);
  video.WriteCharAttr(' ', 0x9E, 1);  // blinking yellow on blue: the blink bit is no colour
  video.SetCursor(24, 79);
  video.WriteCharAttr('x', 0x1E, 1);  // yellow on blue

  std::vector<std::uint8_t> pixels = RenderPixels(video, font);
  ASSERT_EQ(pixels.size(), 640u * 400u);
  EXPECT_EQ(pixels[0], 12);
  EXPECT_EQ(pixels[7 + 15 * 640], 12);
  EXPECT_EQ(pixels[8], 1);
  EXPECT_EQ(pixels[16], 0);  // the third cell: blank on black
  std::size_t corner = 384 * 640 + 632;
  EXPECT_EQ(pixels[corner], 14);
  EXPECT_EQ(pixels[corner + 1], 1);
  EXPECT_EQ(pixels[corner + 640 + 7], 14);

  ScratchDir dir;
  RenderPng(video, font, dir.PathOf("screen.png"));
  std::string png = dir.Read("screen.png");
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::string idat, plte, types;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t length = Be32(png, at);
    ASSERT_LE(at + 12 + length, png.size());
    std::string body = png.substr(at + 4, 4 + length);
    EXPECT_EQ(Be32(png, at + 8 + length),
              crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())))
        << body.substr(0, 4);
    std::string type = body.substr(0, 4);
    types += type + " ";
    if (type == "IHDR") {
      EXPECT_EQ(Be32(body, 4), 640u);
      EXPECT_EQ(Be32(body, 8), 400u);
      EXPECT_EQ(body.substr(12), std::string("\x08\x03\x00\x00\x00", 5));
    } else if (type == "PLTE") {
      plte = body.substr(4);
    } else if (type == "IDAT") {
      idat += body.substr(4);
    }
    at += 12 + length;
  }
  EXPECT_EQ(types, "IHDR PLTE IDAT IEND ");
  ASSERT_EQ(plte.size(), 48u);
  EXPECT_EQ(plte.substr(12 * 3, 3), "\xFF\x55\x55");  // light red
  EXPECT_EQ(plte.substr(1 * 3, 3), std::string("\x00\x00\xAA", 3));

  std::string raw(641 * 400, '\0');
  uLongf raw_size = raw.size();
  ASSERT_EQ(
      uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                 reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())),
      Z_OK);
  ASSERT_EQ(raw_size, raw.size());
  for (std::size_t y = 0; y < 400; ++y) {
    ASSERT_EQ(raw[y * 641], '\0') << y;  // no filter
    ASSERT_EQ(0, std::memcmp(&raw[y * 641 + 1], &pixels[y * 640], 640)) << y;
  }
}

}  // namespace
}  // namespace twk
