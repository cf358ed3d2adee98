// qortool run as a separate process: what it refuses, the one line that says why,
// and JSON that stays valid UTF-8 whatever bytes a name or file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/small_movie.h"
#include "support/testdata.h"
#include "base/le_io.h"
#include "movie/movie_file.h"
#include "publish/publish_file.h"
#include "tool_registry.h"

namespace {

namespace fs = std::filesystem;

// Carries what a test needs from one finished qortool process. The two streams are kept apart
// because the tests parse out as JSON while they count the lines of err.
struct ToolRun {
  // Stays -1 only until run_qortool fills the struct, so a default ToolRun can't be mistaken for a
  // successful run.
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string read_all(const fs::path& p) { return qortest::read_whole_file(p.string()); }

// Runs bin/qortool with args (an argument vector, no shell) in `cwd`; leaves no file behind.
ToolRun run_qortool(const std::vector<std::string>& args, const fs::path& cwd) {
  // The program runs with cwd as its working folder, so the tests can pass bare names such as
  // "photo.bmp" and expect those same bare names back in the messages.
  qortest::ProgramCall call;
  call.program = "qortool";
  call.args = args;
  call.cwd = cwd.string();
  // The log is written into the very folder under test. That is why remove_logs matters: a
  // leftover qortool.err would show up in the folder listing that the refusal test compares before
  // and after each run.
  call.log_path = (cwd / "qortool.err").string();
  // With standard output kept separate, the log holds standard error alone, and it is returned as
  // ToolRun::err. Mixing the two would break both the JSON parsing and the one-line checks.
  call.stdout_to = qortest::ProgramCall::Stdout::kSeparate;
  call.remove_logs = true;
  const qortest::ProgramRun r = qortest::run_program(call);
  return ToolRun{r.exit_code, r.out, r.log};
}

// Gives a test an empty folder of its own. The process id keeps test programs running at the same
// time apart, and the name keeps the tests inside one program apart, so each test must use a
// different name. Whatever an earlier process with the same id left there is deleted first.
fs::path fresh_folder(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("qor-tool-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Replaces the whole content of the file. The stream is a temporary, so it is flushed and closed
// before the function returns, and a qortool started next sees all the bytes. Binary mode and the
// string's own length keep zero bytes and line ends as they are.
void write_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A model file: float32 NV, NX, NT, version 1; the vertices; uint16 indices.
std::string tri_bytes(const std::vector<float>& xyz, const std::vector<uint16_t>& indices) {
  std::string b;
  auto put = [&](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
  const float head[4] = {float(xyz.size() / 3), 0.0f, float(indices.size() / 3), 1.0f};
  put(head, sizeof head);
  put(xyz.data(), xyz.size() * sizeof(float));
  put(indices.data(), indices.size() * sizeof(uint16_t));
  return b;
}

// Every refusal: a non-zero exit code, exactly one line on standard error that
// names the reason, and no file written or changed.
TEST(Qortool, RefusalsSayWhyInOneLineAndTouchNothing) {
  const fs::path dir = fresh_folder("refusals");
  const std::string photo = read_all(fs::path(QOR_SOURCE_DIR) / "samples" / "crate.bmp");
  ASSERT_FALSE(photo.empty());
  write_bytes(dir / "photo.bmp", photo);
  write_bytes(dir / "kept.bmp", "not to be replaced");
  // A second name for the same file. It makes the "is the input file" refusal depend on which file
  // a path leads to, since comparing the path text would let alias.bmp through and --force would
  // then overwrite the input.
  fs::create_symlink(dir / "photo.bmp", dir / "alias.bmp");
  fs::create_directories(dir / "folder.gea");
  fs::create_directories(dir / "folder.bmp");
  write_bytes(dir / "notes.txt", "text");
  write_bytes(dir / "house.wrl", "#VRML V2.0 utf8\n");
  // Has the right extension but no readable content, so the render cases below reach their
  // expected reason only if the options are checked before the file is opened.
  write_bytes(dir / "m.mv", "any bytes: the refusals come before the movie is read");

  // Each row is run in the same folder, one after another, so a row that wrote something would
  // also upset the rows after it. The reason is matched as a substring, which leaves the rest of
  // the message free to change.
  const struct Case {
    std::vector<std::string> args;
    const char* reason;  // part of the one line on standard error
  } cases[] = {
      {{"image", "photo.bmp", "photo.bmp"}, "is the input file"},
      {{"image", "photo.bmp", "photo.bmp", "--force"}, "is the input file"},
      {{"image", "photo.bmp", "alias.bmp", "--force"}, "is the input file"},
      {{"image", "photo.bmp", "out.jpg"}, "must end in .bmp"},
      {{"image", "photo.bmp", "out"}, "must end in .bmp"},
      {{"image", "photo.bmp", "kept.bmp"}, "already exists; add --force"},
      {{"image", "photo.bmp", "folder.bmp", "--force"}, "a folder"},
      {{"image", "photo.bmp", "missing/out.bmp"}, "folder missing does not exist"},
      {{"image", "absent.bmp", "out.bmp"}, "absent.bmp: no such file"},
      {{"image", "folder.gea", "out.bmp"}, "a folder, not a file"},
      {{"image", "notes.txt", "out.bmp"}, "qortool image: notes.txt: "},  // the reader's reason follows
      {{"info", "folder.gea"}, "Is a directory"},
      {{"info", "absent.tri"}, "no such file"},
      {{"info", "notes.txt"}, "takes FILE.tri, FILE.mv, PICTURE.poly, FILE.pub, FILE.gea"},
      {{"info"}, "takes FILE.tri, FILE.mv, PICTURE.poly, FILE.pub, FILE.gea"},
      {{"import", "house.wrl", "--out", "missing"}, "--out missing: no such folder"},
      {{"import", "house.wrl", "--out", "notes.txt"}, "not a folder"},
      {{"import", "absent.wrl"}, "absent.wrl: no such file"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"render", "absent.mv", "--out", "o.mp4"}, "absent.mv: no such file"},
      {{"render", "notes.txt", "--out", "o.mp4"}, "not a movie file"},
      {{"render", "m.mv"}, "usage: qortool render"},
      {{"render", "m.mv", "--out", "o.gif"}, "must end in .mp4, .webm or .bmp"},
      {{"render", "m.mv", "--out", "missing/o.mp4"}, "folder missing does not exist"},
      {{"render", "m.mv", "--entry", "0", "--out", "o.mp4"}, "--entry needs a movie number"},
      {{"render", "m.mv", "--out", "o.mp4", "--size", "1000x700;rm"}, "--size needs WIDTHxHEIGHT"},
      {{"render", "m.mv", "--out", "o.mp4", "--frobnicate"}, "unknown option --frobnicate"},
  };
  // Collects every path below the folder. The order in which a directory is walked is unspecified,
  // so the names are sorted to make two listings comparable with ==.
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken after all the fixtures exist and before the first run; a fixture added below this line
  // would make every row fail.
  const std::vector<std::string> before = listing();
  for (const Case& c : cases) {
    // Joined only for the failure trace, so a failing row can be told from the others. The program
    // itself gets the arguments as a vector, never this string.
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ToolRun r = run_qortool(c.args, dir);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // Has to come before the newline check: for an empty string size() - 1 wraps round to npos,
    // which is also what find returns when there is no newline, so silence would pass as one line.
    ASSERT_FALSE(r.err.empty());
    // The first newline must be the last character. That rules out a second line as well as a
    // missing line end, in which case find gives npos.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // "Success" is the system's text for error number 0. Finding it would mean that a reason was
    // built from errno when no system call had failed.
    EXPECT_EQ(r.err.find("Success"), std::string::npos) << r.err;
    // The listing holds names only, so it catches files created or removed; the two content checks
    // that follow catch an existing file that was overwritten in place.
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(read_all(dir / "photo.bmp"), photo);
    EXPECT_EQ(read_all(dir / "kept.bmp"), "not to be replaced");
  }
}

// Covers both sides of the rule: a free output name needs no --force, and an occupied one is
// replaced when --force is given. The upper-case extension shows that the .bmp check ignores case.
TEST(Qortool, ImageReplacesAnExistingFileOnlyWithForce) {
  const fs::path dir = fresh_folder("force");
  fs::copy_file(fs::path(QOR_SOURCE_DIR) / "samples" / "crate.bmp", dir / "photo.bmp");
  ToolRun first = run_qortool({"image", "photo.bmp", "copy.BMP"}, dir);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  // Without --size the copy must match the source byte for byte.
  EXPECT_EQ(read_all(dir / "copy.BMP"), read_all(dir / "photo.bmp"));
  write_bytes(dir / "copy.BMP", "old");
  ToolRun again = run_qortool({"image", "photo.bmp", "copy.BMP", "--size", "8x8", "--force"}, dir);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(read_all(dir / "copy.BMP").substr(0, 2), "BM");
  // A 24-bit BMP has 54 bytes of headers, and 8 pixels of 3 bytes make rows of 24, already a
  // multiple of 4, so no row padding is added: 54 + 192 = 246 bytes. The exact size also shows
  // that the old content was replaced and not added to.
  EXPECT_EQ(read_all(dir / "copy.BMP").size(), 54u + 8 * 8 * 3);
}

// Calls the JSON helper directly, with no process. The rule the table fixes is one replacement
// character for each bad byte, not one for each bad sequence: the two bytes of a cut-short
// sequence give two, and the three bytes of a surrogate give three. Valid multi-byte text passes
// through unescaped, while control characters, including 0x7F, are escaped.
TEST(JsonString, InvalidBytesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5\""},  // é € 🎥 kept
      {"caf\xE9", "\"caf" + r + "\""},                      // a Latin-1 byte
      {"\xFF\xFE", "\"" + r + r + "\""},                    // bytes that never occur in UTF-8
      {"\x80x", "\"" + r + "x\""},                          // a stray continuation byte
      {"\xC0\xAF", "\"" + r + r + "\""},                    // an overlong '/'
      {"\xED\xA0\x80", "\"" + r + r + r + "\""},            // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", "\"" + r + r + r + r + "\""},    // beyond U+10FFFF
      {"end\xE2\x82", "\"end" + r + r + "\""},              // a sequence cut short
      {std::string("q\"\\\n\t\x01\x7F", 7), "\"q\\\"\\\\\\n\\t\\u0001\\u007f\""},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::json_string(c.in), c.out) << c.in;
}

// JSON has no way to write NaN or infinity, and a bare nan or inf would make the whole document
// unparsable. The two finite values are exact in binary, so their shortest text is not a matter of
// rounding.
TEST(JsonNumber, ValuesJsonCannotHoldBecomeNull) {
  EXPECT_EQ(tools::json_number(1.5), "1.5");
  EXPECT_EQ(tools::json_number(-0.25), "-0.25");
  EXPECT_EQ(tools::json_number(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(tools::json_number(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(tools::json_number(-std::numeric_limits<double>::infinity()), "null");
}

// A model whose file name is not UTF-8 and whose coordinates hold NaN and
// infinity: the output still parses as JSON.
TEST(Qortool, InfoPrintsValidJsonWhateverTheBytes) {
  const fs::path dir = fresh_folder("json");
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The byte E8 opens a multi-byte sequence but is followed by a plain 'l', and FF is never valid,
  // so each is replaced on its own and the letters around them survive.
  const std::string name = "mod\xE8le\xFF.tri";
  // One triangle with the vertices (0, 0, 0), (1, NaN, 0) and (0, 1, infinity), so the bad values
  // sit in different vertices and on different axes.
  write_bytes(dir / name, tri_bytes({0, 0, 0, 1, nan, 0, 0, 1, inf}, {0, 1, 2}));
  ToolRun r = run_qortool({"info", name}, dir);
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << r.out;
  EXPECT_EQ(doc.object().value("file").toString(), QString::fromUtf8("mod\xEF\xBF\xBDle\xEF\xBF\xBD.tri"));
}

// A polygon file: F, the list, the pixel unit and window size.
std::string poly_bytes(float declared, const std::vector<float>& list, const std::vector<float>& fit) {
  std::string b;
  auto put = [&](float f) { b.append(reinterpret_cast<const char*>(&f), sizeof f); };
  put(declared);
  for (float f : list) put(f);
  for (float f : fit) put(f);
  return b;
}

TEST(Qortool, InfoListsDepthPolygonsAndSaysWhatIsWrongWithADamagedFile) {
  const fs::path dir = fresh_folder("poly");
  // A count of 15 and then five x, y, depth vertices at depth 1. The fifth repeats the first,
  // which is what makes this polygon report itself as closed.
  const std::vector<float> square = {15, 0, 0, 1, 2, 0, 1, 2, 2, 1, 0, 2, 1, 0, 0, 1};
  std::vector<float> two = square;
  // Adds a three-vertex polygon at depth 2 and the closing -1. The list is now 16 + 11 = 27 floats
  // long, the count declared for room.poly.
  two.insert(two.end(), {9, 5, 5, 2, 6, 5, 2, 6, 6, 2, -1});
  std::vector<float> bad = two;
  // Index 16 is the first float after the square's 1 + 15, so the damage hits the second polygon's
  // count and leaves the first readable. This is why bad.poly still expects one polygon.
  bad[16] = 7;  // the second count is not a multiple of 3
  // The braces make a vector with the single element 297; parentheses would make 297 zeros.
  std::vector<float> big{297};
  // Grows to the count plus 297 coordinates, which is 99 vertices. With the -1 added next the list
  // has 299 floats, the count declared for big.poly.
  big.resize(298, 1.0f);
  big.push_back(-1);
  // Damage and shortening are told apart here: a damaged file exits with 1 and still reports the
  // polygons read before the fault, while an overlong polygon is cut, mentioned in the JSON and
  // accepted with 0.
  const struct {
    const char* name;
    std::string bytes;
    int exit_code;
    int polygons;
    const char* says;  // in the JSON's error (or cut) text and on standard error; "" none
  } cases[] = {
      {"room.poly", poly_bytes(27, two, {0.05f, 640, 480}), 0, 2, ""},
      {"bad.poly", poly_bytes(27, bad, {0.05f, 640, 480}), 1, 1, "not a positive multiple of 3"},
      {"big.poly", poly_bytes(299, big, {0.05f, 640, 480}), 0, 1, "dropped at a vertex boundary"},
      {"nan.poly", poly_bytes(std::numeric_limits<float>::quiet_NaN(), two, {}), 1, 0, "not a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    const ToolRun r = run_qortool({"info", c.name}, dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    QJsonParseError error{};
    // Taking the object before looking at the error is harmless, because a failed parse gives an
    // empty object; the assertion that follows stops the test before any value is used.
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    EXPECT_EQ(o.value("polygons").toInt(), c.polygons) << r.out;
    EXPECT_EQ(o.value("list").toArray().size(), c.polygons);
    // An empty text is found at position 0 of any string, so for room.poly this check passes
    // without asking for anything.
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    if (c.exit_code != 0) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  const ToolRun r = run_qortool({"info", "room.poly"}, dir);
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(o.value("saved").toObject().value("width").toDouble(), 640);
  EXPECT_TRUE(o.value("list").toArray()[0].toObject().value("closed").toBool());
  // Reads the third number of the third vertex of the second polygon, its depth. A reader that
  // slipped by one float would land on another value or fall off the array.
  EXPECT_EQ(o.value("list").toArray()[1].toObject().value("vertices").toArray()[2].toArray()[2].toDouble(), 2);
}

// A movie file: its movies, items and sounds; a damaged entry is named with its
// byte and makes the exit code 1, after what could be read.
TEST(Qortool, InfoListsTheMoviesOfAMovieFile) {
  const fs::path dir = fresh_folder("movie");
  movie::Movie m;
  m.name = "drive";
  movie::Item a;
  // Four leading floats and 24 more for one triangle; the element set to 1 next is the triangle
  // count. The vector is created non-const, so writing through the const_pointer_cast is well
  // defined.
  a.model = std::make_shared<std::vector<float>>(std::vector<float>(4 + 24, 0.0f));
  (*std::const_pointer_cast<std::vector<float>>(a.model))[2] = 1;
  a.curve = std::vector<float>(24, 0.0f);
  a.curve[0] = 2;
  a.frame_count = 12;
  a.start_frame = 3;
  a.model_name = "/models/car";
  a.motion_name = "road";
  // Six floats make up one key, so the listing is expected to say 1 and not 6.
  a.keys = {5, 1, 0, 0, 0, 1};
  // Copying the item copies the shared pointer, so both items refer to the same model. The second
  // is then expected to be listed as continuing the first one's model. Its negative frame count
  // must come through with its sign.
  movie::Item b = a;
  b.frame_count = -5;
  b.motion_name = "back";
  m.items = {a, b};
  m.sounds.push_back({"tune.wav", 1, 101, true});
  ASSERT_TRUE(movie::save_movie((dir / "dusk.mv").string(), m));
  m.name = "second";
  // Saving to an existing file appends a movie, so the file now holds "drive" and then "second".
  // Nothing but the name differs between the two.
  ASSERT_TRUE(movie::save_movie((dir / "dusk.mv").string(), m));

  ToolRun r = run_qortool({"info", "dusk.mv"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  QJsonParseError error{};
  QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
  const QJsonArray movies = doc.value("movies").toArray();
  // Must be an assertion, since the lines below index into the array.
  ASSERT_EQ(movies.size(), 2);
  const QJsonObject first = movies[0].toObject();
  EXPECT_EQ(first.value("name").toString(), "drive");
  const QJsonArray items = first.value("items").toArray();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].toObject().value("model").toString(), "/models/car");
  EXPECT_EQ(items[0].toObject().value("keys").toInt(), 1);
  EXPECT_EQ(items[1].toObject().value("motion").toString(), "back");
  EXPECT_EQ(items[1].toObject().value("frame_count").toInt(), -5);
  EXPECT_TRUE(items[1].toObject().value("continues_model").toBool());
  EXPECT_EQ(first.value("sounds").toArray()[0].toObject().value("end").toInt(), 101);

  // The second movie's item count damaged: the first is still listed.
  std::string bytes = read_all(dir / "dusk.mv");
  // Half the file is the start of the second movie only because both records are equally long: the
  // 5 and 6 letter names are both stored in 8 bytes. A first name of more than 8 letters, or a
  // change to m between the two saves, would move the boundary.
  const size_t second = bytes.size() / 2;
  const float bad = 500;
  // The item count follows 4 bytes of length and 8 of name, hence the 12. The value 500 is a valid
  // float but far more items than the record holds, so the reader has to check it against the data
  // and not just its form.
  std::memcpy(bytes.data() + second + 12, &bad, 4);  // after its length and 8-byte name "second"
  write_bytes(dir / "dusk.mv", bytes);
  r = run_qortool({"info", "dusk.mv"}, dir);
  EXPECT_EQ(r.exit_code, 1);
  doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
  EXPECT_EQ(doc.value("movies").toArray()[0].toObject().value("name").toString(), "drive");
  EXPECT_NE(doc.value("movies").toArray()[1].toObject().value("error").toString().indexOf("item count"), -1) << r.out;
  // The position is counted from the start of the file, not of the movie, so it can be looked up
  // directly in a hex viewer.
  EXPECT_NE(r.err.find("at byte " + std::to_string(second + 12)), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  fs::remove_all(dir);
}


// A publish file: header, movies, items, model blocks and side-data entries; a
// damaged model block is named with its byte and makes the exit code 1.
TEST(Qortool, InfoListsAPublishFile) {
  const fs::path dir = fresh_folder("publish");
  movie::Movie m;
  movie::Item a;
  a.model = std::make_shared<std::vector<float>>(std::vector<float>(4 + 24, 0.0f));
  (*std::const_pointer_cast<std::vector<float>>(a.model))[2] = 1;
  a.curve = std::vector<float>(24, 0.0f);
  a.curve[0] = 2;
  a.frame_count = 12;
  a.model_name = "/models/car";
  // The second item shares the model through the copied pointer, so publishing has to store it
  // once: one model block is expected, and this item must point at block 0.
  movie::Item b = a;
  b.frame_count = -5;
  m.items = {a, b};
  m.sounds.push_back({"tune.wav", 1, 101, true});
  m.has_light = true;
  base::Result<publish::PublishBytes> bytes =
      publish::publish_bytes({{"/films/dusk.mv", m, movie::side_entry_bytes(m)}}, publish::kEffectFast, 1);
  // The result has to be checked before it is dereferenced for its two byte arrays.
  ASSERT_TRUE(bytes);
  write_bytes(dir / "show.pub", std::string(bytes->pub.begin(), bytes->pub.end()));
  // The command names only show.pub. The side data goes next to it under the same stem, and the
  // listing is expected to include its entry.
  write_bytes(dir / "show.sd", std::string(bytes->sd.begin(), bytes->sd.end()));

  ToolRun r = run_qortool({"info", "show.pub"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  QJsonParseError error{};
  QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
  EXPECT_EQ(doc.value("version").toInt(), 2);
  EXPECT_EQ(doc.value("effect").toInt(), 2);
  EXPECT_EQ(doc.value("game").toInt(), 1);
  const QJsonArray movies = doc.value("movies").toArray();
  ASSERT_EQ(movies.size(), 1) << r.out;
  const QJsonObject movie = movies[0].toObject();
  EXPECT_EQ(movie.value("source").toString(), "/films/dusk.mv");
  const QJsonArray items = movie.value("items").toArray();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[1].toObject().value("model_block").toInt(), 0);
  EXPECT_EQ(items[1].toObject().value("model").toString(), "/models/car");
  const QJsonArray sounds = movie.value("sounds").toArray();
  ASSERT_EQ(sounds.size(), 1) << r.out;
  EXPECT_EQ(sounds[0].toObject().value("file").toString(), "tune.wav");
  EXPECT_EQ(doc.value("model_blocks").toArray().size(), 1);
  EXPECT_EQ(doc.value("side_entries").toArray().size(), 1);

  // The model block's K damaged: the header is still listed, the reason names the byte.
  std::string damaged = read_all(dir / "show.pub");
  // The file ends with its only model block: the count K and then 4 + 24 floats, 29 floats of 4
  // bytes. Counting back 116 bytes from the end finds K without knowing the length of the header
  // and items before it. A second distinct model would break this.
  const size_t k_at = damaged.size() - 29 * 4;
  // K keeps the form 4 + 24 times a triangle count, so 24004 looks well formed; it can be refused
  // only because the file has nowhere near that many floats left.
  const float bad = 4 + 24 * 1000;
  std::memcpy(damaged.data() + k_at, &bad, 4);
  write_bytes(dir / "show.pub", damaged);
  r = run_qortool({"info", "show.pub"}, dir);
  EXPECT_EQ(r.exit_code, 1);
  doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
  EXPECT_EQ(doc.value("version").toInt(), 2);
  EXPECT_NE(doc.value("error").toString().indexOf("model block"), -1) << r.out;
  EXPECT_NE(r.err.find("at byte " + std::to_string(k_at)), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The 64-bit FNV-1a hash: each byte is mixed in by XOR before the multiplication, which wraps
// modulo 2^64. The loop variable is unsigned so that bytes from 0x80 up are not sign-extended into
// the high bits, which would change every stored digest. It detects changes and is not meant to
// withstand deliberate collisions.
uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// Plain mesh files (IndexedFaceSets and materials, no PROTO, primitive, Inline
// or Color node) import to exactly the bytes they gave before the importer
// read those nodes: model file, store index and store data, in every mode. The
// digests were taken from that importer. The store holds the texture path,
// which starts with the output folder, so the folders are named as they were then.
TEST(Qortool, MeshFilesImportToTheSameBytesAsBefore) {
  QOR_SKIP_WITHOUT_TESTDATA();
  struct Case {
    const char* file;
    int mode;
    uint64_t tri, gea, geb;
  };
  // Eight files in four modes. A file's .tri digest is the same in all four; the .gea digest
  // differs only between modes 1 and 2 on one side and 3 and 4 on the other. A failure in just one
  // column therefore points to the part of the import that changed.
  const Case cases[] = {
      {"R_01005_0402Metric.wrl", 1, 0x8c0fd9b165049e99ull, 0x3c161e32f31c2931ull, 0xf2c5abfa6b02f9f1ull},
      {"creaseAngle.wrl", 1, 0x0f905e8e9080f733ull, 0x7a42d1fa7e46089eull, 0x08a0da9eb3b5728eull},
      {"crystal.wrl", 1, 0x9743abd737824820ull, 0xaee374eb5fff1f3cull, 0x4876b83962a522afull},
      {"groundPlane.wrl", 1, 0x7c604af3ed31bd66ull, 0x9fb9a381e24b3d64ull, 0x32d0ef79389d26bcull},
      {"meshWithTexture.wrl", 1, 0xb6511a06fd467fd9ull, 0xaee374eb5fff1f3cull, 0xb48eae8c187304f5ull},
      {"pixelTexture.wrl", 1, 0xa88778d1c36d5bacull, 0xc19eddaf1201b99full, 0xa4d24adad1216d29ull},
      {"crate.wrl", 1, 0x7c28ddb168187a98ull, 0x9fb9a381e24b3d64ull, 0xba0e6b7cf20e04ecull},
      {"house.wrl", 1, 0x460ef7274f1f2420ull, 0x3967fad96b467052ull, 0x8f854fc986b1a376ull},
      {"R_01005_0402Metric.wrl", 2, 0x8c0fd9b165049e99ull, 0x3c161e32f31c2931ull, 0x6988932396c45ea5ull},
      {"creaseAngle.wrl", 2, 0x0f905e8e9080f733ull, 0x7a42d1fa7e46089eull, 0x08a0da9eb3b5728eull},
      {"crystal.wrl", 2, 0x9743abd737824820ull, 0xaee374eb5fff1f3cull, 0x4876b83962a522afull},
      {"groundPlane.wrl", 2, 0x7c604af3ed31bd66ull, 0x9fb9a381e24b3d64ull, 0x5f7e4fbc60f908e8ull},
      {"meshWithTexture.wrl", 2, 0xb6511a06fd467fd9ull, 0xaee374eb5fff1f3cull, 0xb48eae8c187304f5ull},
      {"pixelTexture.wrl", 2, 0xa88778d1c36d5bacull, 0xc19eddaf1201b99full, 0xa4d24adad1216d29ull},
      {"crate.wrl", 2, 0x7c28ddb168187a98ull, 0x9fb9a381e24b3d64ull, 0x7ee1ece8d5bb5320ull},
      {"house.wrl", 2, 0x460ef7274f1f2420ull, 0x3967fad96b467052ull, 0x74e06b722df87292ull},
      {"R_01005_0402Metric.wrl", 3, 0x8c0fd9b165049e99ull, 0x204909c9f1f77158ull, 0x47ea60b9af6ce234ull},
      {"creaseAngle.wrl", 3, 0x0f905e8e9080f733ull, 0x3ef0bdaabd337e03ull, 0x85a1bdb4e8309df3ull},
      {"crystal.wrl", 3, 0x9743abd737824820ull, 0x6f395f6974991c69ull, 0xd5d6c104793820efull},
      {"groundPlane.wrl", 3, 0x7c604af3ed31bd66ull, 0xa397d3e31c53a5e5ull, 0x22b3039b34c68b3bull},
      {"meshWithTexture.wrl", 3, 0xb6511a06fd467fd9ull, 0x9f164f44c8343070ull, 0x8dbec6e77d6ec059ull},
      {"pixelTexture.wrl", 3, 0xa88778d1c36d5bacull, 0x84727293ada2b238ull, 0xea37653975a91252ull},
      {"crate.wrl", 3, 0x7c28ddb168187a98ull, 0xaa062254602a361cull, 0x00ec5b99c4c6c494ull},
      {"house.wrl", 3, 0x460ef7274f1f2420ull, 0x5367ebe0d26e4e91ull, 0xcac739adc3b4dad4ull},
      {"R_01005_0402Metric.wrl", 4, 0x8c0fd9b165049e99ull, 0x204909c9f1f77158ull, 0xaf74fad077ba22b2ull},
      {"creaseAngle.wrl", 4, 0x0f905e8e9080f733ull, 0x3ef0bdaabd337e03ull, 0x85a1bdb4e8309df3ull},
      {"crystal.wrl", 4, 0x9743abd737824820ull, 0x6f395f6974991c69ull, 0xd5d6c104793820efull},
      {"groundPlane.wrl", 4, 0x7c604af3ed31bd66ull, 0xa397d3e31c53a5e5ull, 0x8530e7dbbb76cc83ull},
      {"meshWithTexture.wrl", 4, 0xb6511a06fd467fd9ull, 0x9f164f44c8343070ull, 0x8dbec6e77d6ec059ull},
      {"pixelTexture.wrl", 4, 0xa88778d1c36d5bacull, 0x84727293ada2b238ull, 0xea37653975a91252ull},
      {"crate.wrl", 4, 0x7c28ddb168187a98ull, 0xaa062254602a361cull, 0xce64274c8ee34fe9ull},
      {"house.wrl", 4, 0x460ef7274f1f2420ull, 0x5367ebe0d26e4e91ull, 0x51008d2c0d1d3d16ull},
  };
  const fs::path dir = fresh_folder("same-bytes");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
    // Two of the files are the project's own samples and the others come from the test data, so
    // the folder is chosen by name. A new row for another sample has to be added here too.
    const bool sample = std::string(c.file) == "crate.wrl" || std::string(c.file) == "house.wrl";
    const std::string wrl = sample ? std::string(QOR_SOURCE_DIR) + "/samples/" + c.file
                                   : std::string(QOR_TESTDATA_DIR) + "/vrml/" + c.file;
    // Passed as a relative path on purpose: the absolute one contains the process id, and through
    // the stored texture path it would give different .geb bytes on every run.
    const std::string out = "out" + std::to_string(c.mode);
    // The folder has to exist beforehand, because import refuses an --out folder that is missing.
    // For later files of the same mode the call does nothing.
    fs::create_directories(dir / out);
    const ToolRun r = run_qortool({"import", wrl, "--mode", std::to_string(c.mode), "--out", out}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path base = dir / out / fs::path(c.file).stem();
    // replace_extension changes the path it is called on, so each use works on a fresh copy of
    // base.
    EXPECT_EQ(fnv1a(read_all(fs::path(base).replace_extension(".tri"))), c.tri);
    EXPECT_EQ(fnv1a(read_all(fs::path(base).replace_extension(".gea"))), c.gea);
    EXPECT_EQ(fnv1a(read_all(fs::path(base).replace_extension(".geb"))), c.geb);
    for (const char* ext : {".tri", ".gea", ".geb"}) fs::remove(fs::path(base).replace_extension(ext));
  }
  fs::remove_all(dir);
}

// A file that gives no triangle is refused: exit 1, "ok": false, the reason in
// the JSON, and no model written.
TEST(Qortool, ImportRefusesAFileWithoutTriangles) {
  const fs::path dir = fresh_folder("no-triangles");
  // Well-formed VRML with a single line between two points, so the file parses and the refusal
  // comes from the lack of faces, not from a syntax error.
  write_bytes(dir / "lines.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedLineSet { coord Coordinate { "
                                 "point [ 0 0 0, 1 1 1 ] } coordIndex [ 0 1 -1 ] } }\n");
  const ToolRun r = run_qortool({"import", "lines.wrl"}, dir);
  EXPECT_EQ(r.exit_code, 1);
  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &e);
  ASSERT_EQ(e.error, QJsonParseError::NoError) << r.out;
  // toBool also gives false when "ok" is absent, so the check on the error text is what shows that
  // a refusal was really reported.
  EXPECT_FALSE(doc.object()["ok"].toBool());
  EXPECT_NE(doc.object()["error"].toString().toStdString().find("IndexedLineSet give no faces"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir / "lines.tri"));
  fs::remove_all(dir);
}

// qortool render starts the qor beside it on a stored movie: qor's reasons and
// exit code come through, its progress comes as plain lines when the output is
// not a terminal, and the video is left where --out says.
TEST(Qortool, RenderPlaysAStoredMovieIntoAVideo) {
  const fs::path samples = fs::path(QOR_SOURCE_DIR) / "samples";
  const fs::path dir = fresh_folder("render");
  fs::copy_file(samples / "backgrounds" / "dusk.bmp", dir / "dusk.bmp");
  fs::copy_file(samples / "music.wav", dir / "music.wav");
  ASSERT_TRUE(movie::save_movie((dir / "dusk.mv").string(), qortest::small_movie()));
  // Three bytes under the extension of a movie file: the name gets past qortool's own checks, and
  // the failure has to come from qor, as the "qor:" prefix and the exit code 5 show. No --entry is
  // given, so the message also shows that movie 1 is the default.
  write_bytes(dir / "bad.mv", "abc");

  const ToolRun bad = run_qortool({"render", "bad.mv", "--out", "bad.mp4"}, dir);
  EXPECT_EQ(bad.exit_code, 5) << bad.err;
  EXPECT_NE(bad.err.find("qor: cannot play movie 1: bad.mv"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "bad.mp4"));

  const ToolRun r = run_qortool({"render", "dusk.mv", "--entry", "1", "--out", "out.mp4", "--size", "320x240"}, dir);
  // Both the code and the text must match before the test is skipped; an exit code of 6 for any
  // other reason still fails at the assertion below.
  if (r.exit_code == 6 && r.err.find("cannot play movies yet") != std::string::npos)
    GTEST_SKIP() << "the movie player is not built into qor yet";
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("frame 1 of 10\n"), std::string::npos) << r.out;
  // The last progress line must be followed directly by the output path, as it was given and on a
  // line of its own, so a script can take the last line as the result.
  EXPECT_NE(r.out.find("frame 10 of 10\nout.mp4\n"), std::string::npos) << r.out;
  // A carriage return would mean that progress was redrawn in place, which is meant for a terminal
  // and not for the captured output here.
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
  // Only a rough lower bound that rules out an empty or barely started file; the picture and sound
  // are not decoded here.
  EXPECT_GT(fs::file_size(dir / "out.mp4"), 1000u);
  fs::remove_all(dir);
}

}  // namespace
