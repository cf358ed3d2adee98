/*
 * Pins the exact values, bits and text that the base helpers give back: little-endian reads up to
 * and past the end, a float's bit pattern through a write and a read, numbers as text with a space
 * on each side, and a file replaced by a shorter one.
 */
#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

TEST(ByteReader, ReadsLittleEndianAndStopsAtTheEnd) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3f, 0xff};
  base::ByteReader r(bytes);
  EXPECT_EQ(r.u32(), 0x04030201u);
  EXPECT_FLOAT_EQ(r.f32(), 1.0f);
  EXPECT_TRUE(r.ok());
  // The two 32-bit reads used eight of the nine bytes, so this read fails as a whole and gives 0.
  EXPECT_EQ(r.u16(), 0u);  // only one byte left
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(), 0u);  // stays failed
}

TEST(ByteWriter, FloatBitsPassThroughUnchanged) {
  // A signalling NaN pattern must survive a write and a read bit for bit.
  const uint32_t pattern = 0x7fa00001u;
  base::ByteWriter w;
  w.f32(base::bits_float(pattern));
  base::ByteReader r(w.data());
  EXPECT_EQ(base::float_bits(r.f32()), pattern);
}

TEST(NumberText, FormatsAsTheFilesExpect) {
  struct Case { double v; const char* text; };
  // Rounding can leave a whole number: 2.000000001 becomes 2, and -1e-9 becomes 0 without a minus
  // sign or an exponent.
  const Case cases[] = {
      {512, " 512 "}, {0, " 0 "}, {-3, " -3 "}, {1.5, " 1.5 "},
      {-0.25, " -0.25 "}, {0.1234567, " 0.123457 "}, {2.000000001, " 2 "}, {-1e-9, " 0 "},
  };
  for (const Case& c : cases) EXPECT_EQ(base::number_text(c.v), c.text) << c.v;
}

TEST(WriteFileAtomic, ReplacesTheFileAndLeavesNoTemporary) {
  auto dir = std::filesystem::temp_directory_path() / "qor_le_io_test";
  std::filesystem::create_directories(dir);
  auto file = dir / "a.bin";
  const uint8_t first[] = {1, 2, 3};
  const uint8_t second[] = {9};
  ASSERT_TRUE(base::safe_write(file, first));
  ASSERT_TRUE(base::safe_write(file, second));
  std::vector<uint8_t> back;
  ASSERT_TRUE(base::read_file(file, back));
  EXPECT_EQ(back, std::vector<uint8_t>{9});
  EXPECT_FALSE(std::filesystem::exists(dir / "a.bin.tmp~"));
  std::filesystem::remove_all(dir);
}

}  // namespace
