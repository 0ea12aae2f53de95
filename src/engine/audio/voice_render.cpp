/*
 * Turns sound buffers into interleaved stereo int16 and plays such data at a variable pitch.
 * to_stereo_s16 settles sample rate and channel count beforehand, so render_voice deals only with
 * pitch, looping and the end of the sound. The VoiceCursor carries position and end state from one
 * call to the next, so consecutive blocks continue where the last one stopped.
 */
#include "engine/audio/voice_render.h"

#include <algorithm>
#include <cmath>

namespace rw {

namespace {

std::int16_t to_s16(float x) {
  x = std::clamp(x, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(x * 32767.0f));
}

}  // namespace

std::vector<std::int16_t> to_stereo_s16(const SoundBuffer& buffer, int device_rate_hz) {
  std::vector<std::int16_t> out;
  if (buffer.empty() || device_rate_hz <= 0) return out;
  // Source frames per output frame: a 22050 Hz buffer on a 44100 Hz device gives 0.5, so 100
  // frames become 200.
  const double step = static_cast<double>(buffer.sample_rate_hz()) / device_rate_hz;
  const std::size_t n_in = buffer.frame_count();
  const std::size_t n_out =
      buffer.sample_rate_hz() == device_rate_hz
          ? n_in
          : std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(static_cast<double>(n_in) / step)));
  out.resize(n_out * 2);
  const int right = buffer.channels() == 2 ? 1 : 0;
  for (std::size_t i = 0; i < n_out; ++i) {
    const double pos = static_cast<double>(i) * step;
    // Both indices are clamped for the tail. With 100 frames at step 0.5, output 199 sits at 99.5,
    // where i0 and i1 are both 99 and the last sample is held.
    const std::size_t i0 = std::min(n_in - 1, static_cast<std::size_t>(pos));
    const std::size_t i1 = std::min(n_in - 1, i0 + 1);
    const float t = static_cast<float>(pos - static_cast<double>(i0));
    const float l = buffer.sample(i0, 0) * (1.0f - t) + buffer.sample(i1, 0) * t;
    const float r = buffer.sample(i0, right) * (1.0f - t) + buffer.sample(i1, right) * t;
    out[2 * i] = to_s16(l);
    out[2 * i + 1] = to_s16(r);
  }
  return out;
}

void render_voice(std::span<const std::int16_t> source_stereo, float pitch, VoiceCursor& cursor,
                  std::span<std::int16_t> out) {
  const std::size_t frames_in = source_stereo.size() / 2;
  const std::size_t frames_out = out.size() / 2;
  std::size_t o = 0;
  // An empty source ends even a looping voice, since there is no frame to read and no length to
  // wrap by.
  if (frames_in == 0) cursor.ended = true;
  if (!cursor.ended) {
    const double length = static_cast<double>(frames_in);
    double pos = cursor.position_frames;
    for (; o < frames_out; ++o) {
      if (pos >= length) {
        if (!cursor.loop) {
          cursor.ended = true;
          break;
        }
        // Keeps the overshoot so the loop holds its timing: position 101.5 in a 100-frame source
        // becomes 1.5, not 0.
        pos = std::fmod(pos, length);
      }
      const std::size_t i0 = static_cast<std::size_t>(pos);
      // A loop interpolates across its seam; a one-shot holds its last frame.
      const std::size_t i1 = i0 + 1 < frames_in ? i0 + 1 : (cursor.loop ? 0 : i0);
      const float t = static_cast<float>(pos - static_cast<double>(i0));
      for (int c = 0; c < 2; ++c) {
        const float a = source_stereo[2 * i0 + static_cast<std::size_t>(c)];
        const float b = source_stereo[2 * i1 + static_cast<std::size_t>(c)];
        const float v = a + (b - a) * t;  // between two int16 values, so no overflow
        // The cast truncates toward zero, so half a unit is added away from zero first: 2.6
        // becomes 3 and -2.6 becomes -3.
        out[2 * o + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(v + (v >= 0.0f ? 0.5f : -0.5f));
      }
      pos += pitch;
    }
    // When the source runs out exactly as `out` fills, the loop leaves before testing the new
    // position, so the end is marked here instead of one block later.
    if (!cursor.ended && pos >= length && !cursor.loop) cursor.ended = true;
    cursor.position_frames = pos;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(2 * o), out.end(), std::int16_t{0});
}

}  // namespace rw
