// SPDX-License-Identifier: MIT
#pragma once
// The version of the suite as the programs show it (the banners, --version): a string literal,
// so that it joins the texts around it. The build defines it from the project version of the
// top CMakeLists.txt, major.minor, the one place it is written.

#ifndef TWK_VERSION
#error "TWK_VERSION is defined by the build (platform/CMakeLists.txt)"
#endif
