/*
 * Turns button presses and releases into flags on the GameManager singleton, keeping no state of
 * its own: a press marks a button as held and sets one direction while clearing the other, and a
 * release drops only the held mark.
 */
#include "tasks/VehicleChainRotation.h"

#include "state/GameManager.h"

void VehicleChainRotation::ForwardDown() {
  GameManager& gm = GameManager::Instance();
  gm.buttonPressedStatus = true;
  gm.textureMoveBackWord = false;
  gm.textureMoveForward = true;
}

// Releasing keeps the direction; MoveTextureUV clears it once the vehicle is slow.
void VehicleChainRotation::ForwardUp() { GameManager::Instance().buttonPressedStatus = false; }

void VehicleChainRotation::BackWardDown() {
  GameManager& gm = GameManager::Instance();
  gm.buttonPressedStatus = true;
  gm.textureMoveForward = false;
  gm.textureMoveBackWord = true;
}

// Leaves textureMoveBackWord set, as ForwardUp does for its direction.
void VehicleChainRotation::BackWardUp() { GameManager::Instance().buttonPressedStatus = false; }

void VehicleChainRotation::reflect(rw::ClassBuilder<VehicleChainRotation>& c) {
  c.op("ForwardDown", &VehicleChainRotation::ForwardDown)
      .op("ForwardUp", &VehicleChainRotation::ForwardUp)
      .op("BackWardDown", &VehicleChainRotation::BackWardDown)
      .op("BackWardUp", &VehicleChainRotation::BackWardUp);
}
