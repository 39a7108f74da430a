# SPDX-License-Identifier: MIT
# libFuzzer targets: built only with clang and TWK_FUZZ=ON. The libraries are instrumented too,
# so the fuzzer sees coverage inside them.
option(TWK_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(TWK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(twk_fuzzer name)
  if(NOT TWK_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  twk_warnings(${name})
endfunction()
