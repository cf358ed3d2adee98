#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/app.h"
#include "platform/view_host.h"

namespace platform {

namespace {

MessageBoxHook& box_hook() { static MessageBoxHook h; return h; }
FileDialogHook& file_hook() { static FileDialogHook h; return h; }
ColorHook& color_hook() { static ColorHook h; return h; }

// Without a screen nobody can answer a modal window: take the default answer
// and leave a trace on standard error instead of waiting forever.
bool headless() { return !qobject_cast<QApplication*>(QCoreApplication::instance()) || is_headless(); }

}  // namespace

int message_box(const MessageBoxRequest& r) {
  if (box_hook()) {
    if (auto answer = box_hook()(r)) return *answer;
  }
  if (headless()) {
    std::fprintf(stderr, "[%s] %s\n", r.title.c_str(), r.text.c_str());
    return r.buttons == Buttons::kYesNo ? kIdYes : kIdOk;
  }
  QMessageBox box(view_host_frame_widget());
  box.setWindowTitle(QString::fromStdString(r.title));
  box.setText(QString::fromStdString(r.text));
  switch (r.icon) {
    case Icon::kInformation: box.setIcon(QMessageBox::Information); break;
    case Icon::kQuestion: box.setIcon(QMessageBox::Question); break;
    case Icon::kWarning: box.setIcon(QMessageBox::Warning); break;
    case Icon::kError: box.setIcon(QMessageBox::Critical); break;
    case Icon::kNone: break;
  }
  switch (r.buttons) {
    case Buttons::kOk: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::kOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  }
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  run_frame_dialog(box);
  // Closing the box without a button counts as its escape button (Cancel or No).
  QAbstractButton* clicked = box.clickedButton() ? box.clickedButton() : box.escapeButton();
  switch (clicked ? box.standardButton(clicked) : QMessageBox::Ok) {
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return kIdOk;
  }
}

std::string qt_filter_from_windows(const std::string& filter) {
  std::vector<std::string> parts;
  std::stringstream ss(filter);
  std::string part;
  while (std::getline(ss, part, '|')) parts.push_back(part);
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    std::string patterns = parts[i + 1];
    for (char& c : patterns) if (c == ';') c = ' ';
    // "*.*" means every file; on Linux many files have no dot at all.
    size_t star = patterns.find("*.*");
    if (star != std::string::npos) patterns.replace(star, 3, "*");
    // "Model Files (*.tri)" loses its pattern list, which Qt adds back; a
    // description that is nothing but a list ("(*.jpg, *.bmp)") stays as it is.
    std::string label = parts[i];
    size_t paren = label.find('(');
    if (paren != std::string::npos && paren > 0) label = label.substr(0, paren);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    if (!out.empty()) out += ";;";
    out += label + " (" + patterns + ")";
  }
  return out;
}

std::optional<std::string> file_dialog(const FileDialogRequest& r) {
  if (file_hook()) return file_hook()(r);
  if (headless()) {
    std::fprintf(stderr, "[%s] file dialog cancelled: no display\n", r.title.c_str());
    return std::nullopt;
  }
  // Given a folder that does not exist, Qt would put its last name into the
  // file-name field; like the Windows dialogs, start in the current folder then.
  const QString folder = QString::fromStdString(r.initial_folder);
  QFileDialog dlg(view_host_frame_widget(), QString::fromStdString(r.title), QString(),
                  QString::fromStdString(qt_filter_from_windows(r.filter)));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  // The filter reads as its description alone, as given ("(*.jpg, *.bmp)").
  dlg.setOption(QFileDialog::HideNameFilterDetails);
  dlg.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath());
  dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!r.file_name.empty()) dlg.selectFile(QString::fromStdString(r.file_name));
  if (run_frame_dialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return dlg.selectedFiles().front().toStdString();
}

std::optional<Rgb> choose_color(Rgb initial) {
  if (color_hook()) return color_hook()(initial);
  if (headless()) return std::nullopt;
  QColorDialog dlg(QColor(initial.r, initial.g, initial.b), view_host_frame_widget());
  dlg.setOption(QColorDialog::DontUseNativeDialog);
  if (run_frame_dialog(dlg) != QDialog::Accepted) return std::nullopt;
  const QColor c = dlg.selectedColor();
  if (!c.isValid()) return std::nullopt;
  return Rgb{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
}

void set_message_box_hook(MessageBoxHook h) { box_hook() = std::move(h); }
void set_file_dialog_hook(FileDialogHook h) { file_hook() = std::move(h); }
void set_color_hook(ColorHook h) { color_hook() = std::move(h); }

}  // namespace platform
