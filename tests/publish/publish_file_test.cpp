// Publish files: byte for byte against files laid out by hand, model sharing,
// damaged files, writes that fail, the web page filling, the companion document
// and the publish-then-review road from the publish file alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "movie/movie_file.h"
#include "movie/movie_hooks.h"
#include "publish/companion.h"
#include "publish/publish_file.h"
#include "publish/publish_hooks.h"
#include "publish/publish_menu.h"
#include "publish/web_page.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;

using qortest::Bytes;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// read the caller goes on with whatever is in out.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(base::read_file(path, out)) << path;
  return out;
}

// The process id keeps simultaneous runs apart, and remove_all clears what an earlier run with the
// same id may have left.
std::string fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_publish_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d.string();
}

// Four leading words and 24 more, 28 in all, which fits the 4 + 24 t rule for t = 1. Only the
// final word varies (it would be 5.75 without the replacement), so two models can differ at the
// very end alone.
std::vector<float> triangle_model(float last = 0.5f) {
  std::vector<float> m{1, 0, 1, 0};
  for (int k = 0; k < 24; ++k) m.push_back(float(k) * 0.25f);
  m.back() = last;
  return m;
}

// 24 words, the L value that the byte-for-byte test expects in the file.
std::vector<float> circle_curve() {
  std::vector<float> c(24, 0.0f);
  c[0] = 2; c[1] = 21; c[9] = 3.5f;
  return c;
}

// Consecutive values, so a word that is lost or shifted changes the comparison.
std::array<float, movie::kItemRecordWords> record(float tag) {
  std::array<float, movie::kItemRecordWords> r{};
  for (int k = 0; k < movie::kItemRecordWords; ++k) r[size_t(k)] = tag + float(k);
  return r;
}

// Each call allocates a model array of its own, so two items can hold equal models without sharing
// a pointer.
movie::Item item(std::vector<float> model, const std::string& name) {
  movie::Item it;
  it.model = std::make_shared<std::vector<float>>(std::move(model));
  it.curve = circle_curve();
  it.record = record(100);
  it.frame_count = 10;
  it.start_frame = 1;
  it.model_name = name;
  it.motion_name = "walk";
  return it;
}

movie::Movie one_item_movie() {
  movie::Movie m;
  m.name = "m";
  m.items = {item(triangle_model(), "/x/car")};
  m.light = {1, 2, 3};
  m.has_light = true;
  return m;
}

// Gives each test a folder named after it and collects message codes instead of showing them. The
// message handler and both hook tables are global, so TearDown has to put them back.
class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    base::set_message_handler([this](int code, const std::string&) {
      messages_.push_back(code);
      // Answers at once, so code that shows a message carries on.
      return base::kAnswerOk;
    });
  }
  void TearDown() override {
    // The handler captures this fixture, and hooks set by tests capture their local variables;
    // neither may outlive the test.
    base::set_message_handler({});
    movie::hooks() = movie::MovieHooks{};
    publish::hooks() = publish::PublishHooks{};
    fs::remove_all(dir_);
  }
  std::string dir_;
  std::vector<int> messages_;
};

TEST_F(PublishTest, OneMovieOneItemIsWrittenByteForByte) {
  const std::string mv = dir_ + "/scene.mv";
  ASSERT_TRUE(movie::save_movie(mv, one_item_movie()));
  // The trailing space of the typed name is dropped.
  const std::string pub = publish::publish_path(mv, "show ");
  ASSERT_EQ(pub, dir_ + "/show.pub");
  ASSERT_TRUE(publish::write_publish(pub, {{mv, 1}}, publish::kEffectSlow, 1).ok());

  // Words taken by the path with at least one byte of padding: a 20-byte path takes 20 / 4 + 1 = 6
  // words, not 5.
  const size_t n = mv.size() / 4 + 1;
  Bytes want;
  // Six int16 values and 28 bytes of text make 40 bytes, so the movie count M starts at byte 40.
  want.h({0, 0, 2, 801, 3, 1}).text("", 28).f({1});
  // B grows with the path: its n words plus 57 that do not depend on it.
  want.f({float(n + 57)}).f({float(n)}).text(mv, n * 4);  // B, the source path
  want.f({1, 0, 24}).fs(circle_curve());                   // N, reference, L and the curve
  for (float v : record(100)) want.f({v});
  want.f({1, -1, -1, 10, 1});                              // P, both lists, frame count, start frame
  // The count 28 precedes the model's words; the item points to this block through reference 0
  // above.
  want.f({28}).fs(triangle_model());                       // the one model block
  EXPECT_EQ(file_bytes(pub), want.b);

  Bytes sd;
  // The leading 79 is the size of the whole entry including itself: 4 + 24 + 16 + 19 + 16. The
  // inner lengths leave out their own four bytes, so 12 stands for a tag and two floats.
  sd.i({79, 20, 9902}).f({3, 1, 2, 3}).i({12, 9904}).f({1, 0});  // the movie's own entry
  // 15 is the tag, one further word and seven bytes of text: 4 + 4 + 7. The seventh byte ends the
  // six-character name.
  sd.i({15, 9903, 1}).text("/x/car", 7);                          // model names
  sd.i({12, 9904}).f({1, 0});                                     // keys again
  EXPECT_EQ(file_bytes(dir_ + "/show.sd"), sd.b);
  // Nothing else is left beside them.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"scene.mv", "scene.sd", "show.pub", "show.sd"}));
}

