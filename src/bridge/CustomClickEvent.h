// CustomClickEvent: makes its object's button report the object's name to the
// host ("Click" + name, read at click time). Needs a Button on the same
// object. Depends on: engine/ui, bridge/SendMsgAndroidUtil.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/ui/ui.h"

class CustomClickEvent : public rw::Component {
 public:
  void awake() override;
  void OnclickEvent();

  static void reflect(rw::ClassBuilder<CustomClickEvent>& c);

 private:
  rw::Ref<rw::Button> btn;
};
