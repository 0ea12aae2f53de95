// handle: references to scene objects and components that read as empty once
// their target is destroyed.
//
// Every trackable thing owns a small shared link; a `Ref<T>` holds the link and
// reads the target through it, so a reference kept across a scene load is safe
// to test. The link is cleared when destruction begins, before any destructor.
#pragma once

#include <memory>

namespace rw {

struct LifeLink {
  void* target = nullptr;
};

class Trackable {
 public:
  Trackable() : link_(std::make_shared<LifeLink>(LifeLink{this})) {}
  virtual ~Trackable() { link_->target = nullptr; }
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;

  const std::shared_ptr<LifeLink>& life_link() const { return link_; }
  /// True until destruction begins.
  bool alive() const { return link_->target != nullptr; }

 protected:
  /// Marks the target gone; called by the engine when it starts destroying it.
  void invalidate_links() { link_->target = nullptr; }

 private:
  std::shared_ptr<LifeLink> link_;
};

/// Weak, non-owning reference. Empty when never set or when the target is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit by design, like a plain pointer
    if (target) {
      link_ = target->life_link();
      ptr_ = target;
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return link_ && link_->target ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    link_.reset();
    ptr_ = nullptr;
  }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  std::shared_ptr<LifeLink> link_;
  T* ptr_ = nullptr;
};

}  // namespace rw
