/*
 * Stands in for drawing by keeping a copy of the last scene and UI lists, which the text and fade
 * queries then read. Each render counts a frame and records both lists; a list built on the very
 * revision kept here is patched in, and any other is copied whole. Either way the shape counts
 * stay in step with the kept scene. Text measuring and sprite ids work apart from the recorded
 * frame.
 */
#include "engine/render/null_renderer.h"

#include "engine/utf8.h"

namespace rw::render {

NullRenderer::NullRenderer(int width_px, int height_px) : width_(width_px), height_(height_px) {}
NullRenderer::~NullRenderer() = default;

void NullRenderer::set_viewport(int width_px, int height_px) {
  width_ = width_px;
  height_ = height_px;
}

void NullRenderer::render(const RenderList& scene, const UiDrawList& ui) {
  ++frames_;
  record(scene);
  record(ui);
}

void NullRenderer::record(const RenderList& scene) {
  // A list built in place on the one kept here: only what it rewrote is copied.
  if (scene.based_on != 0 && scene.based_on == scene_.revision && scene.instances.size() == scene_.instances.size()) {
    for (uint32_t i : scene.rewritten) {
      MeshInstance& to = scene_.instances[i];
      const MeshInstance& from = scene.instances[i];
      // Must run before the shape is overwritten, as it takes the old shape out of the counts. A
      // Box turned Cone gives Box -1 and Cone +1; an unchanged shape, or an index listed twice,
      // still nets out right.
      --shape_counts_[static_cast<int>(to.shape)];
      to.shape = from.shape;
      to.position = from.position;
      to.rotation = from.rotation;
      to.scale = from.scale;
      to.material = from.material;
      to.has_secondary = from.has_secondary;
      to.secondary = from.secondary;
      to.part_angle_deg = from.part_angle_deg;
      // Mostly a pose rewritten: the shared mesh's count is touched only when it is another.
      if (to.mesh.data != from.mesh.data) to.mesh = from.mesh;
      ++shape_counts_[static_cast<int>(to.shape)];
    }
    scene_.camera = scene.camera;
    scene_.light = scene.light;
    scene_.sky = scene.sky;
    scene_.time_s = scene.time_s;
    scene_.particles = scene.particles;
    // Taking over the revision lets the next list patch this one. With 7 kept, a list based on 7
    // is patched in, but one based on 8 is copied whole.
    scene_.revision = scene.revision;
    scene_.based_on = scene.based_on;
    scene_.rewritten = scene.rewritten;
    return;
  }
  shape_counts_.fill(0);
  for (const MeshInstance& m : scene.instances) ++shape_counts_[static_cast<int>(m.shape)];
  scene_ = scene;
}

void NullRenderer::record(const UiDrawList& ui) {
  // Kept must fit both lists: past the old one, resize would pad with default commands; past the
  // new one, the copy would start beyond its end.
  if (ui.based_on != 0 && ui.based_on == ui_.revision && ui.kept <= ui_.commands.size() &&
      ui.kept <= ui.commands.size()) {
    ui_.commands.resize(ui.kept);
    ui_.commands.insert(ui_.commands.end(), ui.commands.begin() + static_cast<std::ptrdiff_t>(ui.kept),
                        ui.commands.end());
    ui_.revision = ui.revision;
    ui_.based_on = ui.based_on;
    ui_.kept = ui.kept;
    return;
  }
  ui_ = ui;
}

int NullRenderer::create_sprite(const PixelImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4) return -1;
  sprite_sizes_.emplace_back(image.width, image.height);
  return static_cast<int>(sprite_sizes_.size() - 1);
}

TextSize NullRenderer::measure_text(std::string_view text, float size_px, bool bold) const {
  // The flag is set before loading, so a failed load is not tried again on every call.
  if (!font_tried_) {
    font_tried_ = true;
    font_ = FontAtlas::load(nullptr);
  }
  if (font_) return font_->measure(text, size_px, bold);
  TextSize s;
  int lines = 1, count = 0, widest = 0;
  for (size_t i = 0; i < text.size();) {
    if (utf8::next(text, i) == '\n') {
      ++lines;
      count = 0;
    } else {
      widest = std::max(widest, ++count);
    }
  }
  // Fallback size: "ab\ncde" at 20 px has a widest line of 3 and 2 lines, giving 33 by 48 px.
  // Empty text is still one line high.
  s.width_px = widest * size_px * 0.55f;
  s.height_px = lines * size_px * 1.2f;
  return s;
}

bool NullRenderer::read_pixels(PixelImage& out, std::string* error) {
  if (error) *error = "the headless renderer keeps no pixels";
  return false;
}

std::vector<std::string> NullRenderer::texts() const {
  std::vector<std::string> out;
  for (const UiCommand& c : ui_.commands)
    if (c.kind == UiCommand::Kind::Text) out.push_back(c.text.text);
  return out;
}

bool NullRenderer::shows_text(std::string_view part) const {
  for (const UiCommand& c : ui_.commands)
    if (c.kind == UiCommand::Kind::Text && c.text.text.find(part) != std::string::npos) return true;
  return false;
}

float NullRenderer::fade_alpha() const {
  float a = 0;
  for (const UiCommand& c : ui_.commands)
    if (c.kind == UiCommand::Kind::Fade) a = c.fade.alpha;
  return a;
}

}  // namespace rw::render
