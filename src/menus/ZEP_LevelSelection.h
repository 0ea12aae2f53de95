// ZEP_LevelSelection: the level selection screen. One button per level, those
// beyond the saved progress made non-interactable when Locked and covered by
// their lock mark, whose click says briefly (with a sound) what opens the
// level; a level start stores the level and loads NextScene behind a loading
// screen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "state/Scenes.h"

namespace rw {
class AudioSource;
class Slider;
class Button;
class Text;
}  // namespace rw

class ZEP_LevelSelection : public rw::Component {
 public:
  Scenes PreviousScene = Scenes::None;
  Scenes NextScene = Scenes::None;
  rw::Ref<rw::GameObject> LoadingScreen;
  rw::Ref<rw::Slider> FillBar;
  /// Button i stands for level i + 1.
  std::vector<rw::Ref<rw::Button>> LevelButtons;
  /// Levels beyond the saved progress are locked when set.
  bool Locked = false;
  /// Editor data only; nothing reads it.
  std::int32_t SequenceID = 0;
  /// Per level, like LevelButtons: shown over the button while the level is locked. Optional.
  std::vector<rw::Ref<rw::GameObject>> LockMarks;
  /// Shown for a moment with LockedNoticeText when a locked level is clicked; optional.
  rw::Ref<rw::GameObject> LockedNotice;
  rw::Ref<rw::Text> LockedNoticeText;
  /// Played when a locked level is clicked; optional.
  rw::Ref<rw::AudioSource> LockedSound;

  /// How long the locked-level notice stays, s.
  static constexpr float kNotice_s = 1.5f;

  void start() override;
  void update() override;

  /// `level` counts from 1; it is not checked against the progress.
  void PlayLevel(std::int32_t level);
  void BackBtn();
  /// The answer to a click on locked `level` (from 1): no scene change.
  void LockedLevel(std::int32_t level);

  /// The background load started by play, or null while choosing (for
  /// observers such as tests and the autopilot).
  std::shared_ptr<const rw::AsyncSceneLoad> LoadOperation() const { return async; }

  static void reflect(rw::ClassBuilder<ZEP_LevelSelection>& c);

 private:
  void LevelStatus();
  rw::Routine LevelStart();
  rw::Routine HideNotice(std::uint32_t serial);
  void ShowAds(std::int32_t id);

  std::shared_ptr<rw::AsyncSceneLoad> async;
  bool warned_fill_bar_ = false;
  std::uint32_t notice_serial_ = 0;  // the latest notice; an older one's timer leaves it up
};
