# SPDX-License-Identifier: MIT
# Packages made with cpack from a build: `cpack -G DEB` gives one .deb with the programs, their
# manual pages and the documentation; `cpack -G TGZ` the same as a tarball.
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
# The package's Maintainer; a packager names themselves with -DCPACK_PACKAGE_CONTACT="Name <mail>".
if(NOT DEFINED CPACK_PACKAGE_CONTACT)
  set(CPACK_PACKAGE_CONTACT "The Tarnwick developers")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "off-line companion for PCBoard BBS users: viewer, system manager, dialer")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "twkscan imports the captures a dialer leaves after calling PCBoard\n"
    "bulletin-board systems (account values, file listings, messages) and QWK\n"
    "packets into a small database per system and lets the user browse new and\n"
    "all files, read the messages and see the account statistics. twksetup edits\n"
    "the dialing directory and the user parameters. twkdial calls the boards that\n"
    "run on the internet today (FTP, FTPS, HTTP, HTTPS) at the dialing time and\n"
    "leaves each one's QWK packet for twkscan. twkscan and twksetup run in any\n"
    "terminal of at least 80x25; twkdial runs unattended.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The copyright file, compressed manual pages and the changelog of a Debian package.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_files.cmake)
set(CPACK_TWK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# The runtime libraries (ncursesw, libarchive, libcurl, the C++ library) come from dpkg-shlibdeps where it
# is installed (Debian's dpkg-dev); without it they are named here.
find_program(TWK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TWK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6, libarchive13, libcurl4")
endif()

include(CPack)
