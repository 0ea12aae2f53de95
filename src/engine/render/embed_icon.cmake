# Writes OUT (a .cpp) holding the bytes of IN (the icon PNG) for
# window_icon.h. Run with cmake -P.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT}.tmp "// Generated from ${IN}; rerun scripts/icon.py to change it.\n#include \"engine/render/window_icon.h\"\n\nnamespace rw::render {\nnamespace {\nconst unsigned char kIcon[] = {${bytes}};\n}  // namespace\n\nstd::span<const unsigned char> builtin_icon_png() { return kIcon; }\n\n}  // namespace rw::render\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
