/*
 * Simulates playback on a clock that moves only when set_time is called, and logs what happens to
 * each voice. VoiceTable decides which slot a sound gets, and voices_ holds the sound, position
 * and settings under the same slot index, so both are updated together. Calls taking a voice id
 * look its slot up first and do nothing, or return a stopped value, when the id is no longer live.
 * Settings apply to the whole of the next clock step, so move the clock up to the moment of a
 * change before making it.
 */
#include "engine/audio/headless_audio_device.h"

#include <algorithm>
#include <cmath>

namespace rw {

const char* audio_event_kind_name(AudioEventKind kind) {
  switch (kind) {
    case AudioEventKind::Play: return "play";
    case AudioEventKind::Refused: return "refused";
    case AudioEventKind::Stop: return "stop";
    case AudioEventKind::End: return "end";
    case AudioEventKind::Stolen: return "stolen";
    case AudioEventKind::SetPitch: return "set_pitch";
    case AudioEventKind::SetVolume: return "set_volume";
    case AudioEventKind::PauseAll: return "pause_all";
    case AudioEventKind::ResumeAll: return "resume_all";
    case AudioEventKind::Mute: return "mute";
    case AudioEventKind::Unmute: return "unmute";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

// Sized from the table rather than from voice_count, because the table raises 0 or a negative
// count to 1.
HeadlessAudioDevice::HeadlessAudioDevice(int voice_count)
    : table_(voice_count), voices_(static_cast<std::size_t>(table_.slot_count())) {}

AudioEvent* HeadlessAudioDevice::record(AudioEventKind kind, VoiceId voice, const std::string& sound, float value,
                                        double time_s) {
  if (!keep_events_) return nullptr;
  // The returned pointer goes stale once a later call grows events_, so callers fill in params at
  // once.
  AudioEvent& e = events_.emplace_back();
  // A negative time means now; only set_time passes a moment of its own, for sounds that ended
  // between two clock values.
  e.time_s = time_s < 0.0 ? now_s_ : time_s;
  e.kind = kind;
  e.voice = voice;
  e.sound = sound;
  e.value = value;
  return &e;
}

void HeadlessAudioDevice::set_time(double time_s) {
  // A NaN or infinite clock would spoil every later time difference, so such a call changes
  // nothing.
  if (!std::isfinite(time_s)) return;
  const double dt = time_s - now_s_;
  if (dt > 0.0) {
    struct Ending {
      double at_s;
      int slot;
    };
    // Endings are collected first because slots are visited in index order, while the log needs
    // them in order of time.
    std::vector<Ending> endings;
    for (int slot = 0; slot < table_.slot_count(); ++slot) {
      if (table_.id_at(slot) == kNoVoice) continue;
      Voice& v = voices_[static_cast<std::size_t>(slot)];
      // A held voice keeps its position, so paused time does not count towards its end.
      if (paused_ && !v.params.ignore_pause) continue;
      const double advance = dt * v.params.pitch;
      if (v.params.loop) {
        // A loop wraps instead of ending: at 1.5 s of a 2 s sound, advancing 1 s gives 2.5, which
        // wraps to 0.5.
        v.position_s = std::fmod(v.position_s + advance, v.duration_s);
      } else if (v.position_s + advance >= v.duration_s) {
        // The remaining buffer time is divided by the pitch to get clock time: from clock 10, with
        // 0.5 s left at pitch 2, the sound ends at 10.25 even if the clock jumps to 11.
        endings.push_back({now_s_ + (v.duration_s - v.position_s) / v.params.pitch, slot});
      } else {
        v.position_s += advance;
      }
    }
    // Stable, so sounds ending at the same moment are logged in slot order.
    std::stable_sort(endings.begin(), endings.end(),
                     [](const Ending& a, const Ending& b) { return a.at_s < b.at_s; });
    for (const Ending& e : endings) {
      Voice& v = voices_[static_cast<std::size_t>(e.slot)];
      // Logged before the release and reset below, which wipe the id and the name it needs.
      record(AudioEventKind::End, table_.id_at(e.slot), v.sound, 0.0f, e.at_s);
      table_.release(e.slot);
      v = Voice{};
    }
  }
  // Also reached when the clock stands still or goes back; positions are then left alone.
  now_s_ = time_s;
}

VoiceId HeadlessAudioDevice::play(const SoundBuffer& buffer, const PlayParams& params) {
  // Clamped before anything else, so Refused events show the effective settings just as Play
  // events do.
  PlayParams p = params;
  p.volume = clamp_volume(p.volume);
  p.pitch = clamp_pitch(p.pitch);
  p.priority = clamp_priority(p.priority);
  if (buffer.empty()) {
    if (AudioEvent* e = record(AudioEventKind::Refused, kNoVoice, buffer.name())) e->params = p;
    return kNoVoice;
  }
  const VoiceTable::Claim c = table_.claim(p.priority);
  if (c.slot < 0) {
    if (AudioEvent* e = record(AudioEventKind::Refused, kNoVoice, buffer.name())) e->params = p;
    return kNoVoice;
  }
  Voice& v = voices_[static_cast<std::size_t>(c.slot)];
  // The table already carries the new id, so the old one comes from the claim; the slot's Voice
  // still names the displaced sound until the next statement replaces it.
  if (c.stolen != kNoVoice) record(AudioEventKind::Stolen, c.stolen, v.sound);
  v = Voice{buffer.name(), buffer.duration_s(), 0.0, p};
  if (AudioEvent* e = record(AudioEventKind::Play, c.id, buffer.name())) e->params = p;
  return c.id;
}

const HeadlessAudioDevice::Voice* HeadlessAudioDevice::find(VoiceId voice) const {
  const int slot = table_.slot_of(voice);
  return slot < 0 ? nullptr : &voices_[static_cast<std::size_t>(slot)];
}

void HeadlessAudioDevice::stop(VoiceId voice) {
  const int slot = table_.slot_of(voice);
  // A stale id is ignored without a log entry.
  if (slot < 0) return;
  Voice& v = voices_[static_cast<std::size_t>(slot)];
  record(AudioEventKind::Stop, voice, v.sound);
  table_.release(slot);
  v = Voice{};
}

void HeadlessAudioDevice::stop_all() {
  for (int slot = 0; slot < table_.slot_count(); ++slot)
    if (table_.id_at(slot) != kNoVoice) stop(table_.id_at(slot));
}

void HeadlessAudioDevice::set_pitch(VoiceId voice, float pitch) {
  const int slot = table_.slot_of(voice);
  if (slot < 0) return;
  Voice& v = voices_[static_cast<std::size_t>(slot)];
  v.params.pitch = clamp_pitch(pitch);
  // Logs the clamped pitch, not the one asked for: a request of 10 is recorded as 4.
  record(AudioEventKind::SetPitch, voice, v.sound, v.params.pitch);
}

void HeadlessAudioDevice::set_volume(VoiceId voice, float volume) {
  const int slot = table_.slot_of(voice);
  if (slot < 0) return;
  Voice& v = voices_[static_cast<std::size_t>(slot)];
  v.params.volume = clamp_volume(volume);
  record(AudioEventKind::SetVolume, voice, v.sound, v.params.volume);
}

VoiceState HeadlessAudioDevice::voice_state(VoiceId voice) const {
  const Voice* v = find(voice);
  if (!v) return VoiceState::Stopped;
  // Worked out from the global flag on each call, so pausing has no per-voice state to update.
  return paused_ && !v->params.ignore_pause ? VoiceState::Paused : VoiceState::Playing;
}

void HeadlessAudioDevice::set_paused_all(bool paused) {
  // Repeating the current state logs nothing, so PauseAll and ResumeAll events alternate.
  if (paused == paused_) return;
  paused_ = paused;
  record(paused ? AudioEventKind::PauseAll : AudioEventKind::ResumeAll);
}

void HeadlessAudioDevice::set_muted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  record(muted ? AudioEventKind::Mute : AudioEventKind::Unmute);
}

std::vector<AudioEvent> HeadlessAudioDevice::events_of(AudioEventKind kind) const {
  std::vector<AudioEvent> out;
  for (const AudioEvent& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::vector<std::string> HeadlessAudioDevice::live_sounds() const {
  std::vector<std::string> out;
  for (int slot = 0; slot < table_.slot_count(); ++slot)
    if (table_.id_at(slot) != kNoVoice) out.push_back(voices_[static_cast<std::size_t>(slot)].sound);
  return out;
}

double HeadlessAudioDevice::position_s(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->position_s : -1.0;
}

std::string HeadlessAudioDevice::sound_of(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->sound : std::string{};
}

float HeadlessAudioDevice::pitch_of(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->params.pitch : 0.0f;
}

float HeadlessAudioDevice::volume_of(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->params.volume : 0.0f;
}

}  // namespace rw
