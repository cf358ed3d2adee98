/*
 * Checks that the path helpers keep folder names apart from the file name and accept both slash
 * and backslash as separators.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(ChangeExtension, WorksOnTheFileNamePartOnly) {
  struct Case { const char* path; const char* ext; const char* want; };
  // The cut is at the first dot of the file name, so run.batch.txt with txt gives run.txt; an
  // empty extension drops the dot too.
  const Case cases[] = {
      {"/home/a.b/model.tri", "gea", "/home/a.b/model.gea"},
      {"/home/a.b/model", "gea", "/home/a.b/model.gea"},
      {"C:\\my.models\\car.TRI", "geb", "C:\\my.models\\car.geb"},
      {"run.batch.txt", "txt", "run.txt"},
      {"x.tri", "", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::change_extension(c.path, c.ext), c.want) << c.path;
}

TEST(PathParts, SplitOnBothSeparators) {
  EXPECT_EQ(base::file_name_of("C:\\a\\b.JPG"), "b.JPG");
  EXPECT_EQ(base::folder_of("/x/y/b.jpg"), "/x/y/");
  EXPECT_EQ(base::lower_extension_of("/x.d/b.JPeG"), "jpeg");
  EXPECT_EQ(base::extension_of("/x.d/noext"), "");
  EXPECT_EQ(base::to_local_path("models\\car.tri"), "models/car.tri");
}

}  // namespace
