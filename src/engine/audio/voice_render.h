// voice_render: the sample work behind the SDL2_mixer device, kept free of SDL
// so that it can be tested on its own.
//
// Device format is interleaved stereo int16. A voice reads its source at a
// fractional position that advances by `pitch` source frames per output frame
// (linear interpolation), which is how the engine sound is raised with speed.
// Runs on the audio thread: no allocation, no locks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/sound_buffer.h"

namespace rw {

/// The buffer as interleaved stereo int16 at `device_rate_hz`: mono is copied
/// to both sides, float is clamped to [-1, 1], another rate is resampled.
std::vector<std::int16_t> to_stereo_s16(const SoundBuffer& buffer, int device_rate_hz);

struct VoiceCursor {
  double position_frames = 0.0;  // in source frames
  bool loop = false;
  bool ended = false;  // set once a non-looping voice ran past its last frame
};

/// Overwrites `out` (interleaved stereo) with the voice's next frames at `pitch`;
/// once a non-looping voice has ended the rest of `out` is silence.
void render_voice(std::span<const std::int16_t> source_stereo, float pitch, VoiceCursor& cursor,
                  std::span<std::int16_t> out);

}  // namespace rw
