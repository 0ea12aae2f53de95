// Testing: holds a truck's animator; enables it at start and can play the
// truck's "TruckBack" animation backwards (wired in scene data).
#pragma once

#include "engine/components/animator.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class Testing : public rw::Component {
 public:
  rw::Ref<rw::Animator> truckAnimator;

  void start() override;
  void ReverseAnimattion();

  static void reflect(rw::ClassBuilder<Testing>& c);
};
