# kiln_patched_header(<source header> <patch file> <destination>)
# Copies a Debian header into the build tree with one of our patches applied
# (at configure time, again whenever the header or the patch changes). The
# build stops when the patch does not apply, so a changed Debian header is
# noticed instead of silently losing the fix.
find_program(KILN_PATCH_EXECUTABLE patch REQUIRED)
function(kiln_patched_header source patch destination)
  get_filename_component(dir ${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(
    COMMAND ${KILN_PATCH_EXECUTABLE} --silent --forward -o ${destination}.new ${source} ${patch}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(REMOVE ${destination}.new)
    message(FATAL_ERROR "Patch ${patch} does not apply to ${source}:\n${output}")
  endif()
  configure_file(${destination}.new ${destination} COPYONLY)
  file(REMOVE ${destination}.new ${destination}.new.orig ${destination}.new.rej)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source} ${patch})
endfunction()

# kiln_stb_library(<target> <header> <patch> <implementation .cpp>)
# A static library compiling one stb header's implementation. Debian's
# /usr/include/stb/<header> is copied, with <patch> applied, to
# <build dir>/stb_include/stb/<header>, which users of <target> see as a
# system include directory. Paths are relative to the calling folder.
function(kiln_stb_library target header patch implementation)
  find_path(KILN_STB_DIR stb/${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  if(NOT EXISTS ${KILN_STB_DIR}/stb/${header})
    message(FATAL_ERROR "stb/${header} is not in ${KILN_STB_DIR} (Debian package: libstb-dev)")
  endif()
  set(include_dir ${CMAKE_CURRENT_BINARY_DIR}/stb_include)
  kiln_patched_header(${KILN_STB_DIR}/stb/${header} ${CMAKE_CURRENT_SOURCE_DIR}/${patch}
                      ${include_dir}/stb/${header})
  add_library(${target} STATIC ${implementation})
  target_compile_options(${target} PRIVATE -w)
  target_include_directories(${target} SYSTEM PUBLIC ${include_dir})
endfunction()
