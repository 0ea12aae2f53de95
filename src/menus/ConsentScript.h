// ConsentScript: the advertising consent dialog. Asks until the player accepts
// ("IsFirsttime" = 1 in the preference store), then skips itself; either way it
// starts the ad service with the player's answer and loads the next scene.
#pragma once

#include <cstdint>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class ConsentScript : public rw::Component {
 public:
  /// Scene-list position of the scene that follows the dialog.
  std::int32_t nextSceneIndex = 1;
  std::string PrivacyPolicyLink;
  std::string TermConditionsLink;

  void start() override;

  /// Accept: remember it, start the ads with consent, move on.
  void Yes();
  /// Decline: start the ads without consent, move on; asked again next start.
  void No();
  void openPrivacyPolicy();
  void openTermPolicy();

  static void reflect(rw::ClassBuilder<ConsentScript>& c);

 private:
  void Leave(bool user_consent);
  void Open(const std::string& url, const char* field);

  /// The dialog panel: the first child of this object, taken at start.
  rw::Ref<rw::GameObject> dialog;
};
