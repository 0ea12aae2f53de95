# Writes OUT (a .cpp) holding every shader file in SHADERS (a ;-list) as a raw
# string literal, for shader_sources.h. Run with cmake -P.
set(body "// Generated from src/engine/render/shaders; edit those files.\n#include \"engine/render/shader_sources.h\"\n\nnamespace rw::render {\nnamespace {\nconst ShaderSource kSources[] = {\n")
foreach(path ${SHADERS})
  get_filename_component(name ${path} NAME)
  file(READ ${path} text)
  string(APPEND body "    {\"${name}\", R\"rwglsl(${text})rwglsl\"},\n")
endforeach()
string(APPEND body "};\n}  // namespace\n\nstd::span<const ShaderSource> shader_sources() { return kSources; }\n\n}  // namespace rw::render\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
