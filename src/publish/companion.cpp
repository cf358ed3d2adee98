/*
 * Derives, writes and resolves the companion file beside a publish file. resolve_companion checks
 * the first line in stages: the raw text, its local form, the path joined to the publish folder,
 * and last the file on disk. A failed check sets the problem and leaves no document, so a caller
 * tests present, then problem, before using document; launcher_argument then encodes that path.
 */
#include "publish/companion.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/le_io.h"
#include "base/paths.h"
#include "base/safe_write.h"

namespace publish {
namespace {

// Bytes of a companion file that are read (its first line is all that counts).
constexpr uint64_t kMaxCompanionBytes = 4096;
// Characters a document name may not hold: ones a shell or the launcher's
// argument form would give a meaning of their own.
constexpr const char* kRefused = ";|&$`<>*?\"'";

base::Status refuse(const std::string& file, const std::string& why) { return base::Status::failure(file, why); }

}  // namespace

std::string companion_file_for(const std::string& pub) {
  // The dot is searched in the file name alone, so one in a folder name does not count: "a.b/show"
  // becomes "a.b/show.bk".
  const std::string name = base::file_name_of(pub);
  const size_t dot = name.rfind('.');
  return base::folder_of(pub) + (dot == std::string::npos ? name : name.substr(0, dot)) + ".bk";
}

base::Status write_companion(const std::string& pub, const std::string& document) {
  const std::string path = companion_file_for(pub);
  const std::string line = document + "\n";
  const base::WriteResult r =
      base::safe_write(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  if (!r) return base::Status::failure(path, r.error);
  return {};
}

Companion resolve_companion(const std::string& pub) {
  namespace fs = std::filesystem;
  Companion c;
  const std::string bk = companion_file_for(pub);
  std::error_code ec;
  if (!fs::exists(bk, ec)) return c;
  // Set before the checks, so a refused companion can be told from an absent one.
  c.present = true;
  std::vector<uint8_t> bytes;
  if (!base::read_file(bk, bytes, kMaxCompanionBytes)) {
    c.problem = base::unreadable_file(bk, kMaxCompanionBytes);
    return c;
  }
  std::string line(bytes.begin(), bytes.end());
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) {
    c.problem = refuse(bk, "names no document");
    return c;
  }
  if (line.size() > base::kMaxPath) {
    c.problem = refuse(bk, "the document name is longer than 255 characters");
    return c;
  }
  // The unsigned type keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and
  // so as control characters.
  for (unsigned char ch : line)
    if (ch < 0x20 || ch == 0x7f || std::string_view(kRefused).find(char(ch)) != std::string_view::npos) {
      c.problem = refuse(bk, "the document name \"" + line + "\" holds a character that is not allowed");
      return c;
    }
  const std::string local = base::to_local_path(line);
  if (local[0] == '/' || (local.size() >= 2 && local[1] == ':')) {
    c.problem = refuse(bk, "the document name \"" + line + "\" is not relative to the publish folder");
    return c;
  }
  // Compares whole path parts, so "a..b" passes and "a/../b" is refused.
  for (const fs::path& part : fs::path(local))
    if (part == "..") {
      c.problem = refuse(bk, "the document name \"" + line + "\" leaves the publish folder");
      return c;
    }
  const std::string folder = base::folder_of(pub);
  const std::string full = (folder.empty() ? std::string("./") : folder) + local;
  if (full.size() > base::kMaxPath) {
    c.problem = refuse(bk, "the document's path is longer than 255 characters");
    return c;
  }
  if (!fs::is_regular_file(full, ec)) {
    c.problem = refuse(full, "the document named by " + base::file_name_of(bk) + " is missing");
    return c;
  }
  // absolute() gives an empty path on error, hence the fallback to full. A relative publish folder
  // grows here, so the length is tested again below.
  c.document = fs::absolute(full, ec).lexically_normal().string();
  if (c.document.empty()) c.document = full;
  // The launcher takes at most 255 characters and reads '?' as a space.
  if (c.document.size() > base::kMaxPath || c.document.find('?') != std::string::npos) {
    c.problem = refuse(c.document, "the document's full path is longer than 255 characters or holds a '?'");
    c.document.clear();
  }
  return c;
}

// The swap can be undone only when the path holds no '?' of its own, which resolve_companion
// ensures.
std::string launcher_argument(const std::string& path) {
  std::string arg = path;
  for (char& ch : arg)
    if (ch == ' ') ch = '?';
  return arg;
}

}  // namespace publish
