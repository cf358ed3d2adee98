// Named calls from a lower subsystem into work of a higher one. The
// application's wiring fills in every hook of the program in one place. A hook
// that is still empty, or that the wiring marked as not built yet, says so on
// standard error the first time it is called and then gives its fallback (an
// answer, or an action such as the "supported in the future" message), so no
// missing piece of the program is ever skipped silently.
#pragma once

#include <functional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

namespace base {

// What the wiring did with a hook.
enum class HookState { kEmpty, kWired, kNotBuilt };

// The part of a hook that does not depend on its signature: its name, its
// state, and its place in the list of every hook that exists.
class HookBase {
 public:
  explicit HookBase(const char* name);
  HookBase(const HookBase& other);
  HookBase& operator=(const HookBase& other);
  ~HookBase();

  const char* name() const { return name_; }
  HookState state() const { return state_; }
  // True once the wiring filled it in, with work or as not built yet.
  bool installed() const { return state_ != HookState::kEmpty; }
  // True when real work is behind it.
  bool wired() const { return state_ == HookState::kWired; }

 protected:
  // Tells standard error, once per hook, that the call went to the fallback.
  void report_fallback() const;

  HookState state_ = HookState::kEmpty;

 private:
  const char* name_;
  mutable bool reported_ = false;
};

// Every hook that exists now, in the order they were made.
const std::vector<const HookBase*>& all_hooks();

template <typename Signature>
class Hook;

template <typename R, typename... Args>
class Hook<R(Args...)> : public HookBase {
 public:
  using Function = std::function<R(Args...)>;

  // A hook whose fallback answers R's default value (or does nothing).
  explicit Hook(const char* name) : HookBase(name) {}
  // A hook whose fallback is an action, or a fixed answer.
  Hook(const char* name, Function fallback) : HookBase(name), fallback_(std::move(fallback)) {}
  template <typename V>
    requires(!std::is_void_v<R> && std::is_convertible_v<V, R> && !std::is_invocable_v<V, Args...>)
  Hook(const char* name, V answer) : HookBase(name), fallback_([answer](Args...) { return R(answer); }) {}

  // Fills in the work; an empty function empties the hook again.
  Hook& operator=(Function f) {
    work_ = std::move(f);
    state_ = work_ ? HookState::kWired : HookState::kEmpty;
    return *this;
  }

  // Marks the hook as belonging to a part of the program that is not built yet.
  void not_built() {
    work_ = nullptr;
    state_ = HookState::kNotBuilt;
  }

  R operator()(Args... args) const {
    if (work_) return work_(std::forward<Args>(args)...);
    report_fallback();
    if (fallback_) return fallback_(std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  Function work_;
  Function fallback_;
};

}  // namespace base
