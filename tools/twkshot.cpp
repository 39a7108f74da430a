// SPDX-License-Identifier: MIT
// twkshot: runs a program of the suite headless on a scratch copy of example data, types a key
// script, and writes the screen as a PNG picture when the script is used up (the program waits
// for a key that is not there) or when the program ends.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "platform/pc.h"
#include "platform/runtime_error.h"
#include "scan/viewer.h"
#include "setup/setup_state.h"
#include "tools/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Runs one program of the suite against a scripted keyboard and turns a screen of it into a PNG.
// The options are parsed and the font loaded first, then the working directory is filled, the
// program is run, and a copy of its video memory is taken before the machine is destroyed. That
// copy is either the final screen or, when a text was asked for, the last one the backend saw
// showing it. Usage mistakes exit with 2 and other failures of the tool with 1.
struct Program {
  const char* name;
  int (*run)(twk::Pc&);
};

// Every program of the suite that can be run headless.
const Program kPrograms[] = {
    {"twkscan", twk::RunViewer},
    {"twksetup", twk::RunSetup},
};

// The default path is a macro so that it can join the neighbouring string literals here.
const char kUsage[] =
    "Usage: twkshot [options] OUT.png\n"
    "Runs a program of the suite headless, types the key script and writes the screen as a\n"
    "640x400 PNG picture once the script is used up or the program ends.\n"
    "\n"
    "  --program NAME   the program to run (twkscan)\n"
    "  --copy DIR       copy the files of DIR into the scratch directory; may be given more than\n"
    "                   once, later ones overwrite (default: the bundled examples and their\n"
    "                   packet, as the demo copies them)\n"
    "  --dir DIR        run in DIR itself instead of a scratch copy (files change there)\n"
    "  --keys SCRIPT    the keys: characters, and <Enter> <Esc> <Up> <Down> <PgUp> <PgDn>\n"
    "                   <Home> <End> <Bksp> <F1>..<F10> by name\n"
    "  --last-with TEXT picture the last screen that showed TEXT, not the final one\n"
    "  --font PATH      an 8x16 PSF font (default: " TWK_DEFAULT_FONT
    ")\n"
    "  --text           also print the screen as text\n";

// The scripted keyboard, which also keeps the last screen that showed a given text.
class ShotBackend : public twk::test::HeadlessBackend {
 public:
  ShotBackend(std::string_view script, std::string wanted)
      : HeadlessBackend(script), wanted_(std::move(wanted)) {}

  // Skips a generation it has already searched. Each row is searched by itself, so a text that
  // runs over two rows isn't found. A match copies the whole video, since the program goes on
  // drawing, and a later match replaces it.
  void Changed(const twk::Video& video) override {
    if (wanted_.empty() || video.Generation() == seen_) {
      return;
    }
    seen_ = video.Generation();
    for (int row = 0; row < twk::kRows; ++row) {
      std::string line;
      for (int column = 0; column < twk::kColumns; ++column) {
        line += static_cast<char>(video.CharAt(row, column));
      }
      if (line.find(wanted_) != std::string::npos) {
        kept_ = video;
        return;
      }
    }
  }
  void Show(const twk::Video& video) override {
    Changed(video);
    HeadlessBackend::Show(video);
  }

  const std::optional<twk::Video>& kept() const { return kept_; }

 private:
  std::string wanted_;
  // Starts at the highest value so that a first generation of 0 isn't taken for one already
  // searched.
  std::uint64_t seen_ = ~0ULL;
  std::optional<twk::Video> kept_;
};

