/*
 * Compares the project's JPEG reader with a plain libjpeg decode of the same file. The two results
 * are laid out differently: the reference has tight red-green-blue rows from the top, the Picture
 * has padded blue-green-red rows from the bottom, and differing_rows translates between them while
 * counting mismatches. The other tests cover refused, damaged, cut and oversized input, and which
 * of these raise a message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "base/notify.h"
#include "image/image_file.h"
#include "image/jpeg_reader.h"
#include "test_files.h"
#include "support/testdata.h"

namespace {

using image::Picture;
using image_test::MessageLog;
using image_test::read_bytes;
using image_test::scratch_folder;
using image_test::testdata;
using image_test::write_bytes;

// libjpeg's own decode of a file it accepts, as red-green-blue rows from the top, with
// the library's stock memory source; the reference our decoder must match.
struct Reference {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Reference reference_decode(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  // The stock error manager ends the process on a fatal error, so this function may only be given
  // files that libjpeg can decode. It must be set before the decompressor is created.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Reading the header sets the default output colours, so this has to come after it, and before
  // decompression starts. It makes greyscale files come out with three components as well.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  Reference ref{int(cinfo.output_width), int(cinfo.output_height), {}};
  ref.rgb.resize(size_t(ref.width) * size_t(ref.height) * 3);
  // jpeg_read_scanlines advances output_scanline itself, which both picks the next row of the
  // buffer and ends the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = ref.rgb.data() + size_t(cinfo.output_scanline) * size_t(ref.width) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return ref;
}

// Counts rows (from the top) where the picture differs from the reference.
int differing_rows(const Picture& pic, const Reference& ref, int top_rows) {
  int bad = 0;
  const size_t stride = image::row_stride(pic.header.width);
  for (int k = 0; k < top_rows; ++k) {
    // Row k from the top is stored at height - 1 - k: with 149 rows, the top one is row 148 of the
    // buffer. top_rows must therefore not exceed the height.
    const uint8_t* row = pic.pixels.data() + size_t(pic.header.height - 1 - k) * stride;
    const uint8_t* want = ref.rgb.data() + size_t(k) * size_t(ref.width) * 3;
    for (int x = 0; x < ref.width; ++x) {
      // Bytes 0 and 2 are swapped between the two layouts; green stays in the middle.
      if (row[3 * x] != want[3 * x + 2] || row[3 * x + 1] != want[3 * x + 1] || row[3 * x + 2] != want[3 * x]) {
        ++bad;
        // One wrong pixel is enough, so a row counts once however many differ.
        break;
      }
    }
  }
  return bad;
}

struct GoodJpeg {
  const char* name;
  int width, height;
};

const GoodJpeg kGood[] = {
    {"testorig.jpg", 227, 149},     {"testimgint.jpg", 227, 149},     {"testprog.jpg", 227, 149},
    {"testimgari.jpg", 227, 149},   {"jpg-gray.jpg", 32, 32},         {"restarts.jpg", 33, 33},
    {"jpg-size-1x1.jpg", 1, 1},     {"jpg-size-15x15.jpg", 15, 15},   {"extraneous-data.jpg", 16, 16},
};

TEST(ImageJpegSuite, GoodFilesDecodeLikeLibjpegItself) {
  QOR_SKIP_WITHOUT_TESTDATA();
  MessageLog log;
  for (const GoodJpeg& g : kGood) {
    SCOPED_TRACE(g.name);
    std::optional<Picture> pic = image::read_image_file(testdata(g.name));
    ASSERT_TRUE(pic);
    const image::ImageHeader& h = pic->header;
    EXPECT_EQ(h.width, g.width);
    EXPECT_EQ(h.height, g.height);
    EXPECT_EQ(h.header_size, 40u);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bit_count, 24);
    EXPECT_EQ(h.compression, 0u);
    // For a width of 227 a row takes 681 bytes, padded to 684, and 149 rows make 101916.
    EXPECT_EQ(h.size_image, image::row_stride(g.width) * size_t(g.height));
    EXPECT_EQ(h.x_pels_per_meter, 2800);
    EXPECT_EQ(h.y_pels_per_meter, 2800);
    EXPECT_EQ(pic->pixels.size(), h.size_image);
    EXPECT_EQ(differing_rows(*pic, reference_decode(read_bytes(testdata(g.name))), g.height), 0);
  }
  EXPECT_TRUE(log.codes.empty());
}

TEST(ImageJpegSuite, ProgressiveFileDecodesToTheSamePixelsAsItsBaselineTwin) {
  QOR_SKIP_WITHOUT_TESTDATA();
  auto baseline = image::read_image_file(testdata("testorig.jpg"));
  auto progressive = image::read_image_file(testdata("testprog.jpg"));
  ASSERT_TRUE(baseline && progressive);
  EXPECT_EQ(baseline->pixels, progressive->pixels);
}

TEST(ImageJpegSuite, GreyscaleBecomesGreyColourPixels) {
  QOR_SKIP_WITHOUT_TESTDATA();
  auto pic = image::read_image_file(testdata("jpg-gray.jpg"));
  ASSERT_TRUE(pic);
  int distinct = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      std::array<uint8_t, 3> px{};
      ASSERT_EQ(image::get_pixel(*pic, x, y, px), 0);
      EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]) << x << "," << y;
      // Counts the pixels that are neither black nor white. Without it a buffer left all zero
      // would pass as grey.
      distinct += px[0] != 0 && px[0] != 255;
    }
  }
  EXPECT_GT(distinct, 0);
}

TEST(ImageJpegSuite, UnsupportedFilesAreRefusedWithMessage73) {
  QOR_SKIP_WITHOUT_TESTDATA();
  for (const char* name : {"jpg-cmyk-1.jpg", "testorig12.jpg"}) {
    // A new log for each file, so that each must raise its own single message.
    MessageLog log;
    EXPECT_FALSE(image::read_image_file(testdata(name))) << name;
    EXPECT_EQ(log.codes, std::vector<int>{image::kMessageJpegFailed}) << name;
  }
}

TEST(ImageJpeg, MissingFileGivesNoPictureAndNoMessage) {
  MessageLog log;
  EXPECT_FALSE(image::read_image_file("/nonexistent/qor/pic.jpg"));
  EXPECT_TRUE(log.codes.empty());
}

TEST(ImageJpeg, FileThatEndsEarlyStillDecodesItsTopRows) {
  QOR_SKIP_WITHOUT_TESTDATA();
  std::vector<uint8_t> file = read_bytes(testdata("testorig.jpg"));
  // The reference is taken from the whole file, before the cut below.
  Reference full = reference_decode(file);
  file.resize(file.size() / 2);
  auto dir = scratch_folder();
  write_bytes(dir / "cut.jpeg", file);
  MessageLog log;
  auto pic = image::read_image_file((dir / "cut.jpeg").string());
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->header.width, 227);
  EXPECT_EQ(pic->header.height, 149);
  EXPECT_EQ(differing_rows(*pic, full, 32), 0);
  // Some later row has to differ, or the cut removed nothing that matters and the check above
  // proves little.
  EXPECT_GT(differing_rows(*pic, full, 149), 0);
  EXPECT_TRUE(log.codes.empty());
}

TEST(ImageJpeg, GarbageAndEmptyDataAreRefused) {
  QOR_SKIP_WITHOUT_TESTDATA();
  std::vector<uint8_t> file = read_bytes(testdata("testorig.jpg"));
  // In order: no data, a start marker alone, start and end markers with no picture between them, a
  // file cut within its first 20 bytes, and bytes without any marker.
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF, 0xD9},
      std::vector<uint8_t>(file.begin(), file.begin() + 20),
      std::vector<uint8_t>(100, 0x55),
  };
  for (const auto& data : cases) EXPECT_FALSE(image::decode_jpeg(data)) << data.size();
}

TEST(ImageJpeg, SidesBeyondTheLimitAreRefused) {
  QOR_SKIP_WITHOUT_TESTDATA();
  std::vector<uint8_t> file = read_bytes(testdata("testorig.jpg"));
  // The longer side is 227, so a limit of exactly that size still passes and one less is refused.
  EXPECT_TRUE(image::decode_jpeg(file, 227));
  EXPECT_FALSE(image::decode_jpeg(file, 226));
}

}  // namespace
