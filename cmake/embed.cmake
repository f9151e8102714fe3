# kiln_embed_text(<target> <namespace> <file>...)
# Turns each text file (GLSL sources) into a `const char* const` symbol named
# after the file (dots and dashes become underscores) inside <namespace>, and
# writes a header <target>_embedded.h declaring them.
function(kiln_embed_text target ns)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(header ${out_dir}/${target}_embedded.h)
  set(decls "")
  set(sources "")
  foreach(file ${ARGN})
    get_filename_component(abs ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} sym)
    set(cpp ${out_dir}/${target}_${sym}.cpp)
    add_custom_command(
      OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${cpp} -DNS=${ns} -DSYM=${sym}
              -P ${KILN_EMBED_SCRIPT}
      DEPENDS ${abs} ${KILN_EMBED_SCRIPT}
      COMMENT "Embedding ${name}")
    list(APPEND sources ${cpp})
    string(APPEND decls "extern const char* const ${sym};\n")
  endforeach()
  file(MAKE_DIRECTORY ${out_dir})
  set(content "#pragma once\nnamespace ${ns} {\n${decls}}\n")
  if(EXISTS ${header})
    file(READ ${header} old)
  endif()
  if(NOT "${old}" STREQUAL "${content}")
    file(WRITE ${header} "${content}")
  endif()
  target_sources(${target} PRIVATE ${sources})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()

set(KILN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake CACHE INTERNAL "")
