// sound_buffer: an immutable block of audio samples that the audio devices play.
//
// Samples are interleaved, mono or stereo, stored as float (nominal range
// [-1, 1]) or int16. Every buffer gets a process-unique id at construction so
// that devices can cache converted copies; copies share the id because the
// samples cannot change. No dependencies beyond the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rw {

inline constexpr int kAudioSampleRateHz = 44100;

enum class SampleFormat { Float32, Int16 };

class SoundBuffer {
 public:
  /// An empty buffer (no frames); devices refuse to play it.
  SoundBuffer();

  /// `interleaved` holds frame_count * channels samples; channels is 1 or 2.
  /// A trailing partial frame is dropped.
  static SoundBuffer from_float(std::string name, std::vector<float> interleaved, int channels = 1,
                                int sample_rate_hz = kAudioSampleRateHz);
  static SoundBuffer from_int16(std::string name, std::vector<std::int16_t> interleaved, int channels = 1,
                                int sample_rate_hz = kAudioSampleRateHz);
  /// A buffer that knows its length but holds no samples, for devices that
  /// only keep time (they never read a sample). Every sample reads 0.
  static SoundBuffer length_only(std::string name, std::size_t frame_count, int channels = 1,
                                 int sample_rate_hz = kAudioSampleRateHz);

  const std::string& name() const { return name_; }
  std::uint64_t id() const { return id_; }
  SampleFormat format() const { return format_; }
  int channels() const { return channels_; }
  int sample_rate_hz() const { return sample_rate_hz_; }
  std::size_t frame_count() const { return frames_; }
  bool empty() const { return frames_ == 0; }
  /// False for a length_only buffer.
  bool has_samples() const { return !floats_.empty() || !ints_.empty(); }
  /// Length at pitch 1, in seconds.
  double duration_s() const;

  /// One sample scaled to [-1, 1] whatever the storage format.
  float sample(std::size_t frame, int channel) const;

  /// Raw storage; only the span matching format() is non-empty.
  std::span<const float> float_samples() const { return floats_; }
  std::span<const std::int16_t> int16_samples() const { return ints_; }

 private:
  std::string name_;
  std::uint64_t id_ = 0;
  SampleFormat format_ = SampleFormat::Float32;
  int channels_ = 1;
  int sample_rate_hz_ = kAudioSampleRateHz;
  std::size_t frames_ = 0;
  std::vector<float> floats_;
  std::vector<std::int16_t> ints_;
};

}  // namespace rw
