// dialogs: the native single-button alert the game shows the player.
//
// An interface with two forms: the in-game alert (the desktop's, drawn and
// made modal by the UI) and a recording one for tests that also keeps every
// alert asked for. Alerts asked for while one shows wait their turn.
#pragma once

#include <string>
#include <vector>

namespace rw {

class Dialogs {
 public:
  struct Alert {
    std::string title, message, button;
    friend bool operator==(const Alert&, const Alert&) = default;
  };
  virtual ~Dialogs() = default;
  virtual void show_alert(const std::string& title, const std::string& message, const std::string& button) = 0;
  virtual bool showing() const = 0;
  /// The alert on screen, or null.
  virtual const Alert* current() const = 0;
  virtual void dismiss() = 0;
};

/// The desktop form: alerts queue and the UI draws the first one over the game.
class InGameAlert : public Dialogs {
 public:
  void show_alert(const std::string& title, const std::string& message, const std::string& button) override;
  bool showing() const override { return !queue_.empty(); }
  const Alert* current() const override { return queue_.empty() ? nullptr : &queue_.front(); }
  void dismiss() override;

 private:
  std::vector<Alert> queue_;
};

/// For tests: shows alerts as the in-game one does and keeps each asked for.
class RecordingDialogs final : public InGameAlert {
 public:
  void show_alert(const std::string& title, const std::string& message, const std::string& button) override;
  const std::vector<Alert>& history() const { return history_; }

 private:
  std::vector<Alert> history_;
};

}  // namespace rw
