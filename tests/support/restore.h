// Puts a piece of global state (a hook table, a settings struct) back as it was
// when the guard was made, so a test that changes it leaves the next test of the
// same program unaffected.
#pragma once

#include <utility>

namespace qortest {

template <typename T>
class Restore {
 public:
  explicit Restore(T& live) : live_(live), kept_(live) {}
  ~Restore() { live_ = kept_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& live_;
  T kept_;
};

}  // namespace qortest
