/*
 * Ties the button on the same object to the host sender: awake() adds a click listener, and each
 * click looks the sender up afresh.
 */
#include "bridge/CustomClickEvent.h"

#include "bridge/SendMsgAndroidUtil.h"
#include "engine/log.h"

void CustomClickEvent::awake() {
  btn = game_object().get_component<rw::Button>();
  if (!btn) {
    rw::log_error("CustomClickEvent on \"" + game_object().name() + "\" has no Button to report");
    return;
  }
  // Weak self: the button may outlive this component.
  rw::Ref<CustomClickEvent> self(this);
  btn->onClick.add_listener([self] {
    if (auto* me = self.get()) me->OnclickEvent();
  });
}

void CustomClickEvent::OnclickEvent() {
  const std::string who = "CustomClickEvent on \"" + game_object().name() + "\"";
  // `who` becomes the report Find() uses when no sender exists; that click is then dropped.
  if (auto* sender = SendMsgAndroidUtil::Find(engine(), who)) sender->ClickSelectBtn(game_object().name());
}

void CustomClickEvent::reflect(rw::ClassBuilder<CustomClickEvent>& c) {
  c.op("OnclickEvent", &CustomClickEvent::OnclickEvent);
}
