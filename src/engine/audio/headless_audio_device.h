// headless_audio_device: an audio device that plays nothing and records
// everything, for tests and the headless runner.
//
// Every call is logged with the time of a clock the caller sets (game time in
// seconds). Advancing the clock moves the voices along their buffers at their
// pitch: looping voices never end, the others end after duration / pitch of
// unpaused time, and the end is recorded at the exact moment it happened. A
// clock set backwards restarts the time base without moving any voice.
// Dependencies: audio_device.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_device.h"

namespace rw {

enum class AudioEventKind {
  Play,       // voice started; params as given (clamped)
  Refused,    // no voice could be taken; voice is kNoVoice
  Stop,       // stopped by the caller
  End,        // a non-looping sound reached its end
  Stolen,     // displaced by a more important sound
  SetPitch,   // value: the new pitch
  SetVolume,  // value: the new volume
  PauseAll,
  ResumeAll,
  Mute,
  Unmute,
};

struct AudioEvent {
  double time_s = 0.0;
  AudioEventKind kind = AudioEventKind::Play;
  VoiceId voice = kNoVoice;
  std::string sound;  // buffer name, for voice events
  float value = 0.0f;
  PlayParams params;  // for Play and Refused
};

const char* audio_event_kind_name(AudioEventKind kind);

class HeadlessAudioDevice final : public AudioDevice {
 public:
  explicit HeadlessAudioDevice(int voice_count = 16);

  /// Moves the clock to `time_s`, ending the sounds that finish on the way.
  void set_time(double time_s);
  double time_s() const { return now_s_; }

  VoiceId play(const SoundBuffer& buffer, const PlayParams& params = {}) override;
  void stop(VoiceId voice) override;
  void stop_all() override;
  void set_pitch(VoiceId voice, float pitch) override;
  void set_volume(VoiceId voice, float volume) override;
  VoiceState voice_state(VoiceId voice) const override;
  void set_paused_all(bool paused) override;
  bool paused_all() const override { return paused_; }
  void set_muted(bool muted) override;
  bool muted() const override { return muted_; }
  void update() override {}
  int voice_count() const override { return table_.slot_count(); }
  bool plays_samples() const override { return false; }

  /// Whether calls are logged (the default); a device nobody reads plays
  /// the same without the log that would grow with every call.
  void keep_events(bool keep) { keep_events_ = keep; }
  bool keeps_events() const { return keep_events_; }
  const std::vector<AudioEvent>& events() const { return events_; }
  /// The events of one kind, in order.
  std::vector<AudioEvent> events_of(AudioEventKind kind) const;
  void clear_events() { events_.clear(); }

  /// Names of the sounds not stopped, in voice-slot order.
  std::vector<std::string> live_sounds() const;
  /// Where the voice is in its buffer, in buffer seconds; -1 if stopped.
  double position_s(VoiceId voice) const;
  /// The voice's current settings; empty name / zeros when stopped.
  std::string sound_of(VoiceId voice) const;
  float pitch_of(VoiceId voice) const;
  float volume_of(VoiceId voice) const;

 private:
  struct Voice {
    std::string sound;
    double duration_s = 0.0;
    double position_s = 0.0;
    PlayParams params;
  };
  const Voice* find(VoiceId voice) const;
  /// Logs a call; the event logged, or null when no log is kept.
  AudioEvent* record(AudioEventKind kind, VoiceId voice = kNoVoice, const std::string& sound = {},
                     float value = 0.0f, double time_s = -1.0);

  VoiceTable table_;
  std::vector<Voice> voices_;  // by slot
  std::vector<AudioEvent> events_;
  double now_s_ = 0.0;
  bool paused_ = false;
  bool muted_ = false;
  bool keep_events_ = true;
};

}  // namespace rw
