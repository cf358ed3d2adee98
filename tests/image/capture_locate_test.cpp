/*
 * Covers saving the model window as a picture and searching for a data file that has moved. For
 * the first, a reader function stands in for the screen and gives red-green-blue rows, which the
 * capture must turn into a blue-green-red BMP file. For the second, each test builds a small
 * folder tree, sets up a context whose callbacks record into an Asked, and calls the search, which
 * answers through its return value and by changing the name in place. The callbacks and the
 * message handler hold references to that Asked, so it has to live as long as they can be called.
 */
#include <gtest/gtest.h>

#include "base/notify.h"
#include "image/capture.h"
#include "image/image_file.h"
#include "image/locate.h"
#include "test_files.h"

namespace {

using image_test::read_bytes;
using image_test::scratch_folder;
using image_test::write_bytes;

// A back buffer whose pixel (x, y) is red x, green y, blue 200, in the pack layout
// glReadPixels gives with alignment 4.
bool pattern_reader(int width, int height, std::span<uint8_t> out) {
  // Rows are padded to four bytes, so 3 pixels take 12. A buffer of another size makes the read
  // fail, and with it the capture, instead of being overrun.
  const size_t stride = image::row_stride(width);
  if (out.size() != stride * size_t(height)) return false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = out.data() + size_t(y) * stride + size_t(3) * size_t(x);
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 200;
    }
  }
  return true;
}

TEST(ImageCapture, WritesTheWindowFourPixelsSmallerAsBlueGreenRed) {
  auto dir = scratch_folder();
  const std::string name = (dir / "shot001.bmp").string();
  // A window of 7 by 6 gives a picture of 3 by 2, small enough to check single bytes.
  ASSERT_EQ(image::capture_model_window(name, 7, 6, pattern_reader), 0);
  std::vector<uint8_t> file = read_bytes(name);
  ASSERT_EQ(file.size(), 54u + 24u);
  auto pic = image::parse_bmp(file);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->header.width, 3);
  EXPECT_EQ(pic->header.height, 2);
  EXPECT_EQ(pic->header.size_image, 24u);
  EXPECT_EQ(pic->header.x_pels_per_meter, 2952);
  // Row 1, pixel 2 sits at 54 + 12 + 6: blue, green, red.
  EXPECT_EQ(file[54 + 12 + 6], 200);
  EXPECT_EQ(file[54 + 12 + 7], 1);
  EXPECT_EQ(file[54 + 12 + 8], 2);
  // The nine colour bytes of row 0 are followed by three of padding. The reader does not set them,
  // so the zeros must come from the capture.
  EXPECT_EQ(file[54 + 9] | file[54 + 10] | file[54 + 11], 0);
}

TEST(ImageCapture, NothingIsWrittenWhenTheReadFailsOrTheWindowIsEmpty) {
  auto dir = scratch_folder();
  const std::string name = (dir / "x.bmp").string();
  auto failing = [](int, int, std::span<uint8_t>) { return false; };
  EXPECT_EQ(image::capture_model_window(name, 100, 100, failing), -1);
  // A width of 4 less the 4 pixels taken off leaves nothing to capture, even though the height is
  // fine.
  EXPECT_EQ(image::capture_model_window(name, 4, 100, pattern_reader), -1);
  // An empty reader must count as a failed read and not be called.
  EXPECT_EQ(image::capture_model_window(name, 100, 100, {}), -1);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

struct Asked {
  int calls = 0;
  std::vector<int> messages;
  std::string shown;
};

// A context whose dialog answers `answer` and records what happened.
image::LocateContext context(Asked& asked, std::optional<std::string> answer) {
  // The message handler is shared by the whole program, so each new context replaces the one
  // before it, and TearDown removes the last.
  base::set_message_handler([&asked](int code, const std::string&) {
    asked.messages.push_back(code);
    return base::kAnswerOk;
  });
  image::LocateContext ctx;
  ctx.show_missing = [&asked](const std::string& name) { asked.shown = name; };
  // `answer` is copied because the parameter ends with this function, while `asked` is a reference
  // so that the counts reach the test.
  ctx.ask = [&asked, answer](const std::string&, int kind) {
    ++asked.calls;
    EXPECT_EQ(kind, 3);
    return answer;
  };
  return ctx;
}

class ImageLocate : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_folder();
    std::filesystem::create_directories(dir_ / "models");
    std::filesystem::create_directories(dir_ / "backs");
    std::filesystem::create_directories(dir_ / "sub" / "tex.bmp");  // a folder is not a file
    write_bytes(dir_ / "models" / "wood.bmp", {1});
    write_bytes(dir_ / "backs" / "sky.jpg", {1});
    write_bytes(dir_ / "here.bmp", {1});
    // Noted before the search runs, so that TearDown can compare.
    cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    EXPECT_EQ(std::filesystem::current_path(), cwd_);  // the working folder never changes
    base::set_message_handler({});
  }
  // `rel` may hold backslashes. On Linux they are ordinary characters of a name, which is how the
  // tests form paths that do not exist until their separators are converted.
  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
  std::filesystem::path dir_;
  std::filesystem::path cwd_;
};

