/*
 * Turns an empty reference or a bad list index into a log line, so the caller's step is skipped
 * instead of dereferencing null. Report::Missing chooses the form: a warning on each call, or an
 * error held back once its text is in the caller's set.
 */
#include "state/guards.h"

#include "engine/log.h"

namespace guards {

void Warn(std::string_view who, std::string_view what) {
  std::string text(who);
  text += ": ";
  text += what;
  rw::log_warning(text);
}

void WarnOnce(bool& warned, std::string_view who, std::string_view what) {
  if (warned) return;
  warned = true;
  Warn(who, what);
}

void ErrorOnce(std::set<std::string>& reported, const std::string& text) {
  // insert gives second as true just when the text was new, so one call both tests and records it.
  if (reported.insert(text).second) rw::log_error(text);
}

Report Report::Inspector(std::string_view field, std::set<std::string>& reported) {
  Report report(field);
  // This pointer is also the mode switch: while it is null, Missing warns.
  report.reported_ = &reported;
  return report;
}

void Report::Missing(std::string_view warning) const {
  if (reported_)
    ErrorOnce(*reported_, "No " + std::string(who_) + " has been assigned in the inspector !");
  else
    Warn(who_, warning);
}

void SetShown(rw::GameObject* object, bool shown, const Report& report) {
  if (object)
    object->set_active(shown);
  else
    report.Missing(shown ? "not set; cannot show it" : "not set; cannot hide it");
}

void SetShown(const rw::Ref<rw::GameObject>& object, bool shown, const Report& report) {
  SetShown(object.get(), shown, report);
}

void SetShownAt(const std::vector<rw::Ref<rw::GameObject>>& list, std::int64_t i, bool shown,
                const Report& report) {
  if (rw::GameObject* o = At(list, i, report)) o->set_active(shown);
}

}  // namespace guards
