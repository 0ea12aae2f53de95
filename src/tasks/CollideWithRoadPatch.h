// CollideWithRoadPatch: on the working vehicle of a surfacing task. Each
// counting patch the vehicle leaves is finished (paint stops drawing, other
// patches take the finished-road material) and loses its box collider; after
// the last one the guidance arrow and the last parking spot are shown.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class CollideWithRoadPatch : public rw::Component {
 public:
  /// Its direct children are the patches to finish.
  rw::Ref<rw::GameObject> patchParent;
  std::shared_ptr<rw::Material> newRoadMaterial;
  rw::Ref<rw::GameObject> lastParkingPoint;
  rw::Ref<rw::GameObject> lastParkingPointLevel3;
  std::int32_t patchCounter = 0;
  std::int32_t numberOfPatch = 0;

  void start() override;
  void on_trigger_exit(rw::GameObject& other) override;

  static void reflect(rw::ClassBuilder<CollideWithRoadPatch>& c);

 private:
  void FinishPatch(rw::GameObject& patch);
  /// Patches finished so far; a contact that ends after a patch is finished
  /// (a second collider, another step before the collider is gone) is ignored.
  std::vector<rw::Ref<rw::GameObject>> finished_;
};
