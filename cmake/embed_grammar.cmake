# Writes a C++ source that holds one grammar file's bytes, so that the
# program carries its built-in grammars without reading them at run time.
# -DIN=file.gram -DOUT=file.cpp -DNAME=basica
file(READ ${IN} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE ${OUT}.tmp
  "// Generated from ${NAME}.gram at build time; do not edit.\n"
  "#include <string_view>\n"
  "namespace zv::builtin_grammar_text {\n"
  "extern const std::string_view ${NAME};\n"
  "static const char bytes[] = {${bytes} '\\0'};\n"
  "const std::string_view ${NAME}(bytes, sizeof bytes - 1);\n"
  "}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
