/*
 * Fills render lists directly with fixed sample content, without a running game. The scene
 * function lays the ground and road, places props by index arithmetic, then sets the paver at the
 * working edge; marker, arrow and camera take their positions from the paver. The HUD function
 * places its items from the window's size. Neither reads a clock or a random source, so equal
 * arguments give equal lists.
 */
#include "testing/sample_scene.h"

#include <cstdio>

namespace rw::render {

RenderList sample_level_scene(float time_s, int road_patches, int props) {
  RenderList s;
  s.time_s = time_s;
  MaterialDesc grass{{1, 1, 1, 1}, TextureKind::Grass, {0, 0}, {120, 120}};
  s.add(MeshShape::Plane, {0, 0, 60}, {600, 1, 600}, grass);

  // The road runs along +z; patches 4 m wide, 5 m long.
  const float patch_len = 5.0f;
  // With 40 patches, 0 to 19 are painted, 20 is tar and 21 to 39 are mud; an odd count rounds
  // down, so 5 gives 2 painted.
  const int finished = road_patches / 2;
  for (int i = 0; i < road_patches; ++i) {
    MaterialDesc m;
    m.texture_tiling = {1, 1};
    if (i < finished) m.texture = TextureKind::PaintLines;
    else if (i == finished) m.texture = TextureKind::Tar;
    else m.texture = TextureKind::Mud;
    // Patch centres lie 5 m apart from z = -10, so patch 20 is centred at z = 90.
    s.add(MeshShape::Box, {0, 0.02f, -10 + i * patch_len}, {4, 0.04f, patch_len}, m);
  }

  int kind = 0;
  for (int i = 0; i < props; ++i, ++kind) {
    float side = (i % 2) ? 1.0f : -1.0f;
    // Integer division pairs the props across the road: 0 and 1 share the base z of -8, 2 and 3
    // that of -1.5.
    float z = -8 + (i / 2) * 6.5f;
    Vec3 base{side * (3.4f + (i % 5) * 0.5f), 0, z};
    // kind rises with i, so each full run of five props holds one of each case.
    switch (kind % 5) {
      case 0: {
        MeshInstance& lamp = s.add(MeshShape::StreetLamp, {side * 2.6f, 0, z}, Vec3::one(),
                                   MaterialDesc{{0.85f, 0.85f, 0.8f, 1}},
                                   Quat::euler(0, side > 0 ? -90.0f : 90.0f, 0));
        lamp.has_secondary = true;
        lamp.secondary.color = {0.5f, 0.52f, 0.55f, 1};
        break;
      }
      case 1:
        s.add(MeshShape::Cone, {side * 2.3f, 0, z + 1}, Vec3::one(), MaterialDesc{{1.0f, 0.45f, 0.08f, 1}});
        break;
      case 2:
        s.add(MeshShape::Tree, base + Vec3{side * 4, 0, 0}, Vec3::one() * (1.0f + (i % 3) * 0.25f),
              MaterialDesc{{0.3f, 0.6f, 0.28f, 1}});
        break;
      case 3:
        s.add(MeshShape::Box, base + Vec3{side * 1.5f, 0.5f, 0}, {1, 1, 1},
              MaterialDesc{{1, 1, 1, 1}, TextureKind::Concrete});
        break;
      case 4: {
        // Prop 4 is a roller, prop 9 a concrete truck, and so on in turn.
        MeshShape shape = (i / 5) % 2 ? MeshShape::ConcreteTruck : MeshShape::Roller;
        MeshInstance& v = s.add(shape, base + Vec3{side * 7, 0, 4}, Vec3::one(),
                                MaterialDesc{{0.95f, 0.72f, 0.12f, 1}}, Quat::euler(0, side * 20, 0));
        v.part_angle_deg = time_s * 90.0f;
        break;
      }
    }
  }

  // The player's paver on the tar edge, tracks scrolling with the time.
  Vec3 player{0, 0, -10 + finished * patch_len - 3};
  // With 20 finished patches the paver is at z = 87, 3 m short of the tar patch's centre.
  MeshInstance& paver = s.add(MeshShape::TrackedVehicle, player, Vec3::one(), MaterialDesc{{0.95f, 0.62f, 0.1f, 1}});
  paver.has_secondary = true;
  paver.secondary.color = {1, 1, 1, 1};
  paver.secondary.texture = TextureKind::Tracks;
  paver.secondary.texture_offset = {0, -time_s * 0.8f};
  s.add(MeshShape::Vehicle, {6, 0, player.z - 8}, Vec3::one(), MaterialDesc{{0.2f, 0.45f, 0.85f, 1}},
        Quat::euler(0, -30, 0));

  // Current objective marker and the guidance arrow above the paver.
  MaterialDesc glow{{0.2f, 1.0f, 0.35f, 1}, TextureKind::None, {0, 0}, {1, 1}, true, true};
  s.add(MeshShape::Marker, {0, 0.05f, player.z + 24}, {1.6f, 1, 1.6f}, glow);
  MaterialDesc arrow{{1.0f, 0.85f, 0.1f, 1}, TextureKind::None, {0, 0}, {1, 1}, true, false};
  s.add(MeshShape::Arrow, player + Vec3{0, 3.2f, 0}, {1.2f, 1, 1.6f}, arrow);
  MaterialDesc ghost{{0.3f, 0.8f, 1.0f, 1}, TextureKind::None, {0, 0}, {1, 1}, true, false, 0.35f};
  s.add(MeshShape::Cylinder, {0, 1, player.z + 24}, {3.2f, 2, 3.2f}, ghost);

  s.camera.position = player + Vec3{0, 5.5f, -11};
  // Aims at a point 1 m up and 6 m ahead of the paver, so the view drops 4.5 m over 17 m.
  s.camera.rotation = Quat::look_rotation(player + Vec3{0, 1.0f, 6} - s.camera.position);
  s.camera.fov_y_deg = 60;
  return s;
}

UiDrawList sample_hud(int width_px, int height_px, int seconds_left) {
  UiDrawList ui;
  float w = float(width_px), h = float(height_px);
  ui.add_rect({20, 16, 420, 64}, {0, 0, 0, 0.45f}, 12);
  ui.add_text({36, 16, 400, 64}, "Surface the road patches", 28, Color::white(), TextAlign::Left, true);
  char t[16];
  // The seconds go in whole after a fixed zero minute, so the range is 0 to 59; 7 gives 0:07.
  std::snprintf(t, sizeof t, "0:%02d", seconds_left);
  Color timer = seconds_left <= 10 ? Color{1, 0.2f, 0.15f, 1} : Color::white();
  // Anchored to the right edge with a margin of 20: at width 1280 it spans 1100 to 1260.
  ui.add_rect({w - 180, 16, 160, 64}, {0, 0, 0, 0.45f}, 12);
  ui.add_text({w - 180, 16, 160, 64}, t, 40, timer, TextAlign::Centre, true);
  ui.add_image({{w * 0.5f - 200, 24, 400, 22}, {0.2f, 0.2f, 0.2f, 0.7f}, TextureKind::None, 1.0f, 11});
  // Shares the grey bar's rectangle; only the colour and the amount, 0.6 against 1.0, differ.
  ui.add_image({{w * 0.5f - 200, 24, 400, 22}, {0.25f, 0.85f, 0.35f, 1}, TextureKind::None, 0.6f, 11});
  ui.add_rect({20, h - 110, 90, 90}, {1, 1, 1, 0.8f}, 45);
  ui.add_text({20, h - 110, 90, 90}, "\u25C0", 40, {0.1f, 0.1f, 0.1f, 1}, TextAlign::Centre);
  ui.add_rect({130, h - 110, 90, 90}, {1, 1, 1, 0.8f}, 45);
  ui.add_text({130, h - 110, 90, 90}, "\u25B6", 40, {0.1f, 0.1f, 0.1f, 1}, TextAlign::Centre);
  ui.add_rect({w - 220, h - 110, 200, 90}, {0.95f, 0.6f, 0.1f, 0.95f}, 18);
  ui.add_text({w - 220, h - 110, 200, 90}, "Camera", 30, Color::white(), TextAlign::Centre, true);
  ui.add_text({0, h - 60, w, 40}, "Levels 1 \u2605\u2605\u2606  Coins 120", 22, {1, 1, 1, 0.9f}, TextAlign::Centre);
  return ui;
}

}  // namespace rw::render
