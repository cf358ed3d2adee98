#include "shell/options.h"

#include <charconv>

namespace shell {

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 < args.size()) out = args[++i];
      else o.errors.push_back(a + " needs a value");
    };
    if (a == "--snapshot") {
      value(o.snapshot);
    } else if (a == "--play") {
      value(o.play);
    } else if (a == "--record") {
      value(o.record);
    } else if (a == "--batch-delay") {
      std::string v;
      value(v);
      int ms = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
      if (ec != std::errc() || p != v.data() + v.size() || ms < 0) o.errors.push_back("--batch-delay needs milliseconds");
      else o.batch_delay_ms = ms;
    } else if (a == "--tour") {
      o.tour = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      o.errors.push_back("unknown option " + a);
    } else if (o.document.empty()) {
      o.document = a;
    } else {
      o.errors.push_back("only one document can be opened: " + a);
    }
  }
  if (!o.play.empty() && !o.record.empty()) o.errors.push_back("--play and --record exclude each other");
  return o;
}

const char* usage_text() {
  return "usage: qor [FILE] [--play BATCH [--batch-delay MS] | --record BATCH] [--snapshot PNG] [--tour]\n";
}

}  // namespace shell
