// shader_sources: the GLSL files of shaders/, embedded at build time.
//
// The files have no #version line: version_header() gives "#version 330 core"
// for desktop GL or "#version 300 es" with precision defaults for GL ES, and
// every file must compile under both.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rw::render {

struct ShaderSource {
  const char* name;  // file name, e.g. "scene.vert"
  const char* text;
};

std::span<const ShaderSource> shader_sources();
/// The named source, or nullptr.
const char* shader_source(std::string_view name);
std::string version_header(bool gles);

}  // namespace rw::render
