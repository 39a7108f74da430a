// SPDX-License-Identifier: MIT
#pragma once
// The version of the suite as the programs show it (the banners, --version): a string literal,
// so that it joins the texts around it. The build defines it from the project version of the
// top CMakeLists.txt, major.minor, the one place it is written.

#ifndef TWK_VERSION
#error "TWK_VERSION is defined by the build (platform/CMakeLists.txt)"
#endif

namespace twk {

// What --version prints after the program's name and version.
inline constexpr char kCopyright[] =
    "Copyright (C) 2026 The Tarnwick developers\n"
    "License MIT: the MIT License <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace twk
