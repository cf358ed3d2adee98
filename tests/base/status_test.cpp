/*
 * Checks how a failure is carried and shown: Status turns file, reason and place into one line of
 * text, Result holds either a value or such a Status, unreadable_file finds the reason from the
 * path, and report passes it to the status line, stderr and the message handler.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/notify.h"

namespace base {
namespace {

namespace fs = std::filesystem;

TEST(Status, TextNamesFileWhatAndWhere) {
  struct Case {
    Status status;
    const char* text;
  };
  // The place changes the layout. A line and column follow the file name as in /m/scene.wrl:12:7,
  // or are spelled out when there is no file; a byte offset goes in brackets at the end. Offset 0
  // is still printed, so it must differ from having no place.
  const Case cases[] = {
      {Status::failure("/m/grid.tri", "triangle count out of range", Where::at_byte(8)),
       "/m/grid.tri: triangle count out of range (at byte 8)"},
      {Status::failure("/m/scene.wrl", "USE of an unknown name: Box", Where::at_line(12, 7)),
       "/m/scene.wrl:12:7: USE of an unknown name: Box"},
      {Status::failure("/m/grid.gea", "the index file is shorter than its 16-byte header"),
       "/m/grid.gea: the index file is shorter than its 16-byte header"},
      // A place in a text wins over a byte offset; a file's first byte is a place too.
      {Status::failure("a.wrl", "x", {40, 2, 1}), "a.wrl:2:1: x"},
      {Status::failure("a.bmp", "not a BMP file", Where::at_byte(0)), "a.bmp: not a BMP file (at byte 0)"},
      {Status::failure({}, "list closed by '}'", Where::at_line(3, 14)), "line 3, column 14: list closed by '}'"},
      {Status::failure({}, "shorter than the 16-byte header", Where::at_byte(5)),
       "shorter than the 16-byte header (at byte 5)"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.text;
    EXPECT_EQ(c.status.to_text(), c.text);
  }
  EXPECT_TRUE(Status{}.ok());
  EXPECT_TRUE(bool(Status{}));
}

TEST(Status, ResultHoldsAValueOrTheReason) {
  Result<int> seven = 7;
  ASSERT_TRUE(seven);
  EXPECT_EQ(*seven, 7);
  EXPECT_TRUE(seven.status().ok());
  Result<std::string> none = Status::failure("f", "gone");
  EXPECT_FALSE(none);
  EXPECT_EQ(none.status().to_text(), "f: gone");
  // Converting to an optional keeps the value or its absence but loses the reason.
  const std::optional<std::string> dropped = none;
  EXPECT_FALSE(dropped);
}

TEST(Status, UnreadableFileSaysWhy) {
  const fs::path dir = fs::path(testing::TempDir()) / "qor_status_unreadable";
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.tri");
  // Ten bytes, so the limit of 4 passed below is exceeded.
  std::ofstream(dir / "big.bmp") << "0123456789";
  EXPECT_EQ(unreadable_file((dir / "none.tri").string()).what, "no such file");
  EXPECT_EQ(unreadable_file((dir / "folder.tri").string()).what, "a folder, not a file");
  EXPECT_EQ(unreadable_file((dir / "big.bmp").string(), 4).what, "larger than the 4 bytes a file may have");
  EXPECT_EQ(unreadable_file((dir / "none.tri").string()).file, (dir / "none.tri").string());
  fs::remove_all(dir);
}

TEST(Status, ReportPutsTheReasonInTheStatusLineAndOnStderrBeforeTheMessage) {
  std::vector<std::string> order;
  // Both handlers append to one list, which makes their relative order testable.
  set_status_line_handler([&](const std::string& text) { order.push_back("status " + text); });
  set_message_handler([&](int code, const std::string& detail) {
    order.push_back("message " + std::to_string(code) + " " + detail);
    return kAnswerCancel;
  });
  testing::internal::CaptureStderr();
  // The handler's answer comes back as the result of report, and the message gets the plain detail
  // while the reason goes to the status line.
  const int answer = report(14, Status::failure("/m/a.tri", "the file is empty"), "/m/a.tri");
  const std::string err = testing::internal::GetCapturedStderr();
  // The handlers refer to the local list, so they are taken out before the test returns; a later
  // report would otherwise write to a dead object.
  set_message_handler({});
  set_status_line_handler({});
  EXPECT_EQ(answer, kAnswerCancel);
  EXPECT_EQ(order, (std::vector<std::string>{"status /m/a.tri: the file is empty", "message 14 /m/a.tri"}));
  EXPECT_NE(err.find("/m/a.tri: the file is empty\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace base
