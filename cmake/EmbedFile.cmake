# Writes OUT, a C++ source holding the bytes of FILE behind the function
# NAMESPACE::SYMBOL() (NAMESPACE dzv unless given), which returns them as a
# span. Run with cmake -P.
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE dzv)
endif()
file(READ "${FILE}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${FILE}" NAME)
file(WRITE "${OUT}.tmp" "// Generated from ${name} by cmake/EmbedFile.cmake.\n#include <cstdint>\n#include <span>\n\nnamespace ${NAMESPACE} {\nnamespace {\nconst uint8_t kBytes[${size}] = {\n${bytes}\n};\n}  // namespace\n\nstd::span<const uint8_t> ${SYMBOL}() { return {kBytes, ${size}}; }\n\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
