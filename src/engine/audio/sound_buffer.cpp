/*
 * Builds sound buffers through three factories that start from a default buffer, check its layout
 * and then fill it in. The sample-taking factories move the caller's vector into the store
 * matching the format, and sample() later picks the store by that format.
 */
#include "engine/audio/sound_buffer.h"

#include <atomic>
#include <stdexcept>

namespace rw {

namespace {

std::uint64_t next_buffer_id() {
  // Pre-increment makes the first id 1, so 0 is not handed out; the atomic keeps ids distinct when
  // threads build buffers at once.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

int checked_channels(int channels) {
  if (channels != 1 && channels != 2) throw std::invalid_argument("SoundBuffer: channels must be 1 or 2");
  return channels;
}

int checked_rate(int rate_hz) {
  if (rate_hz <= 0) throw std::invalid_argument("SoundBuffer: sample rate must be positive");
  return rate_hz;
}

}  // namespace

SoundBuffer::SoundBuffer() : id_(next_buffer_id()) {}

SoundBuffer SoundBuffer::from_float(std::string name, std::vector<float> interleaved, int channels,
                                    int sample_rate_hz) {
  SoundBuffer b;
  b.name_ = std::move(name);
  b.format_ = SampleFormat::Float32;
  // Must run before the division below, which zero channels would break.
  b.channels_ = checked_channels(channels);
  b.sample_rate_hz_ = checked_rate(sample_rate_hz);
  b.frames_ = interleaved.size() / static_cast<std::size_t>(channels);
  // Five stereo samples give 2 frames, so the vector shrinks to 4.
  interleaved.resize(b.frames_ * static_cast<std::size_t>(channels));
  b.floats_ = std::move(interleaved);
  return b;
}

SoundBuffer SoundBuffer::from_int16(std::string name, std::vector<std::int16_t> interleaved, int channels,
                                    int sample_rate_hz) {
  SoundBuffer b;
  b.name_ = std::move(name);
  b.format_ = SampleFormat::Int16;
  b.channels_ = checked_channels(channels);
  b.sample_rate_hz_ = checked_rate(sample_rate_hz);
  b.frames_ = interleaved.size() / static_cast<std::size_t>(channels);
  interleaved.resize(b.frames_ * static_cast<std::size_t>(channels));
  b.ints_ = std::move(interleaved);
  return b;
}

SoundBuffer SoundBuffer::length_only(std::string name, std::size_t frame_count, int channels, int sample_rate_hz) {
  SoundBuffer b;
  b.name_ = std::move(name);
  b.channels_ = checked_channels(channels);
  b.sample_rate_hz_ = checked_rate(sample_rate_hz);
  b.frames_ = frame_count;
  return b;
}

double SoundBuffer::duration_s() const {
  return static_cast<double>(frames_) / static_cast<double>(sample_rate_hz_);
}

float SoundBuffer::sample(std::size_t frame, int channel) const {
  // Stereo frame 3, channel 1 is index 7; the caller keeps both arguments in range.
  const std::size_t i = frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel);
  // Guards the indexing below, since length_only leaves both vectors empty.
  if (!has_samples()) return 0.0f;
  if (format_ == SampleFormat::Float32) return floats_[i];
  // Maps -32768 to exactly -1, and 32767 to just under 1.
  return static_cast<float>(ints_[i]) / 32768.0f;
}

}  // namespace rw
