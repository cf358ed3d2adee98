// Model editing as a user plays it: the built qor, headless, deletes the sample
// car's cabin through Edit Model > Advanced Features and saves; the model file,
// the store and qortool info then agree on the new counts, and opening the car
// again shows the edited model.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/connectivity.h"
#include "model/tri_file.h"
#include "models/edit_menu.h"
#include "store/record_store.h"
#include "support/headless.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Ran = qortest::ProgramRun;

// Runs bin/<program>; its standard output joins the log (qortool prints there).
Ran run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  return qortest::run_program(program, args, cwd, true);
}

std::string write_batch(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<uint32_t> stored_geometry(const std::string& gea) {
  store::RecordStore st;
  std::vector<uint32_t> words;
  EXPECT_GE(st.open(gea, store::OpenMode::kReadOnly), 0);
  st.read_sub_records(2, 1, words);
  return words;
}

TEST(EditRoad, APlayedDeletionIsSavedRebuiltAndReopened) {
  const std::string dir = qortest::temp_folder("edit-road");
  fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/car.tri", dir + "/car.tri");
  // Models, Open Model "car.tri", Edit Model, Advanced Features, Delete a set of
  // Triangles, 100; a click on the cabin, Yes, a right click; Save (leaves and
  // rebuilds); Previous Menu twice; Exit.
  const std::string road = write_batch(dir, "road.txt", 
      "< 0 0 \x01  0 0 \x01 car.tri\0 0 0 \x03  0 0 \x02  0 0 \x03  0 0 \x03  420 220 1  0 0 \x01  420 220 2 "s
      " 0 0 \x0a  0 0 \x06  0 0 \x0c  0 0 \x07 >\r"s);
  const Ran edit = run("qor", {"--play", road, "--batch-delay", "0"}, dir);
  ASSERT_EQ(edit.exit_code, 0) << edit.log;
  EXPECT_NE(edit.log.find("message 6: Data saved"), std::string::npos) << edit.log;
  EXPECT_EQ(edit.log.find("playback ended"), std::string::npos) << edit.log;
  EXPECT_FALSE(fs::exists(dir + "/car~.gea")) << "the store was committed";

  // The cabin was a box of 12 triangles; the rebuilt file is a 0-based version-1 file.
  base::Result<model::TriFile> file = model::read_tri_file(dir + "/car.tri");
  ASSERT_TRUE(file) << file.status().to_text();
  EXPECT_EQ(file->nt, 424 - 12);
  EXPECT_EQ(file->index_base, 0);
  EXPECT_FALSE(file->version2);
  const std::vector<uint32_t> geometry = stored_geometry(dir + "/car.gea");
  ASSERT_GE(geometry.size(), 4u);
  float nt = 0;
  std::memcpy(&nt, &geometry[2], 4);
  EXPECT_EQ(nt, float(file->nt));
  {
    store::RecordStore st;
    ASSERT_GE(st.open(dir + "/car.gea", store::OpenMode::kReadOnly), 0);
    model::Connectivity conn;
    EXPECT_TRUE(model::read_connectivity(st, file->nt, conn));
  }
  const Ran info = run("qortool", {"info", "car.tri"}, dir);
  EXPECT_EQ(info.exit_code, 0) << info.log;
  EXPECT_NE(info.log.find("\"triangles\": 412"), std::string::npos) << info.log;

  // Opening it again reads the edited model and changes nothing.
  const std::string reopen =
      write_batch(dir, "reopen.txt", "< 0 0 \x01  0 0 \x01 car.tri\0 0 0 \x0c  0 0 \x07 >\r"s);
  const Ran again = run("qor", {"--play", reopen, "--batch-delay", "0", "--snapshot", dir + "/again.png"}, dir);
  ASSERT_EQ(again.exit_code, 0) << again.log;
  EXPECT_EQ(stored_geometry(dir + "/car.gea"), geometry);
  auto car_grey = [](platform::Rgb c) {
    return c.r > 100 && c.r < 170 && std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 20;
  };
  EXPECT_GT(qortest::png_share(dir + "/again.png", car_grey), 0.02);
  fs::remove_all(dir);
}

}  // namespace
