// ParkingPoint: on a parking spot with a trigger volume. A vehicle tagged
// "Player" driving in starts the parking sequence: cover the screen, freeze
// the vehicle's body, uncover and report the task done (2 s after entry).
// Only the first entry counts: the spot reports its task once.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"

class ParkingPoint : public rw::Component {
 public:
  /// The vehicle tagged "Player" whose entry started the parking; the one frozen.
  rw::Ref<rw::GameObject> currentPlayer;

  void on_trigger_enter(rw::GameObject& other) override;

  static void reflect(rw::ClassBuilder<ParkingPoint>& c);

 private:
  rw::Routine ParkingSequence();
  bool parkingStarted = false;
  void FreezeCurrentPlayer();
};