void PrintText(const twk::Video& video) {
  for (int row = 0; row < twk::kRows; ++row) {
    std::string line;
    for (int column = 0; column < twk::kColumns; ++column) {
      line += twk::Cp437ToUtf8(video.CharAt(row, column));
    }
    // A blank row still prints as an empty line, so the row count stays the same.
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    std::printf("%s\n", line.c_str());
  }
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "twkshot: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = "twkscan", dir, keys, wanted, font_path = TWK_DEFAULT_FONT, out;
  std::vector<std::string> copies;
  bool text = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i onto the value, so the loop doesn't read it as an option; the next argument is taken
    // even if it starts with dashes.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) {
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--text") {
      text = true;
    } else if (arg == "--program" || arg == "--copy" || arg == "--dir" || arg == "--keys" ||
               arg == "--last-with" || arg == "--font") {
      // This tests whether a value is there, not whether it is empty. The assignment below picks
      // its target by name: a repeated option overwrites its string, while --copy appends a new
      // entry.
      if (!(v = value())) {
        std::fprintf(stderr, "twkshot: %s needs a value\n%s", arg.c_str(), kUsage);
        return 2;
      }
      (arg == "--program"     ? program
       : arg == "--dir"       ? dir
       : arg == "--keys"      ? keys
       : arg == "--last-with" ? wanted
       : arg == "--font"      ? font_path
                              : copies.emplace_back()) = *v;
    } else if (out.empty() && !arg.starts_with("--")) {
      out = arg;
    } else {
      std::fprintf(stderr, "twkshot: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Program* chosen = nullptr;
  for (const Program& p : kPrograms) {
    if (program == p.name) {
      chosen = &p;
    }
  }
  if (chosen == nullptr) {
    return Fail("no program '" + program + "' to run headless");
  }

  // Loaded before anything is copied or run, so a bad font ends the tool early.
  twk::Font font;
  try {
    font = twk::LoadPsfFont(font_path);
  } catch (const std::exception& e) {
    return Fail(std::string(e.what()) + " (Debian's console-data package has the default font)");
  }

  std::optional<twk::test::ScratchDir> scratch;
  std::error_code error;
  if (dir.empty()) {
    try {
      scratch.emplace();
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    dir = scratch->path();
    if (copies.empty()) {
      // The data the demo starts with: the captures and the example packet beside them.
      copies.push_back(TWK_EXAMPLES_DIR);
      // Listed separately because the copy loop takes regular files and doesn't descend into
      // subdirectories.
      copies.push_back(std::string(TWK_EXAMPLES_DIR) + "/packets");
    }
  }
  // Files land flat in dir under their own names, so with a/x and b/x the one from b stays. The
  // error is tested after each file because the next successful copy would clear it; a directory
  // that can't be opened skips the loop and is caught below it.
  for (const std::string& from : copies) {
    for (const auto& entry : fs::directory_iterator(from, error)) {
      if (entry.is_regular_file()) {
        fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                      fs::copy_options::overwrite_existing, error);
      }
      if (error) {
        break;
      }
    }
    if (error) {
      return Fail("cannot copy " + from + ": " + error.message());
    }
  }

  int status = 0;
  std::optional<twk::Video> shown;
  try {
    ShotBackend backend(keys, wanted);
    twk::Pc pc(backend, dir);
    // The inner try surrounds just the run, so pc and its screen are still alive after a used-up
    // script or a runtime error, and the picture is made in both cases.
    try {
      status = chosen->run(pc);
    } catch (const twk::test::ScriptExhausted&) {
      // The program waits for a key: the screen it waits on is the picture.
    } catch (const twk::RuntimeError& e) {
      std::fprintf(stderr, "twkshot: %s ended with: %s: %s\n", program.c_str(), e.what(),
                   e.file().c_str());
      status = 1;
    }
    // Copied here because pc and backend are destroyed at the end of this block.
    shown = wanted.empty() ? std::optional<twk::Video>(pc.video) : backend.kept();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  scratch.reset();
  // Reached with a wanted text that no screen showed; no picture is written then.
  if (!shown) {
    return Fail("no screen showed '" + wanted + "'");
  }
  try {
    twk::RenderPng(*shown, font, out);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  if (text) {
    PrintText(*shown);
  }
  // The program's own result, or 1 after a runtime error even though the picture was written.
  return status;
}
