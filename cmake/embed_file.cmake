# Script mode: writes one text file as a C++ string constant, byte for byte.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" len)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT} "namespace ${NS} {\nstatic const char ${SYM}_data[] = {${bytes}0};\nextern const char* const ${SYM} = ${SYM}_data;\n}\n")
