#include "platform/app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include "platform/png_file.h"
#include "platform/qt_frame.h"
#include "platform/surface.h"

namespace platform {

namespace {

// The application lives until the process ends: destroying it from a static
// destructor would run after Qt's own statics are gone.
QApplication*& app() {
  static QApplication* a = nullptr;
  return a;
}

std::string& snapshot_path() {
  static std::string p;
  return p;
}

std::vector<std::function<void()>>& exit_hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

}  // namespace

void create_headless_application(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    QCoreApplication::setOrganizationName("Brightvale");
    QCoreApplication::setApplicationName("QOR");
    app() = new QApplication(argc, argv);
  }
}

bool create_application(int& argc, char** argv, bool show_frame) {
  create_headless_application(argc, argv);
  // The frame registers itself as main_frame(); like the application it lives
  // until the process ends.
  if (!main_frame()) new CMainFrame();
  if (show_frame) {
    main_frame()->show();
    QCoreApplication::processEvents();
  }
  return true;
}

bool write_snapshot(const std::string& path, std::string* error) {
  // The whole frame (menu bar, toolbar, view, status bar) as it looks now.
  if (main_frame()) return write_png(main_frame()->grab().toImage(), path, error);
  return view_surface().save_png(path, error);
}

bool is_headless() {
  const QString name = QGuiApplication::platformName();
  return name == "offscreen" || name == "minimal";
}

bool has_frame() { return main_frame() != nullptr; }

void set_snapshot_path(const std::string& path) { snapshot_path() = path; }

void add_exit_hook(std::function<void()> hook) { exit_hooks().push_back(std::move(hook)); }

void exit_process(int code) {
  if (std::string why; !snapshot_path().empty() && !write_snapshot(snapshot_path(), &why)) {
    // The reason begins with the file's name.
    std::fprintf(stderr, "qor: could not write the snapshot %s\n", (why.empty() ? snapshot_path() : why).c_str());
    if (code == 0) code = kExitSnapshotFailed;
  }
  auto& hooks = exit_hooks();
  while (!hooks.empty()) {
    auto hook = std::move(hooks.back());
    hooks.pop_back();
    hook();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // Like the original, the process ends here and now, from however deep a loop;
  // Qt's objects are not torn down one by one.
  _exit(code);
}

}  // namespace platform
