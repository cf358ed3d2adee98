#include "ui/file_dialog.h"

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <iterator>
#include <system_error>

#include "base/notify.h"
#include "base/paths.h"
#include "core/state.h"
#include "ui/batch.h"
#include "ui/message_catalogue.h"

namespace ui {

namespace {

struct FileKind {
  const char* description;
  const char* pattern;
  const char* open_title;
  const char* save_title;  // empty: the dialog's own default title
};

constexpr FileKind kFileKinds[] = {
    {"*.tri", "*.tri", "Open Model", "Save Model"},
    {"*.wrl", "*.wrl", "Import Model", "Import Model"},
    {"(*.jpg, *.bmp)", "*.bmp;*.jpg", "Open Texture/Background", "Save Texture/Background"},
    {"*.gea", "*.gea", "Open Model Database", "Save Model Database"},
    {"*.mv", "*.mv", "Open Movie", "Save Movie"},
    {"*.pub", "*.pub", "Open Publish File", "Save Publish File"},
    {"*.bmp", "*.bmp", "Open QOR Frames", "Save QOR Frames"},
    {"*.txt", "*.txt", "Open Batch Data", "Save User Inputs"},
    {"*.wav", "*.wav", "Open Sound File", "Save Sound File"},
    {"(*.htm, *.html)", "*.htm;*.html", "Open HTHL File", ""},
};

// Batch input is recorded and replayed only once the run has begun, so the
// dialog that names the batch file at start-up stays out of the file.
bool batch_run_started() { return own_batch_state().position > 1; }

// Later dialogs open beside the chosen file, and relative names elsewhere in the
// program are taken from the chosen file's folder.
void enter_folder_of(const std::string& path) {
  std::string folder = base::folder_of(path);
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::current_path(folder, ec);
}

}  // namespace

std::string initial_dialog_folder() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  size_t cut = cwd.find_last_of('/');
  return (cut == std::string::npos ? std::string() : cwd.substr(0, cut + 1)) + "model";
}

platform::FileDialogRequest file_dialog_request(int kind) {
  platform::FileDialogRequest r;
  r.save = kind < 0;
  r.initial_folder = initial_dialog_folder();
  int k = kind < 0 ? -kind : kind;
  if (k < 1 || k > int(std::size(kFileKinds))) {
    show_message(kMessageUnknownFileKind);
    return r;
  }
  const FileKind& f = kFileKinds[k - 1];
  r.title = r.save ? f.save_title : f.open_title;
  r.filter = std::string(f.description) + "|" + f.pattern + "||";
  return r;
}

std::optional<platform::Rgb> colour_dialog(platform::Rgb initial) {
  if (batch_playing() && batch_run_started()) {
    std::string replayed;
    if (batch_read_text(true, replayed) == kBatchReadFailed) return std::nullopt;
    long c[3];
    const char* p = replayed.c_str();
    for (long& v : c) {
      char* end = nullptr;
      v = std::strtol(p, &end, 10);
      if (end == p) return std::nullopt;
      v = std::clamp(v, 0L, 255L);
      p = end;
    }
    return platform::Rgb{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
  }
  const std::optional<platform::Rgb> chosen = platform::choose_color(initial);
  if (chosen && batch_recording() && batch_run_started())
    batch_append_text(true, std::to_string(chosen->r) + " " + std::to_string(chosen->g) + " " +
                                std::to_string(chosen->b));
  return chosen;
}

int file_dialog(std::string& path, int kind) {
  path.clear();
  if (batch_playing() && batch_run_started()) {
    std::string replayed;
    if (batch_read_text(false, replayed) != kBatchReadFailed) {
      path = replayed;
      enter_folder_of(path);
      return 0;
    }
  }
  std::optional<std::string> chosen = platform::file_dialog(file_dialog_request(kind));
  if (!chosen || chosen->empty()) return 0;
  // A longer path would not fit the program's files and name buffers; a cut
  // one would name some other file, so it counts as nothing chosen.
  if (chosen->size() > base::kMaxPath) {
    show_message(kMessagePathTooLong);
    return 0;
  }
  path = *chosen;
  enter_folder_of(path);
  if (batch_recording() && batch_run_started()) batch_append_text(false, path);
  return 0;
}

int texture_file_test(std::string& name, const TextureProbe& probe) {
  auto status = [&](const std::string& text) {
    if (probe.show_status) probe.show_status(text);
    else base::progress(text);
  };
  // bmp and jpg pass, and so do the mixed spellings the check has always let through.
  std::string ext = base::lower_extension_of(name);
  if (ext.size() < 3 || (ext[0] != 'b' && ext[0] != 'j') || (ext[1] != 'm' && ext[1] != 'p') ||
      (ext[2] != 'p' && ext[2] != 'g')) {
    status(name);
    show_message(kMessageTextureType);
    return kTextureRefused;
  }
  int depth = probe.colour_depth ? probe.colour_depth(name) : 0;
  if (depth == 0 && ext[0] == 'b') {
    std::string jpeg = base::change_extension(name, "jpg");
    depth = probe.colour_depth ? probe.colour_depth(jpeg) : 0;
    name = jpeg;
  }
  if (depth == 24) return kTextureUsable;
  status(name);
  return show_message(kMessageTextureInvalid) == platform::kIdYes ? kTextureUsable : kTextureRefused;
}

}  // namespace ui
