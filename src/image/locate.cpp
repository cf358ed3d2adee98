/*
 * Finds a data file whose stored path may not open here. locate_data_file tries the name as given,
 * its local form, the model's folder and the reference folder, and only then asks the user. The
 * first candidate that opens ends the search and is left in name; a failed search leaves name
 * unchanged.
 */
#include "image/locate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/notify.h"
#include "base/paths.h"

namespace image {

bool can_open_for_reading(const std::string& path) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A directory can be opened read-only on POSIX systems, so a successful open alone does not
  // prove this is a file.
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

namespace {

bool has_separator(const std::string& s) { return s.find_first_of("/\\") != std::string::npos; }

// The folder of the reference path as an absolute folder with a trailing '/': the
// relative file part is resolved here instead of changing the working folder.
std::string reference_folder(const std::string& reference_path) {
  std::string folder = base::folder_of(base::to_local_path(reference_path));
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
  if (ec) return folder;
  std::string out = abs.lexically_normal().string();
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

}  // namespace

int locate_data_file(std::string& name, bool ask_user, int file_kind, const LocateContext& ctx) {
  if (can_open_for_reading(name)) return 0;
  const std::string local = base::to_local_path(name);
  if (local != name && can_open_for_reading(local)) {
    name = local;
    return 0;
  }
  const std::string file_part = base::file_name_of(name);
  if (!ctx.model_path.empty() && !file_part.empty()) {
    std::string beside_model = base::folder_of(base::to_local_path(ctx.model_path)) + file_part;
    if (can_open_for_reading(beside_model)) {
      name = beside_model;
      return 0;
    }
  }
  // A bare file name ends the search here, without trying the reference folder or asking the user.
  if (!has_separator(name)) return kLocateNotFound;
  if (!file_part.empty()) {
    std::string folder = reference_folder(ctx.reference_path);
    if (can_open_for_reading(folder + file_part)) {
      name = folder + file_part;
      // The folder length is also the offset of the file part within name: a folder "/data/maps/"
      // gives 11.
      return int(folder.size());
    }
  }
  if (!ask_user) return kLocateNotFound;
  if (ctx.show_missing) ctx.show_missing(name);
  base::message(kMessageFileOpenFailed);
  if (!ctx.ask) return kLocateNotFound;
  std::optional<std::string> chosen = ctx.ask(name, file_kind);
  if (!chosen || chosen->empty()) return kLocateNotFound;
  // The user's choice is taken as it is, without a test that it opens.
  name = *chosen;
  return kLocateChosen;
}

}  // namespace image
