# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<identifier> -P EmbedFile.cmake
# Writes a C++ source defining `const std::uint8_t NAME[]` with the file's bytes and
# `const std::size_t NAME_Size`, the same shape formconv -c gives.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n   " bytes "${bytes}")
get_filename_component(from "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated from ${from}; do not edit.
#include <cstddef>
#include <cstdint>

extern const std::uint8_t ${NAME}[];
extern const std::size_t ${NAME}_Size;

const std::uint8_t ${NAME}[] = {
   ${bytes}
};
const std::size_t ${NAME}_Size = sizeof ${NAME};
")
