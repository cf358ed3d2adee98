/*
 * Checks how BMP pictures are written, read, named and converted, and which messages a failure
 * raises. One tiny image exists in two forms, as a Picture and as the 78 bytes of its file: the
 * writing tests go from the first to the second, and the reading tests parse the bytes, often with
 * one field changed. Tests that write files do so in a scratch folder, so they can also check that
 * nothing is left behind. The last group runs over a shared set of real files and is skipped when
 * that set is absent.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/le_io.h"
#include "base/notify.h"
#include "image/image_file.h"
#include "support/file_size_limit.h"
#include "test_files.h"
#include "support/testdata.h"

namespace {

using image::Picture;
using image_test::MessageLog;
using image_test::read_bytes;
using image_test::scratch_folder;
using image_test::testdata;
using image_test::write_bytes;
using Px = std::array<uint8_t, 3>;

// A 3 x 2 picture, blue-green-red pixels 1..18 in file order, at 2952 pixels per metre.
Picture small_picture() {
  Picture pic = image::make_picture(3, 2, image::kSystemResolution);
  uint8_t v = 1;
  // Pixel (x, y) starts at value 1 + 3 * (3 * y + x), so (2, 1) holds 16, 17, 18. Row 0 is the
  // bottom row, matching the order of the rows in the file.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x, v += 3) image::put_pixel(pic, x, y, {v, uint8_t(v + 1), uint8_t(v + 2)}, image::PixelOrder::kAsGiven);
  return pic;
}

// The same picture as a BMP file, written down byte by byte from the file layout.
const std::vector<uint8_t> kSmallBmp = {
    'B', 'M', 0x4E, 0, 0, 0,  // file size 54 + 24
    0, 0, 0, 0,               // reserved
    0x36, 0, 0, 0,            // pixel data at 54
    0x28, 0, 0, 0,            // header size 40
    3, 0, 0, 0,               // width
    2, 0, 0, 0,               // height, bottom row first
    1, 0, 24, 0,              // planes, bits per pixel
    0, 0, 0, 0,               // no compression
    24, 0, 0, 0,              // image size: 2 rows of 12 bytes
    0x88, 0x0B, 0, 0,         // 2952 pixels per metre
    0x88, 0x0B, 0, 0,
    0, 0, 0, 0,               // colours used
    0, 0, 0, 0,               // important colours
    1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
    10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0,
};

// A failed lookup is reported with its coordinates but does not stop the test; the caller then
// compares against zeros.
Px pixel(const Picture& pic, int x, int y) {
  Px out{};
  EXPECT_EQ(image::get_pixel(pic, x, y, out), 0) << x << "," << y;
  return out;
}

TEST(ImageWriteBmp, WritesTheFileLayoutByteForByte) {
  auto dir = scratch_folder();
  ASSERT_EQ(image::write_bmp_file((dir / "small.bmp").string(), small_picture()), 0);
  EXPECT_EQ(read_bytes(dir / "small.bmp"), kSmallBmp);
  EXPECT_FALSE(std::filesystem::exists(dir / "small.bmp.tmp~"));
  // Counting the entries catches a leftover under any name, not just the temporary one checked
  // above.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST(ImageWriteBmp, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  auto dir = scratch_folder();
  const std::string name = (dir / "small.bmp").string();
  ASSERT_EQ(image::write_bmp_file(name, small_picture()), 0);
  // Each row takes 192 bytes, so the picture needs 12288 bytes of pixels, far beyond the limit set
  // below.
  const Picture bigger = image::make_picture(64, 64, image::kSystemResolution);
  std::string error;
  {
    qortest::FileSizeLimit disk_full(100);  // the headers fit, the rows do not
    // The limit must cover this call alone; the inner block ends it before the file is read back
    // and the next write is tried.
    EXPECT_EQ(image::write_bmp_file(name, bigger, &error), -1);
  }
  EXPECT_NE(error.find(name), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  // The earlier picture must survive whole, which rules out writing straight over the old file.
  EXPECT_EQ(read_bytes(dir / "small.bmp"), kSmallBmp);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  // Cleared so that the next check can only match text from the second call.
  error.clear();
  EXPECT_EQ(image::write_bmp_file((dir / "missing" / "a.bmp").string(), bigger, &error), -1);
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
}

TEST(ImageWriteBmp, SizeFieldZeroWritesTheComputedSize) {
  Picture pic = small_picture();
  // A zero in this field is allowed for uncompressed pictures, so the encoder has to work out the
  // 2 * 12 = 24 bytes from width and height.
  pic.header.size_image = 0;
  auto bytes = image::encode_bmp(pic);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), kSmallBmp.size());
  // Byte 34 is the low byte of the image size field, which holds 24 in the reference bytes.
  EXPECT_EQ((*bytes)[34], 0);  // the field is written as it stands
  EXPECT_TRUE(std::equal(bytes->begin() + 54, bytes->end(), kSmallBmp.begin() + 54));
}

TEST(ImageWriteBmp, FailsWithoutWritingWhatThePictureDoesNotHold) {
  auto dir = scratch_folder();
  Picture short_buffer = small_picture();
  // Two rows of 12 bytes need 24, so the header now promises 4 bytes more than the buffer holds.
  short_buffer.pixels.resize(20);
  EXPECT_EQ(image::write_bmp_file((dir / "a.bmp").string(), short_buffer), -1);
  Picture paletted = small_picture();
  paletted.header.bit_count = 8;  // needs a colour table the picture does not have
  EXPECT_EQ(image::write_bmp_file((dir / "b.bmp").string(), paletted), -1);
  EXPECT_EQ(image::write_bmp_file((dir / "no-such-folder" / "c.bmp").string(), small_picture()), -1);
  // All three failures must leave neither a target file nor a temporary one.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(ImageReadBmp, ReadsTheWrittenLayoutBack) {
  auto pic = image::parse_bmp(kSmallBmp);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->header.width, 3);
  EXPECT_EQ(pic->header.height, 2);
  EXPECT_EQ(pic->header.x_pels_per_meter, 2952);
  // The whole buffers are compared, so the three padding bytes at the end of each row must be zero
  // on both sides as well.
  EXPECT_EQ(pic->pixels, small_picture().pixels);
}

TEST(ImageReadBmp, SizeFieldZeroUsesTheComputedSize) {
  std::vector<uint8_t> file = kSmallBmp;
  // The size 24 fits in the lowest byte of the little-endian field, so clearing this one byte
  // makes the field zero.
  file[34] = 0;
  auto pic = image::parse_bmp(file);
  ASSERT_TRUE(pic);
  // The header keeps the zero it was read with; the computed size is used for the pixels but not
  // stored back.
  EXPECT_EQ(pic->header.size_image, 0u);
  EXPECT_EQ(pixel(*pic, 2, 1), (Px{16, 17, 18}));
}

TEST(ImageReadBmp, TruncatedFileKeepsAtLeastHalfWithBlackRows) {
  std::vector<uint8_t> file = kSmallBmp;
  file.resize(54 + 12);  // exactly half of the pixels: the bottom row
  auto pic = image::parse_bmp(file);
  ASSERT_TRUE(pic);
  // The file starts with the bottom row, so a cut takes the upper rows: row 0 is kept and row 1 is
  // filled with zeros.
  EXPECT_EQ(pixel(*pic, 2, 0), (Px{7, 8, 9}));
  EXPECT_EQ(pixel(*pic, 0, 1), (Px{0, 0, 0}));
  // The buffer has its full size in spite of the cut, so lookups in the missing row stay within
  // it.
  ASSERT_EQ(pic->pixels.size(), 24u);

  // With 11 of 24 bytes, one less than half, the file is refused rather than filled up.
  file.resize(54 + 11);
  EXPECT_FALSE(image::parse_bmp(file));
}

TEST(ImageReadBmp, TopDownRowsAreTurnedBottomUp) {
  std::vector<uint8_t> file = kSmallBmp;
  // Offset 22 is the height field; a negative height means that the first row in the file is the
  // top one.
  base::store_i32(file.data() + 22, -2);
  auto pic = image::parse_bmp(file);
  ASSERT_TRUE(pic);
  // The height must turn positive together with the reordering of the rows, or a later reader
  // would flip them again.
  EXPECT_EQ(pic->header.height, 2);
  // The second row of the file, 10 to 18, is now the bottom row.
  EXPECT_EQ(pixel(*pic, 0, 0), (Px{10, 11, 12}));
  EXPECT_EQ(pixel(*pic, 0, 1), (Px{1, 2, 3}));
}

// A 2 x 1 picture of 32 bits per pixel with bit-field masks after the 40-byte header.
std::vector<uint8_t> bit_field_bmp(uint32_t red_mask) {
  base::ByteWriter w;
  // 19778 is 0x4D42, which comes out in little-endian order as the letters B and M.
  w.u16(19778);
  w.u32(14 + 40 + 12 + 8);
  w.u32(0);
  // The pixels start at 66, after the 12 bytes of masks; an offset of 54 would make the masks read
  // as pixels.
  w.u32(14 + 40 + 12);
  for (uint32_t v : {40u, 2u, 1u}) w.u32(v);
  w.u16(1);
  w.u16(32);
  // Compression 3 says that masks follow the header, and 8 is the size of two 4-byte pixels.
  for (uint32_t v : {3u, 8u, 2835u, 2835u, 0u, 0u}) w.u32(v);
  for (uint32_t mask : {red_mask, 0x0000FF00u, 0x000000FFu}) w.u32(mask);
  // Read as a little-endian number the first pixel is 0xAA030201, so the masks pick blue 1, green
  // 2 and red 3. No mask covers the fourth byte.
  for (uint8_t b : {1, 2, 3, 0xAA, 4, 5, 6, 0xBB}) w.u8(b);
  return w.data();
}

TEST(ImageReadBmp, ThirtyTwoBitsWithByteMasksBecome24Bit) {
  auto pic = image::parse_bmp(bit_field_bmp(0x00FF0000u));
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->header.bit_count, 24);
  EXPECT_EQ(pic->header.compression, 0u);
  // Dropping each fourth byte leaves 6 bytes in the row, which are padded to 8 to keep rows a
  // multiple of four.
  EXPECT_EQ(pic->pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
  // Other masks are not converted: the header stays, without pixels.
  auto other = image::parse_bmp(bit_field_bmp(0xFF000000u));
  // The result is a picture even though nothing was decoded, so success alone does not tell a
  // caller that there are pixels.
  ASSERT_TRUE(other);
  EXPECT_EQ(other->header.bit_count, 32);
  EXPECT_TRUE(other->pixels.empty());
}

TEST(ImageReadBmp, DamagedHeadersGiveNoPicture) {
  // Each case puts one value of 2 or 4 bytes at offset `at` of a valid file. The last one is
  // within the width limit, but two rows of 16384 pixels need 98304 bytes and the file has 24.
  struct Case { const char* what; size_t at; int bytes; int64_t value; };
  const Case cases[] = {
      {"signature", 0, 2, 0x4D43},
      {"pixel offset inside the header", 10, 4, 40},
      {"pixel offset past the end", 10, 4, 1000},
      {"header size of OS/2 1.x", 14, 4, 12},
      {"header size unknown", 14, 4, 66},
      {"zero width", 18, 4, 0},
      {"negative width", 18, 4, -3},
      {"width over the limit", 18, 4, 16385},
      {"zero height", 22, 4, 0},
      {"height over the limit", 22, 4, 3000000},
      {"top-down height over the limit", 22, 4, -16385},
      {"planes", 26, 2, 3},
      {"bits per pixel", 28, 2, 30000},
      {"wide enough to need more data", 18, 4, 16384},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps the damage to one field, so a refusal can only come from that
    // field.
    std::vector<uint8_t> file = kSmallBmp;
    // The width of the store matters: four bytes written at offset 26 would also overwrite the
    // bits per pixel, and the planes case would then test two faults at once.
    if (c.bytes == 2) base::store_u16(file.data() + c.at, uint16_t(c.value));
    else base::store_i32(file.data() + c.at, int32_t(c.value));
    EXPECT_FALSE(image::parse_bmp(file)) << c.what;
  }
  // 53 bytes is one short of the 14-byte file header and the 40-byte picture header.
  EXPECT_FALSE(image::parse_bmp(std::vector<uint8_t>(kSmallBmp.begin(), kSmallBmp.begin() + 53)));
}

TEST(ImageReadImageFile, ChoosesJpegByTheLetterAfterTheLastDot) {
  struct Case { const char* name; bool jpeg; };
  // A dot in a folder name does not count, so "dir.jpg/noext" is no JPEG, and with several dots in
  // the file name the last one decides.
  const Case cases[] = {{"a.JPG", true}, {"a.jpeg", true}, {"a.jfif", true}, {"a.bmp", false},
                        {"noext", false}, {"dir.jpg/noext", false}, {"C:\\x.jpg\\pic.BMP", false},
                        {"two.jpg.bmp", false}, {"two.bmp.jpg", true}};
  for (const Case& c : cases) EXPECT_EQ(image::is_jpeg_name(c.name), c.jpeg) << c.name;

  // A BMP under a name with no dot is read as BMP; BMP bytes named .JPG are not.
  auto dir = scratch_folder();
  write_bytes(dir / "picture", kSmallBmp);
  write_bytes(dir / "picture.JPG", kSmallBmp);
  EXPECT_TRUE(image::read_image_file((dir / "picture").string()));
  // Created after the two good setups, the log has to show only what the wrongly named file
  // causes.
  MessageLog log;
  EXPECT_FALSE(image::read_image_file((dir / "picture.JPG").string()));
  EXPECT_EQ(log.codes, std::vector<int>{image::kMessageJpegFailed});
}

TEST(ImageReadImageFile, MissingTextureFileShowsMessage97Once) {
  MessageLog log;
  // The flag asks for the message and is cleared by the read that shows it. The second call
  // therefore finds it false and stays silent, and the third passes no flag at all, which leaves
  // one code in the log.
  bool opening_texture = true;
  EXPECT_FALSE(image::read_image_file("/nonexistent/qor/tex.bmp", &opening_texture));
  EXPECT_FALSE(opening_texture);
  EXPECT_FALSE(image::read_image_file("/nonexistent/qor/tex.bmp", &opening_texture));
  EXPECT_FALSE(image::read_image_file("/nonexistent/qor/tex.jpg"));
  EXPECT_EQ(log.codes, std::vector<int>{image::kMessageOpenTextureFailed});
}

// Bad picture files: the reader tells why (file, what, byte) and shows no message.
TEST(ImageReadPicture, BadFilesGiveTheirReasonAndNoMessage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool write;
    std::string what;  // the start of the reason
    int64_t offset;
  };
  std::vector<uint8_t> wide = kSmallBmp;
  base::store_i32(wide.data() + 18, 20000);
  // These 64 bytes are the 54 of the headers and 10 of pixel data, less than the half that would
  // be accepted. The reason is expected to point at offset 64, where the data ends.
  const std::vector<uint8_t> cut(kSmallBmp.begin(), kSmallBmp.begin() + 64);
  const std::vector<Case> cases = {
      {"missing.bmp", {}, false, "no such file", -1},
      {"empty.bmp", {}, true, "the file is empty", -1},
      {"text.bmp", std::vector<uint8_t>(60, 'x'), true, "not a BMP file", 0},
      {"wide.bmp", wide, true, "width 20000 is not 1..16384", 18},
      {"cut.bmp", cut, true, "holds 10 of the 24 bytes of pixel data", 64},
      {"empty.jpg", {}, true, "the file is empty", -1},
      // libjpeg's own words, at the start of what it could not take.
      {"garbage.jpg", std::vector<uint8_t>(100, 0x55), true, "Not a JPEG file", 0},
  };
  auto dir = scratch_folder();
  MessageLog log;
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    // The missing file is the one case left unwritten; an empty file is a different fault with its
    // own reason.
    if (c.write) write_bytes(path, c.bytes);
    base::Result<Picture> pic = image::read_picture(path);
    // An assert, because the status checks below mean something only when the read failed.
    ASSERT_FALSE(pic) << c.name;
    EXPECT_EQ(pic.status().file, path);
    // rfind with position 0 can only match at the very start, so this is a prefix test and the
    // reason may go on with further detail.
    EXPECT_EQ(pic.status().what.rfind(c.what, 0), 0u) << c.name << ": " << pic.status().what;
    // An offset of -1 marks faults of the file as a whole, for which no byte position is checked.
    if (c.offset >= 0) {
      EXPECT_EQ(pic.status().where.offset, c.offset) << c.name;
    }
  }
  EXPECT_TRUE(log.codes.empty());
}

TEST(ImageReadImageFile, UndecodableJpegShowsMessage73WithItsReasonInTheStatusLine) {
  auto dir = scratch_folder();
  write_bytes(dir / "garbage.jpg", std::vector<uint8_t>(100, 0x55));
  std::vector<std::string> lines;
  // The handler refers to the local `lines`, so it has to be removed before this test returns.
  base::set_status_line_handler([&](const std::string& text) { lines.push_back(text); });
  MessageLog log;
  const base::Result<Picture> pic = image::read_image_file((dir / "garbage.jpg").string());
  base::set_status_line_handler({});
  EXPECT_FALSE(pic);
  EXPECT_EQ(log.codes, std::vector<int>{image::kMessageJpegFailed});
  // The status line must repeat the reason in the result exactly, and once. The assert also guards
  // the access to lines[0] below.
  ASSERT_EQ(lines, std::vector<std::string>{pic.status().to_text()});
  EXPECT_EQ(lines[0].rfind((dir / "garbage.jpg").string() + ": Not a JPEG file", 0), 0u) << lines[0];
}

TEST(ImageConvertToBmp, NameEndsInBmpAfterItsFirstDot) {
  struct Case { const char* in; const char* out; };
  // The first dot of the file name is where the name is cut, so "a.b.bmp" becomes "a.bmp", while
  // the dot in the folder "/p.q/" is left alone. An extension that is already BMP in capitals is
  // kept as it is.
  const Case cases[] = {{"/p/a.bmp", "/p/a.bmp"},     {"/p/a.BMP", "/p/a.BMP"}, {"/p/a.jpg", "/p/a.bmp"},
                        {"/p/a", "/p/a.bmp"},         {"/p/a.b.bmp", "/p/a.bmp"},
                        {"/p.q/a.tex", "/p.q/a.bmp"}};
  for (const Case& c : cases) EXPECT_EQ(image::bmp_name_for(c.in), c.out) << c.in;
}

TEST(ImageConvertToBmp, WritesTheReadPictureAndTellsOfTheNewName) {
  auto dir = scratch_folder();
  write_bytes(dir / "in.bmp", kSmallBmp);
  MessageLog log;
  // The target "out.pic" is saved as "out.bmp", and the first message tells of that changed name.
  EXPECT_EQ(image::convert_picture_to_bmp((dir / "in.bmp").string(), (dir / "out.pic").string()), 0);
  EXPECT_EQ(read_bytes(dir / "out.bmp"), kSmallBmp);
  EXPECT_EQ(image::convert_picture_to_bmp((dir / "none.bmp").string(), (dir / "x.bmp").string()), -1);
  // The order counts: the saved message belongs to the first call and the missing texture message
  // to the failed second one.
  EXPECT_EQ(log.codes, (std::vector<int>{image::kMessageSavedAsBmp, image::kMessageMissingTexture}));
}

// The shared BMP test set: what the program reads, and what it refuses.
enum class Outcome { kDecoded, kNotDecoded };

// Entries that are not decoded leave width and height out, which makes them zero; the test reads
// them for decoded files only.
struct SuiteFile {
  const char* name;
  Outcome outcome;
  int width, height;
};

const SuiteFile kSuite[] = {
    {"vgl_6434_0018a.bmp", Outcome::kDecoded, 119, 96},
    {"bmpsuite/g/rgb24.bmp", Outcome::kDecoded, 127, 64},
    {"bmpsuite/g/rgb32.bmp", Outcome::kDecoded, 127, 64},
    {"bmpsuite/q/rgb32fakealpha.bmp", Outcome::kDecoded, 127, 64},
    {"bmpsuite/q/rgb24largepal.bmp", Outcome::kDecoded, 127, 64},
    {"bmpsuite/g/pal1.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal4rle.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal8-0.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal8.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal8os2.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal8rle.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal8topdown.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal8v5.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/pal8w126.bmp", Outcome::kNotDecoded},
    {"bmpsuite/g/rgb16-565.bmp", Outcome::kNotDecoded},
    {"bmpsuite/q/pal8offs.bmp", Outcome::kNotDecoded},
    {"bmpsuite/q/pal8os2v2-40sz.bmp", Outcome::kNotDecoded},
    {"bmpsuite/q/rgb24jpeg.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/badbitcount.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/badbitssize.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/badfilesize.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/badheadersize.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/badplanes.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/badrle.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/badwidth.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/pal8badindex.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/reallybig.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/rletopdown.bmp", Outcome::kNotDecoded},
    {"bmpsuite/b/shortfile.bmp", Outcome::kNotDecoded},
};

TEST(ImageBmpSuite, EveryFileIsReadOrRefusedCleanly) {
  QOR_SKIP_WITHOUT_TESTDATA();
  for (const SuiteFile& f : kSuite) {
    SCOPED_TRACE(f.name);
    // Taking the result as an optional drops the reason for a refusal, which this test does not
    // look at.
    std::optional<Picture> pic = image::read_image_file(testdata(f.name));
    if (f.outcome == Outcome::kDecoded) {
      // An assert ends the whole test here, so the files after the first undecoded one are not
      // tried.
      ASSERT_TRUE(pic);
      EXPECT_EQ(pic->header.width, f.width);
      EXPECT_EQ(pic->header.height, f.height);
      EXPECT_EQ(pic->header.bit_count, 24);
      // Rows are padded to four bytes: 127 pixels take 381 bytes, stored as 384, so 64 rows make
      // 24576.
      EXPECT_EQ(pic->pixels.size(), image::row_stride(f.width) * size_t(f.height));
      continue;
    }
    // Refused outright, or only the header: the callers see a depth other than 24 bits and
    // refuse it, and nothing can index pixels that are not there.
    if (pic) {
      EXPECT_NE(pic->header.bit_count, 24);
      EXPECT_TRUE(pic->pixels.empty());
      EXPECT_FALSE(image::has_pixels(*pic));
      EXPECT_FALSE(image::encode_bmp(*pic));
    }
  }
}

TEST(ImageBmpSuite, KnownPixelValues) {
  QOR_SKIP_WITHOUT_TESTDATA();
  auto rgb24 = image::read_image_file(testdata("bmpsuite/g/rgb24.bmp"));
  auto vgl = image::read_image_file(testdata("vgl_6434_0018a.bmp"));
  ASSERT_TRUE(rgb24 && vgl);
  EXPECT_EQ(pixel(*rgb24, 0, 0), (Px{0x00, 0x00, 0x00}));
  EXPECT_EQ(pixel(*rgb24, 1, 0), (Px{0x08, 0x08, 0x00}));
  // Row 63 is the top row of 64, and the bytes are in blue-green-red order, so this corner is pure
  // red.
  EXPECT_EQ(pixel(*rgb24, 0, 63), (Px{0x00, 0x00, 0xFF}));
  EXPECT_EQ(pixel(*vgl, 0, 0), (Px{0x6B, 0x6B, 0x6B}));
  EXPECT_EQ(pixel(*vgl, 0, 95), (Px{0x85, 0x64, 0x00}));
}

TEST(ImageBmpSuite, ThirtyTwoBitAndPalettedTwinsMatchThe24BitPicture) {
  QOR_SKIP_WITHOUT_TESTDATA();
  auto want = image::read_image_file(testdata("bmpsuite/g/rgb24.bmp"));
  ASSERT_TRUE(want);
  for (const char* twin : {"bmpsuite/g/rgb32.bmp", "bmpsuite/q/rgb32fakealpha.bmp", "bmpsuite/q/rgb24largepal.bmp"}) {
    auto pic = image::read_image_file(testdata(twin));
    ASSERT_TRUE(pic) << twin;
    // Comparing whole buffers also proves that the fourth byte of the 32-bit files and the colour
    // table of the 24-bit one leave no trace in the pixels.
    EXPECT_EQ(pic->pixels, want->pixels) << twin;
  }
}

TEST(ImageBmpSuite, Real24BitFilesWriteBackByteForByte) {
  QOR_SKIP_WITHOUT_TESTDATA();
  for (const char* name : {"vgl_6434_0018a.bmp", "bmpsuite/g/rgb24.bmp", "bmpsuite/q/rgb24largepal.bmp"}) {
    std::vector<uint8_t> file = read_bytes(testdata(name));
    auto pic = image::parse_bmp(file);
    ASSERT_TRUE(pic) << name;
    auto written = image::encode_bmp(*pic);
    ASSERT_TRUE(written) << name;
    // Equality covers the whole file, so header fields and whatever lies between the headers and
    // the pixels must survive reading and writing too.
    EXPECT_EQ(*written, file) << name;
  }
}

TEST(ImageBmpSuite, TruncatedRealFileKeepsItsRows) {
  QOR_SKIP_WITHOUT_TESTDATA();
  std::vector<uint8_t> file = read_bytes(testdata("bmpsuite/g/rgb24.bmp"));
  auto full = image::parse_bmp(file);
  const size_t stride = image::row_stride(127);
  // The cut falls 5 bytes into row 40. The 15365 bytes left are more than half of 24576, so the
  // file is still accepted.
  file.resize(54 + 40 * stride + 5);
  auto cut = image::parse_bmp(file);
  ASSERT_TRUE(full && cut);
  // Even the 5 bytes of the broken row are kept; zeros begin at exactly the first missing byte.
  EXPECT_TRUE(std::equal(cut->pixels.begin(), cut->pixels.begin() + long(40 * stride + 5), full->pixels.begin()));
  EXPECT_TRUE(std::all_of(cut->pixels.begin() + long(40 * stride + 5), cut->pixels.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
