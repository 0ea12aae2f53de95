/*
 * Looks up embedded GLSL text by exact name with a linear scan, and supplies the version line that
 * has to come before it.
 */
#include "engine/render/shader_sources.h"

namespace rw::render {

const char* shader_source(std::string_view name) {
  for (const ShaderSource& s : shader_sources())
    if (name == s.name) return s.text;
  return nullptr;
}

std::string version_header(bool gles) {
  if (gles)
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DArray;\n"
           "precision mediump sampler2D;\n";
  return "#version 330 core\n";
}

}  // namespace rw::render
