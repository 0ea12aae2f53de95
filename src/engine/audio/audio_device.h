// audio_device: the interface every audio back-end implements.
//
// A device plays SoundBuffers on a fixed number of voices. Priority runs from
// 0 (most important) to 256 (least), 128 being the usual default; when every
// voice is busy a new sound takes the voice of the least important sound
// playing, if that one is no more important than the newcomer. Voice ids are
// never reused, so an id kept after its sound ended or was stolen is simply
// no longer playing and every call on it does nothing. Main thread only.
// Dependencies: sound_buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/sound_buffer.h"

namespace rw {

using VoiceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;

inline constexpr int kHighestPriority = 0;
inline constexpr int kLowestPriority = 256;
inline constexpr int kDefaultPriority = 128;

inline constexpr float kMinPitch = 0.1f;
inline constexpr float kMaxPitch = 4.0f;

struct PlayParams {
  float volume = 1.0f;  // linear gain, clamped to [0, 1]
  float pitch = 1.0f;   // playback-rate factor, clamped to [kMinPitch, kMaxPitch]
  bool loop = false;
  int priority = kDefaultPriority;  // clamped to [0, 256]
  bool ignore_pause = false;  // keeps playing through the global pause (UI sounds on a pause panel)
};

enum class VoiceState { Stopped, Playing, Paused };

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  /// Starts a sound; returns kNoVoice for an empty buffer or when no voice may
  /// be taken. A sound started while everything is paused starts paused,
  /// unless it ignores the pause.
  virtual VoiceId play(const SoundBuffer& buffer, const PlayParams& params = {}) = 0;
  virtual void stop(VoiceId voice) = 0;
  virtual void stop_all() = 0;
  virtual void set_pitch(VoiceId voice, float pitch) = 0;
  virtual void set_volume(VoiceId voice, float volume) = 0;

  /// Playing or held by the global pause: the sound has neither ended nor been stopped.
  bool is_playing(VoiceId voice) const { return voice_state(voice) != VoiceState::Stopped; }
  virtual VoiceState voice_state(VoiceId voice) const = 0;

  /// The game's global audio pause: holds every voice where it is, except
  /// those that ignore the pause.
  virtual void set_paused_all(bool paused) = 0;
  virtual bool paused_all() const = 0;
  /// Silences the output; voices keep running so that unmuting resumes in time.
  virtual void set_muted(bool muted) = 0;
  virtual bool muted() const = 0;

  /// Once per frame: retires voices whose sound has ended.
  virtual void update() = 0;

  virtual int voice_count() const = 0;

  /// False for a device that only keeps time and never reads a sample: it
  /// may be given length_only buffers, and nothing need be synthesised for it.
  virtual bool plays_samples() const { return true; }
};

float clamp_volume(float volume);
float clamp_pitch(float pitch);
int clamp_priority(int priority);

/// Which voice slot a new sound takes; shared by the back-ends so that they
/// steal alike. Slot indices are [0, slot_count).
class VoiceTable {
 public:
  explicit VoiceTable(int slot_count);

  struct Claim {
    int slot = -1;               // -1: refused
    VoiceId id = kNoVoice;       // the new voice
    VoiceId stolen = kNoVoice;   // the voice it displaced, if any
  };
  /// Takes a free slot, or steals the least important one (the oldest among
  /// equals) when its priority number is >= `priority`.
  Claim claim(int priority);
  void release(int slot);

  /// -1 when the id is not (or no longer) on a slot.
  int slot_of(VoiceId id) const;
  VoiceId id_at(int slot) const { return slots_[static_cast<std::size_t>(slot)].id; }
  int slot_count() const { return static_cast<int>(slots_.size()); }

 private:
  struct Slot {
    VoiceId id = kNoVoice;
    int priority = 0;
    std::uint64_t order = 0;  // claim sequence number: smaller is older
  };
  std::vector<Slot> slots_;
  VoiceId next_id_ = 1;
  std::uint64_t next_order_ = 1;
};

}  // namespace rw
