// Message capture shared by the import tests.
#pragma once

#include <string>
#include <vector>

#include "base/notify.h"

namespace import {

// Collects the message codes shown while it lives, answering each with `answer`.
struct MessageLog {
  std::vector<int> codes;
  explicit MessageLog(int answer = base::kAnswerOk) {
    base::set_message_handler([this, answer](int code, const std::string&) {
      codes.push_back(code);
      return answer;
    });
  }
  ~MessageLog() { base::set_message_handler({}); }
};

}  // namespace import
