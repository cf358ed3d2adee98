// Test support: makes every file write past a size fail (EFBIG) for a while, as a
// full disk would, so tests can see what a writer leaves when it fails midway.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace qortest {

// While alive, writes that would make any file longer than `bytes` fail with EFBIG
// (the signal such writes raise is ignored, so the write call reports the failure).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit_;
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace qortest
