# SPDX-License-Identifier: MIT
# Run by cpack on the staged files before it packs them: the .deb gets what a Debian package
# carries (the copyright file, manual pages compressed with gzip -9n, the changelog), the other
# packages stay as `cmake --install` leaves them.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
find_program(TWK_GZIP gzip REQUIRED)

# debian/copyright in the machine-readable form, from LICENSE: its copyright line and its
# text, each line indented, an empty line written " .". The licence then stands there alone.
file(READ "${CPACK_TWK_SOURCE_DIR}/LICENSE" licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
string(FIND "${licence}" "Permission is hereby granted" at)
string(SUBSTRING "${licence}" ${at} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
string(CONCAT copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${CPACK_PACKAGE_NAME}\n\n"
    "Files: *\n"
    "Copyright: ${CMAKE_MATCH_1}\n"
    "License: Expat\n"
    " ${licence}\n")
file(WRITE "${doc}/copyright" "${copyright}")
file(REMOVE "${doc}/LICENSE")

# gzip -9n: the best compression, and no name or time stamp, so the package is the same from
# one build to the next.
configure_file("${CPACK_TWK_SOURCE_DIR}/cmake/debian/changelog" "${doc}/changelog" @ONLY)
file(GLOB_RECURSE pages "${root}/share/man/*")
foreach(file IN LISTS pages ITEMS "${doc}/changelog")
  execute_process(COMMAND "${TWK_GZIP}" -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endforeach()

# The compiler's notes are no part of a program.
find_program(TWK_STRIP strip REQUIRED)
file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${TWK_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()
