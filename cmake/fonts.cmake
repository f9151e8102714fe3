# The embedded font list (cmake/fonts.txt), read for the build. After
# include(), for the families in catalogue order:
#   KILN_FONT_FAMILIES  family names ("Bebas Neue")
#   KILN_FONT_SYMBOLS   assembler symbols of their bytes ("kiln_font_bebas_neue")
#   KILN_FONT_FILES     font file names in KILN_FONTS_DIR ("BebasNeue_400Regular.ttf")
#   KILN_FONT_LICENSES  licence file names under KILN_FONTS_DIR/licenses
#                       ("BebasNeue-LICENSE.txt")
# scripts/fetch-fonts.sh reads the same file. Included by each folder that
# needs the lists (variables are per folder).

set(KILN_FONT_LIST ${CMAKE_CURRENT_LIST_DIR}/fonts.txt)
set(KILN_FONTS_DIR "${PROJECT_SOURCE_DIR}/.deps/fonts" CACHE PATH
    "Folder holding the embedded .ttf files (filled by scripts/fetch-fonts.sh)")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${KILN_FONT_LIST})

set(KILN_FONT_FAMILIES "")
set(KILN_FONT_SYMBOLS "")
set(KILN_FONT_FILES "")
set(KILN_FONT_LICENSES "")
file(STRINGS ${KILN_FONT_LIST} kiln_font_lines REGEX "^[^#]")
foreach(line IN LISTS kiln_font_lines)
  string(REPLACE "|" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 6)
    message(FATAL_ERROR "${KILN_FONT_LIST}: a line needs six fields separated by |: ${line}")
  endif()
  list(GET fields 0 family)
  list(GET fields 2 inner)
  list(GET fields 4 licence)
  string(TOLOWER "${family}" symbol)
  string(REGEX REPLACE "[^a-z0-9]+" "_" symbol "kiln_font_${symbol}")
  get_filename_component(file "${inner}" NAME)
  list(APPEND KILN_FONT_FAMILIES "${family}")
  list(APPEND KILN_FONT_SYMBOLS "${symbol}")
  list(APPEND KILN_FONT_FILES "${file}")
  list(APPEND KILN_FONT_LICENSES "${licence}-LICENSE.txt")
endforeach()
