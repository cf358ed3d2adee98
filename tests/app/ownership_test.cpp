// Who writes which part of the global state record: every subsystem writes only
// its own struct, through its own accessor, and offers named functions for the
// changes others need. This reads the source tree and lists every place that
// reaches for another subsystem's accessor or for the whole record.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of a source text with comments and string literals left out, so only code is searched.
std::vector<std::string> code_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  bool block = false, str = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i], n = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\n') {
      lines.emplace_back();
    } else if (block) {
      if (c == '*' && n == '/') block = false, ++i;
    } else if (str) {
      if (c == '\\') ++i;
      else if (c == '"') str = false;
    } else if (c == '/' && n == '/') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '/' && n == '*') {
      block = true;
      ++i;
    } else if (c == '"') {
      str = true;
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

struct Fault {
  std::string where, what;
};

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifier ending just before `end` (spaces skipped), or "".
std::string word_before(const std::string& line, size_t end) {
  while (end > 0 && line[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && word_char(line[start - 1])) --start;
  return line.substr(start, end - start);
}

// The qualifier of a call to `name` starting at `at` ("ui" in "ui::own_state("), or "".
std::string qualifier_of(const std::string& line, size_t at) {
  size_t end = at;
  while (end > 0 && line[end - 1] == ' ') --end;
  if (end < 2 || line.compare(end - 2, 2, "::") != 0) return {};
  return word_before(line, end - 2);
}

// Positions where `name` stands as a whole word followed by "(".
std::vector<size_t> calls_of(const std::string& line, const std::string& name) {
  std::vector<size_t> out;
  for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
    if (at > 0 && word_char(line[at - 1])) continue;
    size_t after = at + name.size();
    while (after < line.size() && line[after] == ' ') ++after;
    if (after < line.size() && line[after] == '(') out.push_back(at);
  }
  return out;
}

// Every place in src/ where a subsystem writes state that is not its own: another
// subsystem's own_state()/own_batch_state(), the record's raw write access, a
// const_cast of state, or a namespace pulled in that would hide a qualifier.
std::vector<Fault> foreign_writes(const fs::path& src) {
  std::vector<Fault> faults;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
    // The subsystem a file belongs to is its folder under src/; core holds the record.
    const std::string owner = fs::relative(p, src).begin()->string();
    if (owner == "core") continue;
    const std::vector<std::string> lines = code_lines(read_text(p));
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string where = fs::relative(p, src).string() + ":" + std::to_string(i + 1);
      const std::string& line = lines[i];
      for (const char* name : {"own_state", "own_batch_state"}) {
        for (size_t at : calls_of(line, name)) {
          const std::string q = qualifier_of(line, at);
          if (!q.empty() && q != owner) faults.push_back({where, "writes " + q + "'s state"});
        }
      }
      const size_t cast = line.find("const_cast");
      if (!calls_of(line, "writable_state").empty() ||
          (cast != std::string::npos && line.find("State", cast) != std::string::npos))
        faults.push_back({where, "writes the whole record"});
      const size_t u = line.find("using namespace ");
      if (u != std::string::npos) {
        size_t b = u + 16, e = b;
        while (e < line.size() && word_char(line[e])) ++e;
        const std::string ns = line.substr(b, e - b);
        if (ns != owner && ns != "std") faults.push_back({where, "pulls in namespace " + ns});
      }
    }
  }
  return faults;
}

TEST(StateOwnership, EverySubsystemWritesOnlyItsOwnPartOfTheRecord) {
  const fs::path src = fs::path(QOR_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  std::string all;
  for (const Fault& f : foreign_writes(src)) all += f.where + ": " + f.what + "\n";
  EXPECT_EQ(all, "");
}

// The check itself finds each way round the rule, and nothing in comments or strings.
TEST(StateOwnership, TheCheckFindsForeignWrites) {
  const fs::path dir = fs::temp_directory_path() / "qor_ownership_check";
  fs::remove_all(dir);
  fs::create_directories(dir / "models");
  std::ofstream(dir / "models" / "bad.cpp") << "void f() {\n"
                                               "  ui::own_state().model_open = 1;\n"
                                               "  core::writable_state().view.pan = {};\n"
                                               "  models::own_state().model_loaded = true;\n"
                                               "  // ui::own_state() in a comment\n"
                                               "  const char* s = \"render::own_state()\";\n"
                                               "}\n"
                                               "using namespace render;\n";
  const std::vector<Fault> faults = foreign_writes(dir);
  fs::remove_all(dir);
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].where, "models/bad.cpp:2");
  EXPECT_EQ(faults[0].what, "writes ui's state");
  EXPECT_EQ(faults[1].where, "models/bad.cpp:3");
  EXPECT_EQ(faults[2].what, "pulls in namespace render");
}

}  // namespace
