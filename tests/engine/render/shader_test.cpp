// Every embedded shader must compile as GLSL 3.30 core and GLSL ES 3.00,
// checked with glslangValidator (glslang-tools).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/shader_sources.h"

namespace rw::render {
namespace {

// The status is the validator's exit code, 0 when the shader compiles, or -1 when the validator
// could not be run or did not exit normally; output then holds the reason or whatever it printed.
struct Result {
  int status;
  std::string output;
};

/// Runs the validator on `source` under `header`, in a file named like the
/// shader so the stage follows from the extension.
Result validate(const std::string& name, const std::string& header, const std::string& source) {
  std::string validator = RW_GLSLANG_VALIDATOR;
  if (validator.empty() || !std::filesystem::exists(validator))
    return {-1, "glslangValidator not found; install glslang-tools"};
  // The process id in the name keeps test processes running side by side from overwriting or
  // deleting each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("rw_glsl_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the validator opens it.
  std::ofstream(path) << header << source;
  // popen captures standard output only, so error output is merged into it.
  std::string cmd = validator + " " + path.string() + " 2>&1";
  Result r{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, "cannot run " + validator};
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::filesystem::remove_all(dir);
  return r;
}

struct ShaderCase {
  std::string name;
  bool gles;
};

class EveryShader : public ::testing::TestWithParam<ShaderCase> {};

TEST_P(EveryShader, CompilesUnderTheVersionHeader) {
  const char* src = shader_source(GetParam().name);
  // Must come before the call below, which builds a std::string from src; that is undefined for a
  // null pointer.
  ASSERT_NE(src, nullptr);
  Result r = validate(GetParam().name, version_header(GetParam().gles), src);
  EXPECT_EQ(r.status, 0) << r.output;
}

// Takes its list from shader_sources(), so a newly embedded shader is tested under both headers
// without a change here.
std::vector<ShaderCase> all_cases() {
  std::vector<ShaderCase> out;
  for (const ShaderSource& s : shader_sources())
    for (bool es : {true, false}) out.push_back({s.name, es});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Shaders, EveryShader, ::testing::ValuesIn(all_cases()), [](const auto& info) {
  // Test names may not contain dots, so "scene.vert" becomes "scene_vert_es300" or
  // "scene_vert_core330".
  std::string n = info.param.name;
  for (char& c : n)
    if (c == '.') c = '_';
  return n + (info.param.gles ? "_es300" : "_core330");
});

TEST(Shaders, EveryProgramHasBothStages) {
  for (const char* p : {"scene", "sky", "ui"}) {
    EXPECT_NE(shader_source(std::string(p) + ".vert"), nullptr) << p;
    EXPECT_NE(shader_source(std::string(p) + ".frag"), nullptr) << p;
  }
  EXPECT_EQ(shader_source("missing.vert"), nullptr);
}

TEST(Shaders, VersionHeadersNameTheirDialect) {
  // rfind with position 0 can only match at the start, so this is a prefix test; GLSL requires the
  // version directive to come before any other code.
  EXPECT_EQ(version_header(false).rfind("#version 330 core\n", 0), 0u);
  EXPECT_EQ(version_header(true).rfind("#version 300 es\n", 0), 0u);
  EXPECT_NE(version_header(true).find("precision highp float;"), std::string::npos);
}

TEST(Shaders, ValidatorRejectsAShaderThatIsNotEs300) {
  // Desktop-only syntax must fail under the ES header, or the checks above
  // would prove nothing.
  Result r = validate("bad.frag", version_header(true), "out vec4 c; void main() { c = vec4(gl_FragCoord.xy, 0, 1) * 1.0f; double d = 1.0; }\n");
  EXPECT_NE(r.status, 0) << r.output;
}

}  // namespace
}  // namespace rw::render
