# SPDX-License-Identifier: MIT
# Each layer's headers reach only the targets that link its library. A library gets an include
# root of its own in the build tree, holding links to the headers of its folder and nothing else,
# so "lib/screen.h" resolves in a target that links twk_lib and fails to compile in one that does
# not. The folder's headers are globbed, not listed, so that a new header needs no second entry;
# subfolders (platform/terminal/, platform/headless/) are libraries of their own.
function(twk_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
