// EffectSound: the sound of a particle effect, played by the AudioSource
// beside the ParticleEmitter on its own object (so it is on the source's bus,
// held by the global audio pause and stopped with its object or scene).
//
// A looping source plays while its emitter emits: the emitter enabled on an
// active object, emitting at a rate above 0, and game time running (at time
// scale 0 it stops unless the global audio pause holds it). Its volume is
// Volume at FullRate particles a second and above and falls with the rate
// below that (FullRate 0: always Volume). A source that does not loop plays
// its clip once for each burst of the emitter.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

class EffectSound : public rw::Component {
 public:
  float Volume = 1;    // linear, 0..1
  float FullRate = 0;  // particles/s at which the loop reaches Volume; 0: rate does not matter

  void update() override;
  void on_disable() override;

  /// The loop's volume at an emitter rate (particles/s).
  float VolumeFor(float rate) const;

  static void reflect(rw::ClassBuilder<EffectSound>& c);

 private:
  unsigned heard_bursts_ = 0;
};
