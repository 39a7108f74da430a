# SPDX-License-Identifier: MIT
# One warnings function for every target of the project.
option(TWK_WERROR "Treat warnings as errors" OFF)

function(twk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
  if(TWK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
