// SPDX-License-Identifier: MIT
#pragma once
// Pictures of the text screen for the documentation: page 0 of video memory drawn with an 8x16
// code page 437 font into a PNG file, 640x400 pixels, in the 16 colours of the PC's text mode.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

namespace twk {

// The console font of Debian's console-data package: the PC's own 8x16 glyphs.
#define TWK_DEFAULT_FONT "/usr/share/consolefonts/default8x16.psf.gz"
inline constexpr const char* kDefaultFont = TWK_DEFAULT_FONT;

// An 8x16 font in code page 437 order: 16 rows of 8 pixels per character, bit 7 leftmost.
struct Font {
  std::array<std::array<std::uint8_t, 16>, 256> glyphs{};
};

// Reads a PSF font (version 1 or 2, gzip-compressed or not) of 8x16 glyphs. With a Unicode
// table, every byte gets the glyph of its code page 437 character; without one the font's first
// 256 glyphs are taken as they stand. Throws std::runtime_error when the file is no such font or
// lacks a glyph for one of the 256 characters.
Font LoadPsfFont(const std::string& path);

// The pixels of page 0: 640x400 colour numbers 0-15, row by row. Blinking text is drawn steady.
std::vector<std::uint8_t> RenderPixels(const Video& video, const Font& font);

// Writes page 0 of `video` as a PNG file; throws std::runtime_error when it cannot be written.
void RenderPng(const Video& video, const Font& font, const std::string& path);
void RenderPng(const Video& video, const std::string& path);  // with kDefaultFont

// The PC text palette: colour n as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kTextPalette;

}  // namespace twk
