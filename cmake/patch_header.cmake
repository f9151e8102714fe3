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
