/*
 * Offers sound, processes, clocks, the screen and stored settings through plain C++ types, so
 * callers need no Qt headers. The sound being played is the only state held here; settings are
 * opened anew by each function that uses them. Cursor calls are passed on to the view host.
 */
#include "platform/system.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSoundEffect>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/view_host.h"

namespace platform {

namespace {

// Owns the current sound. Playback goes on after play_wav returns, so the effect must live here
// until it is stopped or replaced.
std::unique_ptr<QSoundEffect>& sound() {
  static std::unique_ptr<QSoundEffect> s;
  return s;
}

QSettings settings() { return QSettings("Brightvale", "QOR"); }

}  // namespace

bool play_wav(const std::string& path, bool loop) {
  // Comes before the checks, so the old sound ends even when the new file does not exist.
  stop_sound();
  if (!QCoreApplication::instance() || !QFileInfo::exists(QString::fromStdString(path))) return false;
  auto effect = std::make_unique<QSoundEffect>();
  effect->setSource(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
  effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
  effect->play();
  sound() = std::move(effect);
  return true;
}

void stop_sound() {
  if (sound()) sound()->stop();
  sound().reset();
}

bool start_program(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_dir) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list, QString::fromStdString(working_dir));
}

bool open_with_desktop(const std::string& path_or_url, const std::string& working_dir) {
  return start_program(kDesktopOpener, {path_or_url}, working_dir);
}

uint32_t milliseconds() {
  using namespace std::chrono;
  // The cast drops the high bits, so the value wraps about every 49.7 days. Unsigned subtraction
  // still gives the elapsed time: 5 - 4294967290 is 11.
  return uint32_t(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime local_time() {
  // Date and time come from one reading, so they agree even around midnight.
  QDateTime now = QDateTime::currentDateTime();
  QDate d = now.date();
  QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

Rect desktop_rect() {
  QScreen* s = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  if (!s) return {0, 0, 1280, 1024};
  QRect g = s->geometry();
  // The offscreen platform reports an 800 x 600 screen; treat it as a common desktop.
  if (QGuiApplication::platformName() == "offscreen") return {0, 0, 1280, 1024};
  // QRect's right and bottom are the last pixels inside; Rect's are one past them.
  return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void set_cursor(Cursor c) { view_host_set_cursor(c); }

Point cursor_pos() { return view_host_cursor_pos(); }

// The fallback is returned only when the key is absent; a stored empty string comes back empty.
std::string profile_string(const std::string& section, const std::string& key, const std::string& fallback) {
  return settings()
      .value(QString::fromStdString(section + "/" + key), QString::fromStdString(fallback))
      .toString()
      .toStdString();
}

void write_profile_string(const std::string& section, const std::string& key, const std::string& value) {
  settings().setValue(QString::fromStdString(section + "/" + key), QString::fromStdString(value));
}

std::vector<std::string> recent_files() {
  std::vector<std::string> out;
  QSettings s = settings();
  // Empty slots are skipped, so the result has no gaps.
  for (int i = 1; i <= 4; ++i) {
    QString v = s.value(QString("Recent File List/File%1").arg(i)).toString();
    if (!v.isEmpty()) out.push_back(v.toStdString());
  }
  return out;
}

void add_recent_file(const std::string& path) {
  std::vector<std::string> list = recent_files();
  // Removing the path first keeps it from appearing twice: adding c to a, b, c gives c, a, b.
  std::erase(list, path);
  list.insert(list.begin(), path);
  if (list.size() > 4) list.resize(4);
  QSettings s = settings();
  for (int i = 1; i <= 4; ++i) {
    QString key = QString("Recent File List/File%1").arg(i);
    // Slots beyond the end of the list are removed, so no old name stays behind in them.
    if (size_t(i) <= list.size()) s.setValue(key, QString::fromStdString(list[size_t(i - 1)]));
    else s.remove(key);
  }
}

}  // namespace platform
