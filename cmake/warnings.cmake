# SPDX-License-Identifier: MIT
# One warnings function for every target of the project.
option(TWK_WERROR "Treat warnings as errors" OFF)

function(twk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
  # GCC 12 at -O3 warns that std::string's operator+ with a C string "may overlap up to
  # 9223372036854775813 bytes": a known false positive of that release inside the standard
  # library's own string insert, not a fault of the code that calls it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TWK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
