/*
 * Keeps the list of living hooks: both constructors add the object's address and the destructor
 * takes it out, so a copied hook is listed separately from its source.
 */
#include "base/hook.h"

#include <algorithm>
#include <cstdio>

namespace base {

namespace {

std::vector<const HookBase*>& registry() {
  // Being a function static, the list exists before the first hook registers, even when hooks are
  // globals in other files.
  static std::vector<const HookBase*> hooks;
  return hooks;
}

}  // namespace

HookBase::HookBase(const char* name) : name_(name) { registry().push_back(this); }

// reported_ is left out, so a copy gives its own first report.
HookBase::HookBase(const HookBase& other) : state_(other.state_), name_(other.name_) { registry().push_back(this); }

// A hook keeps its own name when another's work is copied into it.
HookBase& HookBase::operator=(const HookBase& other) {
  state_ = other.state_;
  return *this;
}

HookBase::~HookBase() {
  auto& hooks = registry();
  hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
}

void HookBase::report_fallback() const {
  if (reported_) return;
  reported_ = true;
  const char* why = state_ == HookState::kNotBuilt ? "is not built yet" : "was never wired";
  std::fprintf(stderr, "qor: %s %s; using its fallback\n", name_, why);
}

const std::vector<const HookBase*>& all_hooks() { return registry(); }

}  // namespace base
