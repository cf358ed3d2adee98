// The published web page in a real browser: the shipped template filled for a
// publish file whose video (made here with the video writer, one solid colour)
// has a space in its name; headless Chromium loads the page from disk and its
// screenshot shows the video's first frame at the page's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "image/picture.h"
#include "publish/web_page.h"
#include "support/headless.h"
#include "support/run_program.h"
#include "video/video_writer.h"

namespace {

namespace fs = std::filesystem;

// The browser's program on the search path, "" when there is none.
std::string find_chromium() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    for (const char* name : {"chromium", "chromium-browser"})
      if (::access((fs::path(d) / name).c_str(), X_OK) == 0) return (fs::path(d) / name).string();
  return {};
}

// Runs a program with an argument vector (no shell), ended after 120 s; its exit code or -1.
int run(const std::string& exe, std::vector<std::string> args, const std::string& log) {
  qortest::ProgramCall call;
  call.program = exe;
  call.args = std::move(args);
  call.log_path = log;
  call.stdout_to = qortest::ProgramCall::Stdout::kIntoLog;
  call.timeout_s = 120;
  return qortest::run_program(call).exit_code;
}

// A file address for a local path, every name part URL-encoded.
std::string file_url(const fs::path& p) {
  std::string url = "file://";
  for (const fs::path& part : p.relative_path()) url += "/" + publish::url_encode(part.string());
  return url;
}

bool red(platform::Rgb c) { return c.r > 180 && c.g < 80 && c.b < 80; }
bool white(platform::Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; }

TEST(WebPageBrowser, TheVideoShowsAtThePageSize) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/deps.sh lists it)";
  const fs::path dir = qortest::temp_folder("browser");
  const std::string pub = (dir / "my show&co.pub").string();
  const std::string video = publish::video_file_for(pub);
  ASSERT_EQ(fs::path(video).filename(), "my show&co.mp4");

  // A small red video: 64 x 48, a few frames.
  {
    video::VideoWriter w(video);
    image::Picture p = image::make_picture(64, 48, image::kSystemResolution);
    for (size_t i = 0; i + 2 < p.pixels.size(); i += 3) {
      p.pixels[i] = 0;        // blue
      p.pixels[i + 1] = 0;    // green
      p.pixels[i + 2] = 255;  // red
    }
    for (int k = 0; k < 12; ++k) ASSERT_TRUE(w.add(p).ok());
    ASSERT_TRUE(w.finish().ok());
  }
  // The page from the template of the program folder: 320 x 240 in a 640 x 480 window.
  const std::string tmpl = std::string(QOR_BIN_DIR) + "/" + publish::kTemplateName;
  ASSERT_TRUE(fs::exists(tmpl)) << tmpl;
  ASSERT_TRUE(publish::write_page(tmpl, pub, 320, 240).ok());
  const fs::path page = dir / "my show&co.htm";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(base::read_file(page, bytes));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("src=\"my%20show%26co.mp4\""), std::string::npos) << text;
  EXPECT_NE(text.find("WIDTH=320 "), std::string::npos) << text;
  EXPECT_NE(text.find("HEIGHT=240 "), std::string::npos) << text;

  const std::string shot = (dir / "shot.png").string();
  // The browser decodes the video on threads of its own in real time, while its
  // clock for the page is virtual: on a loaded machine the screenshot can come
  // before the first frame. Up to three tries, each from a fresh profile.
  double red_share = 0, white_share = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    fs::remove(shot);
    fs::remove_all(dir / "profile");
    const int rc = run(chromium,
                       {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--mute-audio",
                        "--autoplay-policy=no-user-gesture-required", "--virtual-time-budget=4000",
                        "--user-data-dir=" + (dir / "profile").string(), "--window-size=640,480",
                        "--screenshot=" + shot, file_url(page)},
                       (dir / "chromium.log").string());
    ASSERT_EQ(rc, 0) << "see " << (dir / "chromium.log");
    ASSERT_TRUE(fs::exists(shot));
    // The frame fills the video's 320 x 240 (a quarter of the window, less the
    // controls laid over its foot); the rest of the page stays white.
    red_share = qortest::png_share(shot, &red);
    white_share = qortest::png_share(shot, &white);
    if (red_share > 0.18) break;
  }
  EXPECT_GT(red_share, 0.18) << shot;
  EXPECT_LT(red_share, 0.26) << shot;
  EXPECT_GT(white_share, 0.72) << shot;
  fs::remove_all(dir);
}

}  // namespace
