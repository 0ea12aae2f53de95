/*
 * Plays sounds through SDL2_mixer, with one mixer channel per VoiceTable slot. Each buffer is
 * converted once to 16-bit stereo and cached; its chunk merely keeps the channel running, while
 * resample_effect replaces the channel's output with samples rendered at the voice's pitch. That
 * effect runs on the audio thread and only flags the end of a sound; the main thread frees the
 * slot in update(), which therefore has to be called regularly. Slots are released only through
 * Impl::halt, so a free slot always has a halted channel.
 */
#include "engine/audio/sdl_mixer_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/audio/voice_render.h"
#include "engine/log.h"

namespace rw {

namespace {

// SDL2_mixer keeps its state per process, so only one device may be open at a time.
std::atomic<bool> g_device_open{false};

// The chunk points into the vector's storage, so the samples must not be resized or replaced while
// the chunk exists.
struct CachedSound {
  std::vector<std::int16_t> stereo;  // device format; owns the chunk's samples
  Mix_Chunk* chunk = nullptr;
};

// Shared between the main thread and the mixer's effect callback. The main
// thread writes `source` and `cursor` only while the channel is halted (the
// mixer's lock around Mix_PlayChannel publishes them); the rest is atomic.
struct Channel {
  // Mirrors the table's id for this slot: set by play(), cleared by Impl::halt.
  VoiceId id = kNoVoice;
  const CachedSound* source = nullptr;
  VoiceCursor cursor;
  std::atomic<float> pitch{1.0f};
  // The global pause as the effect sees it: silent, not advancing. Mix_Pause
  // alone is not enough, since SDL2_mixer marks a channel paused with the
  // tick count, which is still 0 in the first millisecond after SDL starts.
  std::atomic<bool> held{false};
  std::atomic<bool> ended{false};  // a one-shot ran out; retired by update()
  bool ignore_pause = false;
};

void resample_effect(int /*channel*/, void* stream, int len_bytes, void* udata) {
  auto* ch = static_cast<Channel*>(udata);
  // The length is in bytes and a sample takes two: 4096 bytes are 2048 samples, or 1024 stereo
  // frames.
  std::span<std::int16_t> out(static_cast<std::int16_t*>(stream), static_cast<std::size_t>(len_bytes) / 2);
  if (ch->held.load(std::memory_order_relaxed) || !ch->source) {
    // The buffer arrives filled with the chunk's own samples, so silence has to be written
    // explicitly.
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  render_voice(ch->source->stereo, ch->pitch.load(std::memory_order_relaxed), ch->cursor, out);
  // The channel is not halted from the audio thread; the release store pairs with the acquire
  // loads in live_slot and update().
  if (ch->cursor.ended) ch->ended.store(true, std::memory_order_release);
}

// Highest sample magnitude since take_output_peak() last reset it; written by the audio thread and
// taken by the caller's.
std::atomic<int> g_output_peak{0};

void meter_postmix(void* /*udata*/, Uint8* stream, int len_bytes) {
  const auto* s = reinterpret_cast<const std::int16_t*>(stream);
  int peak = 0;
  for (int i = 0; i < len_bytes / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  int prev = g_output_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads prev, so the loop ends once the stored peak is at least this one. If
  // a reader resets 300 to 0 while 500 is being stored, the retry compares with 0 and still stores
  // 500.
  while (peak > prev && !g_output_peak.compare_exchange_weak(prev, peak, std::memory_order_relaxed)) {
  }
}

// Adding 0.5 rounds to the nearest step: with a maximum of 128, 0.7 gives 89.6 and becomes 90
// rather than 89.
int mixer_volume(float volume) { return static_cast<int>(clamp_volume(volume) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

struct SdlMixerAudioDevice::Impl {
  explicit Impl(int voices) : table(voices), channels(static_cast<std::size_t>(table.slot_count())) {}
  ~Impl() {
    // The callback and all channels stop before the chunks are freed, since the audio thread reads
    // their samples. The open flag is cleared last, so no new device can open while SDL's audio is
    // still shutting down.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    for (auto& [id, sound] : cache) Mix_FreeChunk(sound.chunk);  // samples are ours, freed with the vector
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device_open = false;
  }

  // Returns the cached conversion, or null when no chunk can be made. The buffer's id alone is the
  // key, so on a hit its samples are not looked at again.
  const CachedSound* sound_for(const SoundBuffer& buffer) {
    auto it = cache.find(buffer.id());
    if (it != cache.end()) return &it->second;
    CachedSound s;
    s.stereo = to_stereo_s16(buffer, kAudioSampleRateHz);
    s.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(s.stereo.data()),
                                static_cast<Uint32>(s.stereo.size() * sizeof(std::int16_t)));
    if (!s.chunk) {
      log_error(std::string("audio: cannot make a mixer chunk for ") + buffer.name() + ": " + Mix_GetError());
      return nullptr;
    }
    // Moving the vector keeps its storage, so the chunk's pointer stays valid. Map elements do not
    // move on a rehash either, so channels may hold on to the returned address; entries stay until
    // the device closes.
    return &cache.emplace(buffer.id(), std::move(s)).first->second;
  }

  void halt(int slot) {
    // Halting comes first: once it returns, the effect no longer runs for this channel and source
    // can be cleared.
    Mix_HaltChannel(slot);
    Channel& ch = channels[static_cast<std::size_t>(slot)];
    ch.id = kNoVoice;
    ch.source = nullptr;
    table.release(slot);
  }

  // A sound that has run out counts as stopped at once, although it keeps its table slot until
  // update() retires it.
  int live_slot(VoiceId voice) const {
    const int slot = table.slot_of(voice);
    if (slot < 0 || channels[static_cast<std::size_t>(slot)].ended.load(std::memory_order_acquire)) return -1;
    return slot;
  }

  VoiceTable table;
  std::vector<Channel> channels;  // by slot = mixer channel; never resized (atomics)
  std::unordered_map<std::uint64_t, CachedSound> cache;
  bool paused = false;
  bool muted = false;
  std::string driver;
};

std::unique_ptr<SdlMixerAudioDevice> SdlMixerAudioDevice::open(const SdlAudioOptions& options, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<SdlMixerAudioDevice> {
    // error may be null when the caller does not want the reason.
    if (error) *error = std::move(why);
    return nullptr;
  };
  bool expected = false;
  // This failure leaves the flag set, because it belongs to the device already open; the later
  // failures clear it themselves.
  if (!g_device_open.compare_exchange_strong(expected, true)) return fail("audio: a device is already open");

  // SDL picks its driver during initialization, so the hint has to be settled before
  // SDL_InitSubSystem. Override priority also beats an environment variable.
  if (options.driver.empty())
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  else
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, options.driver.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    g_device_open = false;
    return fail(std::string("audio: no audio device (") + SDL_GetError() + ")");
  }
  // No format changes allowed: SDL converts to the hardware, and our buffers
  // stay in one known format.
  if (Mix_OpenAudioDevice(kAudioSampleRateHz, AUDIO_S16SYS, 2, std::max(256, options.buffer_frames), nullptr, 0) !=
      0) {
    std::string why = std::string("audio: cannot open the mixer (") + Mix_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device_open = false;
    return fail(std::move(why));
  }
  // From here on Impl's destructor undoes the steps above.
  auto impl = std::make_unique<Impl>(options.voices);
  // Slot numbers are used directly as channel numbers, so the mixer needs exactly as many channels
  // as the table has slots.
  Mix_AllocateChannels(impl->table.slot_count());
  Mix_MasterVolume(MIX_MAX_VOLUME);
  Mix_SetPostMix(meter_postmix, nullptr);
  const char* driver = SDL_GetCurrentAudioDriver();
  impl->driver = driver ? driver : "";
  log_info("audio: SDL2_mixer on " + impl->driver + ", " + std::to_string(impl->table.slot_count()) + " voices");
  return std::unique_ptr<SdlMixerAudioDevice>(new SdlMixerAudioDevice(std::move(impl)));
}

SdlMixerAudioDevice::SdlMixerAudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
SdlMixerAudioDevice::~SdlMixerAudioDevice() = default;

VoiceId SdlMixerAudioDevice::play(const SoundBuffer& buffer, const PlayParams& params) {
  if (buffer.empty()) return kNoVoice;
  // Fetched before a slot is claimed, so a failed conversion does not cost another sound its
  // voice.
  const CachedSound* sound = impl_->sound_for(buffer);
  if (!sound) return kNoVoice;
  const VoiceTable::Claim c = impl_->table.claim(params.priority);
  if (c.slot < 0) return kNoVoice;
  // A stolen channel is still running and has to be halted before its source and cursor are
  // rewritten, as the effect reads both.
  if (c.stolen != kNoVoice) Mix_HaltChannel(c.slot);

  Channel& ch = impl_->channels[static_cast<std::size_t>(c.slot)];
  ch.id = c.id;
  ch.source = sound;
  ch.cursor = VoiceCursor{0.0, params.loop, false};
  ch.pitch.store(clamp_pitch(params.pitch));
  ch.ignore_pause = params.ignore_pause;
  const bool hold = impl_->paused && !params.ignore_pause;
  // Set before the channel starts, so nothing is heard between Mix_PlayChannel and the Mix_Pause
  // below.
  ch.held.store(hold);
  ch.ended.store(false);
  Mix_Volume(c.slot, mixer_volume(params.volume));
  // Effects on a channel add up; a second resample_effect would advance the cursor twice per
  // block.
  Mix_UnregisterAllEffects(c.slot);
  // The chunk loops forever; the effect decides what is heard and when a
  // one-shot has ended, since at another pitch its length differs.
  if (Mix_RegisterEffect(c.slot, resample_effect, nullptr, &ch) == 0 || Mix_PlayChannel(c.slot, sound->chunk, -1) < 0) {
    log_error(std::string("audio: cannot play ") + buffer.name() + ": " + Mix_GetError());
    Mix_UnregisterAllEffects(c.slot);
    // Gives the claimed slot back; a sound displaced by the claim stays stopped.
    impl_->halt(c.slot);
    return kNoVoice;
  }
  if (hold) Mix_Pause(c.slot);
  return c.id;
}

void SdlMixerAudioDevice::stop(VoiceId voice) {
  // Uses the table rather than live_slot, so stopping a sound that has just run out still frees
  // its slot.
  const int slot = impl_->table.slot_of(voice);
  if (slot >= 0) impl_->halt(slot);
}

void SdlMixerAudioDevice::stop_all() {
  for (int slot = 0; slot < impl_->table.slot_count(); ++slot)
    if (impl_->table.id_at(slot) != kNoVoice) impl_->halt(slot);
}

void SdlMixerAudioDevice::set_pitch(VoiceId voice, float pitch) {
  const int slot = impl_->live_slot(voice);
  if (slot >= 0) impl_->channels[static_cast<std::size_t>(slot)].pitch.store(clamp_pitch(pitch));
}

void SdlMixerAudioDevice::set_volume(VoiceId voice, float volume) {
  const int slot = impl_->live_slot(voice);
  if (slot >= 0) Mix_Volume(slot, mixer_volume(volume));
}

VoiceState SdlMixerAudioDevice::voice_state(VoiceId voice) const {
  const int slot = impl_->live_slot(voice);
  if (slot < 0) return VoiceState::Stopped;
  const bool held = impl_->paused && !impl_->channels[static_cast<std::size_t>(slot)].ignore_pause;
  return held ? VoiceState::Paused : VoiceState::Playing;
}

void SdlMixerAudioDevice::set_paused_all(bool paused) {
  if (paused == impl_->paused) return;
  impl_->paused = paused;
  for (int slot = 0; slot < impl_->table.slot_count(); ++slot) {
    Channel& ch = impl_->channels[static_cast<std::size_t>(slot)];
    // Idle channels need no change, because play() sets held afresh from the current pause state.
    if (ch.id == kNoVoice || ch.ignore_pause) continue;
    ch.held.store(paused);
    if (paused)
      Mix_Pause(slot);
    else
      Mix_Resume(slot);
  }
}

bool SdlMixerAudioDevice::paused_all() const { return impl_->paused; }

void SdlMixerAudioDevice::set_muted(bool muted) {
  impl_->muted = muted;
  // Only the master gain changes, so the effects keep running and the cursors move on while muted.
  Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

bool SdlMixerAudioDevice::muted() const { return impl_->muted; }

void SdlMixerAudioDevice::update() {
  for (int slot = 0; slot < impl_->table.slot_count(); ++slot) {
    if (impl_->table.id_at(slot) == kNoVoice) continue;
    const Channel& ch = impl_->channels[static_cast<std::size_t>(slot)];
    // A paused channel still counts as playing to Mix_Playing, so the global pause does not retire
    // voices.
    if (ch.ended.load(std::memory_order_acquire) || !Mix_Playing(slot)) impl_->halt(slot);
  }
}

int SdlMixerAudioDevice::voice_count() const { return impl_->table.slot_count(); }

std::string SdlMixerAudioDevice::driver_name() const { return impl_->driver; }

float SdlMixerAudioDevice::take_output_peak() {
  // Reading resets the meter, so each call covers the time since the previous one; a sample of
  // 32767 gives 1.0.
  return static_cast<float>(g_output_peak.exchange(0, std::memory_order_relaxed)) / 32767.0f;
}

}  // namespace rw