TEST_F(ImageLocate, FindsTheFileWhereItCanBe) {
  struct Case {
    const char* what;
    std::string name;
    int want;  // 0, -1, or 1 for "a positive offset"
    std::string found;
  };
  const std::string models = path("models/");
  const std::string backs = path("backs/");
  // The order of the search shows in the pairs: the name as given, then the model's folder, then
  // the reference folder. A bare name is not looked for in the last one, so "sky.jpg" is not found
  // although it lies there.
  const Case cases[] = {
      {"as it stands", path("here.bmp"), 0, path("here.bmp")},
      {"Windows separators of an existing file", path("backs\\sky.jpg"), 0, path("backs/sky.jpg")},
      {"beside the model, from a Windows path", "C:\\old\\textures\\wood.bmp", 0, models + "wood.bmp"},
      {"beside the model, from a Linux path", "/gone/wood.bmp", 0, models + "wood.bmp"},
      {"beside the model, bare name", "wood.bmp", 0, models + "wood.bmp"},
      {"in the reference folder", "D:\\pictures\\sky.jpg", 1, backs + "sky.jpg"},
      {"bare name not beside the model", "sky.jpg", -1, "sky.jpg"},
      {"nowhere", "C:\\x\\none.bmp", -1, "C:\\x\\none.bmp"},
      {"only a folder of that name", path("sub\\tex.bmp"), -1, path("sub\\tex.bmp")},
  };
  for (const Case& c : cases) {
    Asked asked;
    image::LocateContext ctx = context(asked, std::nullopt);
    // No car.tri is ever created; just the folder part of the model path is used.
    ctx.model_path = path("models/car.tri");
    ctx.reference_path = path("backs/sky.jpg");
    std::string name = c.name;
    int result = image::locate_data_file(name, false, 3, ctx);
    if (c.want == 1) {
      ASSERT_GT(result, 0) << c.what;
      // A positive result is the position of the bare file name inside the changed path.
      EXPECT_EQ(name.substr(size_t(result)), "sky.jpg") << c.what;
    } else {
      EXPECT_EQ(result, c.want) << c.what;
    }
    // A name that was not found must come back as it went in, separators included.
    EXPECT_EQ(name, c.found) << c.what;
    EXPECT_EQ(asked.calls, 0) << c.what;
  }
}

TEST_F(ImageLocate, WithoutAModelTheReferenceFolderIsTried) {
  Asked asked;
  image::LocateContext ctx = context(asked, std::nullopt);
  // The reference file does not exist and is written with a backslash, so the folder must be taken
  // from the text of the path.
  ctx.reference_path = path("backs\\old.jpg");
  std::string name = "C:\\pics\\sky.jpg";
  int result = image::locate_data_file(name, true, 3, ctx);
  ASSERT_GT(result, 0);
  EXPECT_EQ(name, path("backs/sky.jpg"));
  EXPECT_TRUE(image::can_open_for_reading(name));
}

TEST_F(ImageLocate, AsksTheUserLastAndTakesTheChoice) {
  Asked asked;
  image::LocateContext ctx = context(asked, path("here.bmp"));
  std::string name = "C:\\gone\\lost.bmp";
  EXPECT_EQ(image::locate_data_file(name, true, 3, ctx), image::kLocateChosen);
  EXPECT_EQ(name, path("here.bmp"));
  EXPECT_EQ(asked.calls, 1);
  // The name shown is the one that was lost, so it must be passed on before the choice replaces
  // it.
  EXPECT_EQ(asked.shown, "C:\\gone\\lost.bmp");
  EXPECT_EQ(asked.messages, std::vector<int>{image::kMessageFileOpenFailed});
}

TEST_F(ImageLocate, CancelledDialogOrNoAskingGivesNotFound) {
  // Cancelling and not asking must look the same to the caller; just the count of dialogs tells
  // them apart.
  for (bool ask : {true, false}) {
    Asked asked;
    image::LocateContext ctx = context(asked, std::nullopt);
    std::string name = "C:\\gone\\lost.bmp";
    EXPECT_EQ(image::locate_data_file(name, ask, 3, ctx), image::kLocateNotFound);
    EXPECT_EQ(name, "C:\\gone\\lost.bmp");
    EXPECT_EQ(asked.calls, ask ? 1 : 0);
  }
}

}  // namespace
