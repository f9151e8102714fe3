# Fails when docs/parameters.md differs from what scripts/parameters-doc.sh
# would write now: run with -DHOST=kiln-host -DPLUGIN=plugin -DSOURCE=repo.
execute_process(
  COMMAND ${HOST} info ${PLUGIN} --format markdown --notes ${SOURCE}/docs/parameter-notes.txt
  OUTPUT_VARIABLE generated
  ERROR_VARIABLE problems
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kiln-host info failed (${status}): ${problems}")
endif()
if(problems MATCHES "has no notes for")
  message(FATAL_ERROR "docs/parameter-notes.txt is incomplete: ${problems}")
endif()
file(READ ${SOURCE}/docs/parameters.md stored)
if(NOT generated STREQUAL stored)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/parameters.md.new "${generated}")
  message(FATAL_ERROR "docs/parameters.md is out of date: run scripts/parameters-doc.sh "
                      "(the current text is in ${CMAKE_CURRENT_BINARY_DIR}/parameters.md.new)")
endif()