// Builds a movie with two items, writes it to bytes and parses it back. The third case differs in
// the last word alone, so comparing only the start of the arrays would wrongly merge the models.
TEST_F(PublishTest, ModelsAreSharedOnlyWhenTheirWholeArraysAreEqual) {
  struct Case {
    const char* what;
    float second_last;   // last word of the second item's model
    bool continues;      // the second item continues the first item's model
    // For each item, the index of its model among the stored model blocks.
    std::vector<int> refs;
  };
  const std::vector<Case> cases = {
      {"same model file twice", 0.5f, false, {0, 0}},
      {"the item continues the model", 0.5f, true, {0, 0}},
      {"only a later vertex differs", 9.0f, false, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    movie::Movie m = one_item_movie();
    // A separate array, even when its values equal the first item's; sharing therefore has to
    // compare contents, not pointers.
    m.items.push_back(item(triangle_model(c.second_last), "/x/car2"));
    if (c.continues) {
      // Here both items hold the same pointer, and the second has a negative frame count.
      m.items[1].model = m.items[0].model;
      m.items[1].frame_count = -5;
    }
    base::Result<publish::PublishBytes> b = publish::publish_bytes({{"/x/scene.mv", m, {}}}, 1, 0);
    ASSERT_TRUE(b) << b.status().to_text();
    // A reference to block 1 means two blocks were stored; otherwise both items use block 0.
    EXPECT_EQ(b->models, int(c.refs.size() == 2 && c.refs[1] == 1 ? 2 : 1));
    base::Result<publish::PublishFile> f = publish::parse_publish(b->pub, std::span<const uint8_t>(b->sd));
    ASSERT_TRUE(f) << f.status().to_text();
    ASSERT_EQ(f->movies.size(), 1u);
    EXPECT_EQ(f->movies[0].model_refs, c.refs);
    EXPECT_EQ(f->models.size(), size_t(b->models));
    EXPECT_EQ(*f->movies[0].movie.items[1].model, triangle_model(c.second_last));
    // The name belongs to the item, so it must survive even when the model block is shared with an
    // item of another name.
    EXPECT_EQ(f->movies[0].movie.items[1].model_name, "/x/car2");
  }
}

TEST_F(PublishTest, DamagedFilesAreRefusedWithTheReason) {
  base::Result<publish::PublishBytes> good =
      publish::publish_bytes({{"/x/scene.mv", one_item_movie(), {}}}, publish::kEffectStatic, 0);
  ASSERT_TRUE(good);
  // The undamaged bytes must parse first, so that each refusal below is due to the one changed
  // value.
  ASSERT_TRUE(publish::parse_publish(good->pub, std::nullopt));
  // Offsets in the one-movie file: M at 40, the block from 44; the source name
  // "/x/scene.mv" takes 3 words after its count.
  const size_t n_at = 44 + 4 + 4 + 12, ref_at = n_at + 4, l_at = ref_at + 4;
  // The file ends with K and the 28 words of the model, so K is 29 words before the end.
  const size_t k_at = good->pub.size() - 29 * 4;
  struct Case {
    const char* what;
    size_t at;
    // Converted to uint16_t for header fields and stored as a float otherwise.
    float value;
    bool int16;  // the value is an int16 of the header
  };
  // The K values fail for different reasons: 24004 has the right form but runs past the file, 29
  // does not fit 4 + 24 t, 3e38 is too large to convert to an integer, and 0 leaves no model for
  // reference 0.
  const std::vector<Case> cases = {
      {"version 3", 4, 3, true},
      {"offset 2 not zero", 2, 1, true},
      {"M 1000", 40, 1000, false},
      {"M 0", 40, 0, false},
      {"B past the end", 44, 1e9f, false},
      {"N 1000", n_at, 1000, false},
      {"N 1.5", n_at, 1.5f, false},
      {"reference out of range", ref_at, 1, false},
      {"reference negative", ref_at, -1, false},
      {"L over 344", l_at, 345, false},
      {"L shorter than the curve's kind", l_at, 5, false},
      {"K too large", k_at, 4 + 24 * 1000, false},
      {"K not 4 + 24 t", k_at, 29, false},
      {"K beyond any integer", k_at, 3e38f, false},
      {"no model block", k_at, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for every case, so damage does not add up.
    std::vector<uint8_t> bad = good->pub;
    if (c.int16) base::store_u16(bad.data() + c.at, uint16_t(c.value));
    else base::store_f32(bad.data() + c.at, c.value);
    base::Result<publish::PublishFile> f = publish::parse_publish(bad, std::nullopt, "bad.pub");
    EXPECT_FALSE(f);
    // A refusal must come with text that says why.
    EXPECT_FALSE(f.status().what.empty());
  }
  // Every cut of the file is refused or read, never read past.
  for (size_t cut = 0; cut < good->pub.size(); ++cut)
    EXPECT_FALSE(publish::parse_publish(std::span<const uint8_t>(good->pub).first(cut), std::nullopt)) << cut;
}

TEST_F(PublishTest, AFailedWriteLeavesNoFileBehind) {
  const std::string mv = dir_ + "/scene.mv";
  ASSERT_TRUE(movie::save_movie(mv, one_item_movie()));
  // The side-data file's place is taken by a folder: the renames cannot happen.
  fs::create_directory(dir_ + "/show.sd");
  // The publish file and its side data belong together: when one cannot be put in place, the other
  // must not stay either.
  const base::Status s = publish::write_publish(dir_ + "/show.pub", {{mv, 1}}, 1, 0);
  EXPECT_FALSE(s.ok());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The show.sd listed here is the folder made above; neither show.pub nor a temporary file is
  // left.
  EXPECT_EQ(names, (std::vector<std::string>{"scene.mv", "scene.sd", "show.sd"}));
  // A missing movie is a failure before anything is written.
  EXPECT_FALSE(publish::write_publish(dir_ + "/other.pub", {{dir_ + "/gone.mv", 1}}, 1, 0).ok());
  EXPECT_FALSE(fs::exists(dir_ + "/other.pub"));
}

TEST_F(PublishTest, TypedNamesGiveAPathBesideTheFirstMovieOrNothing) {
  const std::string mv = "/data/my.films/scene.mv";
  // The dot in the folder name my.films must not be taken for the start of an extension.
  EXPECT_EQ(publish::publish_path(mv, "show "), "/data/my.films/show.pub");
  // Blank names, path separators, double dots and an overlong name all give an empty path.
  for (const std::string& name : std::vector<std::string>{"", " ", "a/b", "a\\b", "..", "x..y", std::string(250, 'n')})
    EXPECT_EQ(publish::publish_path(mv, name), "") << name;
  // Only the file-name part's extension changes.
  EXPECT_EQ(publish::side_file_for("/pub.d/a.pub"), "/pub.d/a.sd");
  // The stem is also "pub", so replacing the first match instead of the extension would give a
  // wrong name.
  EXPECT_EQ(publish::page_file_for("/pub/pub.pub"), "/pub/pub.htm");
  EXPECT_EQ(publish::companion_file_for("/pub.d/a.pub"), "/pub.d/a.bk");
}

TEST(WebPage, WidthAndHeightAreFilledInPlace) {
  struct Case {
    const char* what;
    std::string page;
    int width, height;
    std::string want;
    bool filled;
  };
  // A number is written over the old digits and the spaces after them, and a space must remain
  // before HEIGHT. With three spaces after the 1 there are four places, which 1280 would fill
  // completely, so the page is refused. When only the height lacks room, the width stays unchanged
  // too.
  const std::vector<Case> cases = {
      {"the example", "WIDTH=0000 HEIGHT=0000 ", 640, 480, "WIDTH=640  HEIGHT=480  ", true},
      {"wider numbers take the spaces", "<v WIDTH=1    HEIGHT=1    x>", 1280, 960, "<v WIDTH=1280 HEIGHT=960  x>",
       true},
      {"the width runs over HEIGHT", "<v WIDTH=1   HEIGHT=1   x>", 1280, 960, "<v WIDTH=1   HEIGHT=1   x>", false},
      {"no WIDTH", "HEIGHT=0000 ", 640, 480, "HEIGHT=0000 ", false},
      {"no HEIGHT after WIDTH", "HEIGHT=0 WIDTH=0000 ", 640, 480, "HEIGHT=0 WIDTH=0000 ", false},
      {"no room for the height", "WIDTH=0000 HEIGHT=00", 640, 480, "WIDTH=0000 HEIGHT=00", false},
      {"the height just fits", "WIDTH=0000 HEIGHT=000", 640, 48, "WIDTH=640  HEIGHT=48 ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const publish::FilledPage p = publish::fill_page_size(c.page, c.width, c.height);
    EXPECT_EQ(p.text, c.want);
    EXPECT_EQ(p.filled, c.filled);
    // Filling overwrites characters and neither inserts nor removes any, whether it succeeds or
    // not.
    EXPECT_EQ(p.text.size(), c.page.size());
  }
  EXPECT_EQ(publish::page_height(640, 640, 480), 480);
  // The fraction is dropped: 333 * 480 / 640 = 249.75 gives 249.
  EXPECT_EQ(publish::page_height(333, 640, 480), 249);
}

TEST(WebPage, TheVideoNameIsEncodedAndEscaped) {
  // One file name is needed in two forms: percent-encoded inside the src attribute and with HTML
  // entities in the title. The folder part appears in neither.
  const std::string page =
      publish::make_page("<video WIDTH=1      HEIGHT=1      src=\"QORPUB_VIDEO\">QORPUB_TITLE</video>", 320, 240,
                         "/p/a b&<c>.mp4");
  EXPECT_EQ(page, "<video WIDTH=320    HEIGHT=240    src=\"a%20b%26%3Cc%3E.mp4\">a b&amp;&lt;c&gt;.mp4</video>");
  // A dot inside the stem becomes an underscore, which leaves the extension's dot as the only one
  // in the file name.
  EXPECT_EQ(publish::video_file_for("/p/my.show.pub"), "/p/my_show.mp4");
}

TEST_F(PublishTest, ThePageIsWrittenFromTheTemplateOnlyReadingIt) {
  const std::string tmpl = dir_ + "/qorpub.htm";
  ASSERT_TRUE(base::safe_write(tmpl, std::vector<uint8_t>{'W', 'I', 'D', 'T', 'H', '=', '0', '0', '0', '0', ' ', 'H',
                                                          'E', 'I', 'G', 'H', 'T', '=', '0', '0', '0', '0', ' '}));
  // Read-only, so opening the template for writing would fail for an ordinary user; the byte
  // comparison below checks the contents as well.
  fs::permissions(tmpl, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::vector<uint8_t> before = file_bytes(tmpl);
  ASSERT_TRUE(publish::write_page(tmpl, dir_ + "/show.pub", 640, 480).ok());
  const std::vector<uint8_t> page = file_bytes(dir_ + "/show.htm");
  EXPECT_EQ(std::string(page.begin(), page.end()), "WIDTH=640  HEIGHT=480  ");
  EXPECT_EQ(file_bytes(tmpl), before);
  bool missing = false;
  EXPECT_FALSE(publish::write_page(dir_ + "/none.htm", dir_ + "/other.pub", 640, 480, &missing).ok());
  // The flag lets a caller tell an absent template from other failures.
  EXPECT_TRUE(missing);
  EXPECT_FALSE(fs::exists(dir_ + "/other.htm"));
}

TEST_F(PublishTest, TheCompanionDocumentStaysInThePublishFolder) {
  const std::string pub = dir_ + "/show.pub";
  // Both pages exist, so the cases that name them reach the final lookup; "gone.htm" is the one
  // that fails for want of a file.
  std::ofstream(dir_ + "/show.htm") << "page";
  std::ofstream(dir_ + "/my page.htm") << "page";
  struct Case {
    const char* what;
    std::string line;
    std::string document;  // "" when refused
  };
  // Just the first line counts, without its line end. Paths that climb out are refused even when
  // they first go down, as sub/../../x does, and an absolute path is refused although it names a
  // file in this very folder.
  const std::vector<Case> cases = {
      {"the page", "show.htm\n", dir_ + "/show.htm"},
      {"a Windows line end", "show.htm\r\nmore", dir_ + "/show.htm"},
      {"a space", "my page.htm", dir_ + "/my page.htm"},
      {"leaves the folder", "../x", ""},
      {"leaves it deeper", "sub/../../x", ""},
      {"a shell's separator", "a;b", ""},
      {"absolute", dir_ + "/show.htm", ""},
      {"a drive", "C:\\show.htm", ""},
      {"empty", "\n", ""},
      {"too long", std::string(300, 'a'), ""},
      {"missing", "gone.htm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream closes at the end of this statement, so the line is on disk before it
    // is read. Binary mode keeps the \r\n of the Windows case as it is.
    std::ofstream(publish::companion_file_for(pub), std::ios::binary) << c.line;
    const publish::Companion r = publish::resolve_companion(pub);
    // present tells that a companion file exists, even when its contents are refused; it turns
    // false below once the file is removed.
    EXPECT_TRUE(r.present);
    EXPECT_EQ(r.document, c.document);
    EXPECT_EQ(r.problem.ok(), !c.document.empty());
  }
  // Spaces are replaced by question marks, so the argument contains none.
  EXPECT_EQ(publish::launcher_argument("/a b/c d.htm"), "/a?b/c?d.htm");
  fs::remove(publish::companion_file_for(pub));
  EXPECT_FALSE(publish::resolve_companion(pub).present);
}

TEST_F(PublishTest, ReviewStartsTheLauncherWithOneArgumentOrRefuses) {
  const std::string pub = dir_ + "/my show.pub";
  std::ofstream(dir_ + "/my show.htm") << "page";
  std::vector<std::string> started;
  // Records the argument instead of starting a program; returning true reports success.
  publish::hooks().open_document = [&](const std::string& argument) {
    started.push_back(argument);
    return true;
  };
  ASSERT_TRUE(publish::write_companion(pub, "my show.htm").ok());
  publish::open_companion(pub);
  // Exactly one start with one argument, although the file name contains a space.
  EXPECT_EQ(started, std::vector<std::string>{publish::launcher_argument(dir_ + "/my show.htm")});
  EXPECT_TRUE(messages_.empty());
  for (const std::string line : {"../x", "a;b"}) {
    SCOPED_TRACE(line);
    started.clear();
    messages_.clear();
    // Writing a bad line succeeds; the check happens when the companion is opened.
    ASSERT_TRUE(publish::write_companion(pub, line).ok());
    publish::open_companion(pub);
    EXPECT_TRUE(started.empty());
    // One message for each refusal, and nothing is started.
    EXPECT_EQ(messages_, std::vector<int>{base::kMessageMissingFile});
  }
}

// Saves two movies, publishes them in reverse order, deletes the sources and plays the result
// through hooks that record what would be shown. Whatever matches afterwards must have come from
// the publish file and its side data.
TEST_F(PublishTest, TwoMoviesPublishedAndReviewedFromThePublishFileAlone) {
  // Two movies of one movie file over one background, the second with a sound and keys.
  const std::string mv = dir_ + "/scene.mv";
  movie::Movie first = one_item_movie();
  movie::Movie second = one_item_movie();
  second.name = "second";
  // A model with another last word, so the three items of both movies need two model blocks.
  second.items.push_back(item(triangle_model(7), "/x/ball"));
  second.items[1].keys = {5, 1, 0.5f, 0.25f, 0.125f, 2};
  second.items[1].textures.push_back({"brick.bmp", {1}, {2, 0.5f, 0.25f}});
  second.sounds.push_back({"bang.wav", 2, 9, false});
  ASSERT_TRUE(movie::save_movie(mv, first));
  // Saved to the same file, where it becomes movie 2.
  ASSERT_TRUE(movie::save_movie(mv, second));
  const std::string pub = dir_ + "/show.pub";
  ASSERT_TRUE(publish::write_publish(pub, {{mv, 2}, {mv, 1}}, publish::kEffectFast, 0).ok());
  fs::remove(mv);
  fs::remove(dir_ + "/scene.sd");

  std::vector<movie::Movie> shown;
  std::vector<movie::PlayEffects> effects;
  // Keeps a copy of each movie for the comparison; returning 0 lets playback go on to the next.
  movie::hooks().show_movie = [&](movie::Movie& m, bool) {
    shown.push_back(m);
    return 0;
  };
  movie::hooks().set_play_effects = [&](const movie::PlayEffects& e) { effects.push_back(e); };
  base::Result<publish::PublishFile> f = publish::load_publish(pub);
  ASSERT_TRUE(f) << f.status().to_text();
  EXPECT_EQ(f->models.size(), 2u);
  EXPECT_EQ(publish::play_publish(*f, pub), 2);
  ASSERT_EQ(shown.size(), 2u);
  // Movie 2 was listed first, so it is shown first.
  for (auto [got, want] : {std::pair{shown[0], second}, std::pair{shown[1], first}}) {
    ASSERT_EQ(got.items.size(), want.items.size());
    for (size_t k = 0; k < want.items.size(); ++k) {
      SCOPED_TRACE(k);
      const movie::Item &g = got.items[k], &w = want.items[k];
      EXPECT_EQ(*g.model, *w.model);
      EXPECT_EQ(g.curve, w.curve);
      EXPECT_EQ(g.record, w.record);
      EXPECT_EQ(g.frame_count, w.frame_count);
      EXPECT_EQ(g.start_frame, w.start_frame);
      EXPECT_EQ(g.textures, w.textures);
      // An item saved without keys comes back with a single 0 in place of an empty list.
      EXPECT_EQ(g.keys, w.has_keys() ? w.keys : std::vector<float>{0.0f});
      EXPECT_EQ(g.model_name, w.model_name);
    }
    EXPECT_EQ(got.sounds, want.sounds);
    EXPECT_EQ(got.light, want.light);
  }
  ASSERT_EQ(effects.size(), 2u);
  // The fast effect turns the background during the first movie; the second gets default effects.
  EXPECT_EQ(effects[0].background_step, movie::kFastRotation);
  EXPECT_EQ(effects[1], movie::PlayEffects{});
  // The side-data file has exactly one entry per movie.
  const std::vector<uint8_t> sd = file_bytes(dir_ + "/show.sd");
  EXPECT_EQ(movie::walk_side_entries(sd).ranges.size(), 2u);
}

// The video of a publish file plays its movies one after another, so each
// movie's sounds move to where it starts and end with it; a sound that starts
// after its movie's last frame is dropped. Sound files are looked for beside
// the movie's source file; one not found there is left to the publish folder.
TEST_F(PublishTest, TheVideoSoundTrackFollowsTheMoviesOneAfterAnother) {
  fs::create_directories(dir_ + "/src");
  std::ofstream(dir_ + "/src/a.wav") << "x";
  publish::PublishFile f;
  publish::PublishedMovie one{dir_ + "/src/scene.mv", one_item_movie(), {0}};   // frames 0 .. 9
  // The movie's last frame is 9: the first sound is cut from 100 to 9, and the second starts at 10
  // and is dropped.
  one.movie.sounds = {{"a.wav", 3, 100, true}, {"late.wav", 10, 12, true}};
  // No a.wav can be found beside this source path, so its sounds keep their bare names even though
  // the first movie's folder has a file called a.wav.
  publish::PublishedMovie two{"C:\\old\\scene.mv", one_item_movie(), {0}};
  two.movie.items[0].start_frame = 3;  // frames 0 .. 11
  // The start of -5 is raised to 0 and the huge end is cut to the movie's last frame, 11.
  two.movie.sounds = {{"b.wav", -5, 4, false}, {"a.wav", 6, 2000000000, true}};
  // The movies last 10, 12 and 10 frames, so they start at 0, 10 and 22. The first one is used
  // twice to show that its sounds move with each showing.
  f.movies = {one, two, one};
  const std::string pub = dir_ + "/pub/show.pub";
  const video::SoundTrack t = publish::video_sound_track(f, pub);
  EXPECT_EQ(t.folder, base::folder_of(pub));
  const std::string a = dir_ + "/src/a.wav";
  // Movie-relative frames plus the movie's start: 6 to 11 in the second movie becomes 16 to 21,
  // and 3 to 9 in the third becomes 25 to 31.
  const std::vector<movie::Sound> want = {
      {a, 3, 9, true}, {"b.wav", 10, 14, false}, {"a.wav", 16, 21, true}, {a, 25, 31, true}};
  EXPECT_EQ(t.sounds, want);
}

}  // namespace
