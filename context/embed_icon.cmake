# Turns the raw RGBA icon into a C++ source with a constant byte array.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from icons/icon-32x32.rgba; do not edit.\n#include \"context/default_icon.hpp\"\n#include <cstdint>\nnamespace qv::ctx {\nnamespace {\nconst std::uint8_t kIcon[${byte_count}] = {${bytes}};\n}\nfw::RgbaImage default_window_icon() { return {32, 32, kIcon}; }\n}  // namespace qv::ctx\n")
