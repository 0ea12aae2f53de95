// ad_service: the ad mediation service, started once the player has answered
// the advertising consent. The desktop has no ad network: its form logs each
// initialisation; the recording form keeps them for tests.
#pragma once

namespace rw {

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void initialize(bool user_consent) = 0;
};

class DesktopAdService final : public AdService {
 public:
  void initialize(bool user_consent) override;
};

class RecordingAdService final : public AdService {
 public:
  void initialize(bool user_consent) override;
  bool initialized() const { return initialize_count_ > 0; }
  bool consent() const { return consent_; }  // flag of the latest initialisation
  int initialize_count() const { return initialize_count_; }

 private:
  bool consent_ = false;
  int initialize_count_ = 0;
};

}  // namespace rw
