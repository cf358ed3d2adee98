// Replays arbitrary batch files: the first 8 bytes choose which input each
// replay step asks for (point, typed value, name, next run), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/state.h"
#include "ui/batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kScript = 8;
  constexpr int kMaxSteps = 512;
  if (size < kScript) return 0;
  core::reset_state();
  ui::batch_load_playback(std::string(reinterpret_cast<const char*>(data) + kScript, size - kScript), 0);
  for (int step = 0; step < kMaxSteps; ++step) {
    int point[2] = {0, 0}, code = 0;
    std::string text;
    int result = 0;
    switch (data[step % kScript] % 4) {
      case 0: result = ui::batch_read_point(point, code); break;
      case 1: result = ui::batch_read_text(true, text); break;
      case 2: result = ui::batch_read_text(false, text); break;
      default: {
        bool has_next = ui::batch_has_next_run();
        if (has_next != (ui::batch_next_run() == 1)) __builtin_trap();
        break;
      }
    }
    ui::batch_replayed_choice_byte();
    if (result == ui::kBatchReadFailed) break;
  }
  return 0;
}
