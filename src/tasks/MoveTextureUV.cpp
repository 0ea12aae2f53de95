/*
 * Turns game time into a texture offset and applies it in the direction held by GameManager's two
 * flags. start() clears those flags, and update() clears them again once the vehicle is slow and
 * no button is held; the flags are shared, so this affects whatever else reads them.
 */
#include "tasks/MoveTextureUV.h"

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "state/GameManager.h"
#include "tasks/task_support.h"

namespace {
/// Below this the tracks stand still (km/h).
constexpr float kScrollThreshold_km_h = 1.0f;
}

void MoveTextureUV::start() {
  rend = game_object().get_component<rw::MeshRenderer>();
  GameManager& gm = GameManager::Instance();
  gm.textureMoveForward = false;
  gm.textureMoveBackWord = false;
}

void MoveTextureUV::update() {
  GameManager& gm = GameManager::Instance();
  // The offset follows game time since the start, not distance driven.
  const float t = static_cast<float>(engine().time_s());
  // At 10 s with x = 0.5 the offset is 5 texture widths.
  offsetX = t * x;
  offsetY = t * y;
  if (gm.vehicleSpeed > kScrollThreshold_km_h) {
    rw::MeshRenderer* renderer = rend.get();
    if (!renderer) {
      // Without a chosen direction nothing would scroll anyway, so the missing renderer is not
      // reported yet.
      if (gm.textureMoveForward || gm.textureMoveBackWord)
        tasks::WarnOnce(warned_no_renderer_, "MoveTextureUV",
                        "\"" + game_object().name() + "\" has no mesh renderer; the track does not scroll");
      return;
    }
    // The directions differ only in the sign of the vertical offset.
    if (gm.textureMoveForward) renderer->own_material().offset = {offsetX, -offsetY};
    if (gm.textureMoveBackWord) renderer->own_material().offset = {offsetX, offsetY};
  } else if (!gm.buttonPressedStatus) {
    // While a button is held the direction survives a standstill, so the track can scroll as soon
    // as the speed passes the threshold.
    gm.textureMoveForward = false;
    gm.textureMoveBackWord = false;
  }
}

void MoveTextureUV::reflect(rw::ClassBuilder<MoveTextureUV>& c) {
  c.field("x", &MoveTextureUV::x).field("y", &MoveTextureUV::y);
}
