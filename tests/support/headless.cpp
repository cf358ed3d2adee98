/*
 * Starts the Qt application without needing a display, feeds it made-up input and measures the
 * pictures it produces. Mouse and key input is posted as platform messages, so it takes the
 * application's own message route. Surfaces and PNG files are both turned into QImages and go
 * through one pixel comparison, which reports a missing or differently sized picture in its result
 * instead of failing the test itself.
 */
#include "support/headless.h"

#include <QImage>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>

#include "platform/app.h"

namespace qortest {

// Qt keeps referring to argc and argv for as long as the application lives, hence the statics. The
// platform must be set before the application is created, and the final 0 lets a value already in
// the environment win.
void ensure_application(bool with_frame) {
  static int argc = 1;
  static char name[] = "qor-tests";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (with_frame) platform::create_application(argc, argv);
  else platform::create_headless_application(argc, argv);
}

void post_mouse(platform::MsgType type, int x, int y) {
  platform::Message m;
  m.type = type;
  m.x = x;
  m.y = y;
  platform::post_message(m);
}

void post_key(int vk, const std::string& text) {
  platform::Message m;
  m.type = platform::MsgType::kKeyDown;
  m.key = vk;
  m.text = text;
  platform::post_message(m);
  // The same message is reused for the release, without the text, so the text arrives once.
  m.type = platform::MsgType::kKeyUp;
  m.text.clear();
  platform::post_message(m);
}

namespace {

// A pixel counts once, by its worst channel: differences of 1, 3 and 0 with tolerance 2 make it
// differ. max_channel_diff also records differences within the tolerance.
ImageDiff compare(const QImage& a0, const QImage& b0, int tolerance) {
  ImageDiff d;
  QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
  d.same_size = !a.isNull() && a.size() == b.size();
  // The other fields are still zero here, which looks like a perfect match, so callers must check
  // same_size first.
  if (!d.same_size) return d;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    auto* ra = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
    auto* rb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      int worst = 0;
      // In RGB32 these shifts pick blue, green and red; the top byte carries no colour and is
      // skipped.
      for (int shift : {0, 8, 16}) {
        int ca = int((ra[x] >> shift) & 0xff), cb = int((rb[x] >> shift) & 0xff);
        worst = std::max(worst, std::abs(ca - cb));
      }
      d.max_channel_diff = std::max(d.max_channel_diff, worst);
      if (worst > tolerance) ++differing;
    }
  }
  d.share_differing = double(differing) / (double(a.width()) * a.height());
  return d;
}

}  // namespace

ImageDiff compare_with_png(const platform::Surface& s, const std::string& png_path, int tolerance) {
  // The cast is only there because native_image() isn't const; the picture is just read.
  auto* img = static_cast<QImage*>(const_cast<platform::Surface&>(s).native_image());
  return compare(*img, QImage(QString::fromStdString(png_path)), tolerance);
}

ImageDiff compare_pngs(const std::string& a, const std::string& b, int tolerance) {
  return compare(QImage(QString::fromStdString(a)), QImage(QString::fromStdString(b)), tolerance);
}

// The filter gets red, green and blue in that order: 0xffff8000 arrives as 255, 128, 0. A result
// of 0 can mean no hits or an unreadable file.
double png_share(const std::string& png_path, bool (*pick)(platform::Rgb)) {
  QImage img = QImage(QString::fromStdString(png_path)).convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) return 0;
  long hits = 0;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      hits += pick({uint8_t(row[x] >> 16), uint8_t(row[x] >> 8), uint8_t(row[x])});
  }
  return double(hits) / (double(img.width()) * img.height());
}

// The process id keeps test programs running side by side apart. Within one process, asking for
// the same name again wipes the earlier folder.
std::string temp_folder(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("qor-test-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace qortest
