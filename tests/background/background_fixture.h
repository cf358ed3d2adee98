// A fresh state with a model window over a small drawing area, scripted
// dialogs, and pictures written into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "core/state.h"
#include "image/image_file.h"
#include "platform/dialogs.h"
#include "platform/gl/model_window.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/render_fixtures.h"
#include "support/headless.h"
#include "ui/message_catalogue.h"

namespace background_test {

// Each test gets real files in its own folder and answers in place of a user. The two platform
// hooks return what the members below hold, so a test sets those before the call it checks and
// reads messages_ after it.
class BackgroundTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 244;  // drawing area W x H; the model window is 240 x 220
  static constexpr int kHeight = 224;
  // Columns to the right of the drawing area. A test that resizes the view surface has to add them
  // to the drawing width, as in 284 + 130 = 414.
  static constexpr int kStrip = 130;

  void SetUp() override {
    // A fatal failure in the helper ends SetUp here and the test body is skipped, but TearDown
    // still runs.
    ASSERT_NO_FATAL_FAILURE(render_test::set_up_model_window(kWidth, kHeight, kStrip));
    core::writable_state().shell.drawing_width = kWidth;
    core::writable_state().shell.drawing_height = kHeight;
    platform::clear_messages();
    ui::install_message_catalogue();
    folder_ = qortest::temp_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) -> std::optional<int> {
      messages_.push_back(r.text);
      return answer_;
    });
    // Each queued name answers one file dialog. With the queue empty the dialog counts as
    // cancelled, so a forgotten answer does not block the run.
    platform::set_file_dialog_hook([this](const platform::FileDialogRequest&) -> std::optional<std::string> {
      if (dialog_answers_.empty()) return std::nullopt;
      std::string a = dialog_answers_.front();
      dialog_answers_.pop_front();
      return a;
    });
  }

  void TearDown() override {
    // Both hooks captured this fixture, so they go before it is destroyed.
    platform::set_message_box_hook({});
    platform::set_file_dialog_hook({});
    core::writable_state().view.model = nullptr;
    platform::destroy_model_window();
    // The working directory belongs to the whole process, so the next test starts from the source
    // root whatever this one left.
    std::filesystem::current_path(QOR_SOURCE_DIR);
  }

  // Whether message `code` was shown.
  bool shown(int code) const {
    // A message matches when it contains the catalogue text, so added details such as a file name
    // do not matter. Tests that check a second call clear messages_ first, or an earlier box would
    // still match.
    const std::string text = ui::message_text(code);
    for (const std::string& m : messages_)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // A 24-bit BMP of w x h pixels of one colour.
  std::string write_solid_bmp(const std::string& name, int w, int h, platform::Rgb c) const {
    image::Picture pic = image::make_picture(w, h, image::kSystemResolution);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image::put_pixel(pic, x, y, {c.r, c.g, c.b}, image::PixelOrder::kReversed);
    const std::string p = path(name);
    EXPECT_EQ(image::write_bmp_file(p, pic), 0);
    return p;
  }

  // An 8-bit palette BMP of w x h pixels (all of palette entry 0).
  std::string write_palette_bmp(const std::string& name, int w, int h) const {
    // BMP rows are padded to a multiple of four bytes: a width of 13 gives (13 + 3) & ~3 = 16.
    const int stride = (w + 3) & ~3;
    // File header, info header and 256 palette entries of four bytes: the pixels start at byte
    // 1078.
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> b;
    // Appends the low n bytes of v, lowest first, as BMP stores numbers: 1078 in four bytes
    // becomes 36 04 00 00 in hex.
    auto put = [&b](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    b.push_back('B');
    b.push_back('M');
    put(offset + uint32_t(stride * h), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(uint32_t(w), 4);
    put(uint32_t(h), 4);
    put(1, 2);
    // Eight bits a pixel is what makes this a palette picture.
    put(8, 2);
    put(0, 4);
    put(uint32_t(stride * h), 4);
    put(2952, 4);
    put(2952, 4);
    put(256, 4);
    put(0, 4);
    // Multiplying by 0x010101 repeats i in the three colour bytes and leaves the fourth zero,
    // which gives a ramp of greys.
    for (int i = 0; i < 256; ++i) put(uint32_t(i * 0x010101), 4);
    b.insert(b.end(), size_t(stride * h), 0);
    const std::string p = path(name);
    EXPECT_TRUE(base::safe_write(p, b));
    return p;
  }

  // A copy of one of our sample pictures in the test's folder.
  std::string sample_copy(const std::string& sample, const std::string& name) const {
    const std::string p = path(name);
    std::filesystem::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/backgrounds/" + sample, p,
                               std::filesystem::copy_options::overwrite_existing);
    return p;
  }

  std::string folder_;
  std::vector<std::string> messages_;
  // The button every message box reports. Set it to kIdCancel before the call to play a user who
  // declines.
  int answer_ = platform::kIdOk;
  std::deque<std::string> dialog_answers_;
};

}  // namespace background_test
