/*
 * Google Test cases that check how 24-bit pictures are stored, turned from blue-green-red to
 * red-green-blue, and resampled to texture or window sizes. Several start from numbered_picture(),
 * whose bytes are computed from each pixel's own position, so a wrong column, row or byte order
 * shows up in the compared values. pixel() reads one pixel back and records a failure when the
 * read is refused. Each test builds its own pictures, so they do not depend on the order they run
 * in.
 */
#include "image/picture.h"

#include <gtest/gtest.h>

namespace {

using image::Picture;
using Px = std::array<uint8_t, 3>;

// A 3 x 2 picture whose pixel (x, y) holds blue-green-red bytes {10x+1, 10x+2, 10y+3}.
Picture numbered_picture() {
  Picture pic = image::make_picture(3, 2, image::kSystemResolution);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The largest bytes are 22 and 13, so the casts lose nothing; pixel (2, 1), for example,
      // holds {21, 22, 13}.
      Px px{uint8_t(10 * x + 1), uint8_t(10 * x + 2), uint8_t(10 * y + 3)};
      EXPECT_EQ(image::put_pixel(pic, x, y, px, image::PixelOrder::kAsGiven), 0);
    }
  }
  return pic;
}

Px pixel(const Picture& pic, int x, int y) {
  Px out{};
  EXPECT_EQ(image::get_pixel(pic, x, y, out), 0) << x << "," << y;
  return out;
}

TEST(ImagePicture, ThreePixelRowsHaveTwelveByteStrideWithZeroFill) {
  Picture pic = numbered_picture();
  // Three pixels take 9 bytes and a row is filled up to a multiple of four, so 12 bytes, and two
  // rows take 24.
  EXPECT_EQ(image::row_stride(3), 12u);
  ASSERT_EQ(pic.pixels.size(), 24u);
  EXPECT_EQ(pic.header.size_image, 24u);
  // Row 1 starts at byte 12; bytes 9..11 are fill.
  EXPECT_EQ(pic.pixels[12], 1);
  EXPECT_EQ(pic.pixels[14], 13);
  // The OR is 0 only when all three fill bytes are 0.
  EXPECT_EQ(pic.pixels[9] | pic.pixels[10] | pic.pixels[11], 0);
  EXPECT_EQ(image::row_stride(1), 4u);
  EXPECT_EQ(image::row_stride(4), 12u);
}

TEST(ImagePicture, GetAndPutPixelRefuseEveryOutsidePosition) {
  Picture pic = numbered_picture();
  const Px px{1, 2, 3};
  // Position (3, 0) would land on fill bytes 9..11, still inside the buffer, so a check of the
  // byte offset alone would let it through; x and y each need their own range check.
  const int outside[][2] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {100, 1}, {2, 5}};
  for (const auto& p : outside) {
    Px out{};
    EXPECT_EQ(image::get_pixel(pic, p[0], p[1], out), -1) << p[0] << "," << p[1];
    EXPECT_EQ(image::put_pixel(pic, p[0], p[1], px, image::PixelOrder::kAsGiven), -1);
  }
  // A valid pixel must still hold its old value after the refused writes.
  EXPECT_EQ(pixel(pic, 2, 1), (Px{21, 22, 13}));
  // A picture whose buffer is shorter than its header says gives no pixel at all.
  Picture header_only;
  header_only.header = image::make_header(3, 2, 0);
  Px out{};
  EXPECT_EQ(image::get_pixel(header_only, 0, 0, out), -1);
}

TEST(ImagePicture, PutPixelStoresAsGivenOrReversed) {
  Picture pic = image::make_picture(2, 2, 0);
  image::put_pixel(pic, 1, 1, {1, 2, 3}, image::PixelOrder::kAsGiven);
  image::put_pixel(pic, 0, 1, {1, 2, 3}, image::PixelOrder::kReversed);
  EXPECT_EQ(pixel(pic, 1, 1), (Px{1, 2, 3}));
  EXPECT_EQ(pixel(pic, 0, 1), (Px{3, 2, 1}));
}

TEST(ImagePicture, CopyAsRgbExchangesRedAndBlueOnlyForUncompressed24Bit) {
  Picture pic = numbered_picture();
  std::vector<uint8_t> rgb = image::copy_as_rgb(pic);
  ASSERT_EQ(rgb.size(), 24u);
  // Row 1 starts at byte 12 and column 2 lies six bytes further; {21, 22, 13} is copied as {13,
  // 22, 21}.
  EXPECT_EQ(rgb[12 + 6], 13);  // pixel (2, 1): red first
  EXPECT_EQ(rgb[12 + 8], 21);
  EXPECT_EQ(pic.pixels[12 + 6], 21);  // the original is untouched

  // Only the header changes; the 24 pixel bytes are still there, yet the copy must be black and of
  // full size.
  pic.header.bit_count = 8;
  rgb = image::copy_as_rgb(pic);
  EXPECT_EQ(rgb, std::vector<uint8_t>(24, 0));
  // The bit count goes back to 24 so that the compression field alone causes the second black
  // result.
  pic.header.bit_count = 24;
  pic.header.compression = image::kCompressionBitFields;
  EXPECT_EQ(image::copy_as_rgb(pic), std::vector<uint8_t>(24, 0));
}

TEST(ImagePicture, SwapRedBlueInPlaceLeavesFillBytes) {
  Picture pic = numbered_picture();
  pic.pixels[11] = 0;
  image::swap_red_blue(pic);
  EXPECT_EQ(pixel(pic, 2, 1), (Px{13, 22, 21}));
  EXPECT_EQ(pic.pixels[9] | pic.pixels[10] | pic.pixels[11], 0);
}

TEST(ImageTextureSize, RoundsEachSideToAPowerOfTwo) {
  struct Case { int d, want; };
  // The nearer power of two wins and the midpoint goes down: 384 lies halfway between 256 and 512
  // and gives 256, while 385 gives 512. In the same way 3 gives 2.
  const Case cases[] = {{300, 256}, {400, 512}, {384, 256}, {385, 512}, {200, 256}, {100, 128},
                        {64, 64}, {1, 1}, {3, 2}, {5, 4}, {7, 8}, {16384, 16384}};
  for (const Case& c : cases) EXPECT_EQ(image::texture_side(c.d), c.want) << c.d;
}

TEST(ImageTextureSize, ResamplesToThePowerOfTwoSizes) {
  struct Case { int w, h, want_w, want_h; };
  const Case cases[] = {{300, 200, 256, 256}, {384, 100, 256, 128}, {400, 64, 512, 64}};
  for (const Case& c : cases) {
    Picture src = image::make_picture(c.w, c.h, image::kJpegResolution);
    Picture out;
    // With 0, 0 and true the target size is rounded from the source's own size; the return value 1
    // means that out was filled.
    ASSERT_EQ(image::resample_to_texture_size(src, 0, 0, true, out), 1) << c.w << "x" << c.h;
    EXPECT_EQ(out.header.width, c.want_w);
    EXPECT_EQ(out.header.height, c.want_h);
    EXPECT_EQ(out.header.x_pels_per_meter, image::kSystemResolution);
    EXPECT_EQ(out.header.size_image, image::row_stride(c.want_w) * size_t(c.want_h));
    EXPECT_EQ(out.pixels.size(), out.header.size_image);
  }
  Picture square = image::make_picture(64, 64, 0);
  Picture untouched;
  // Both sides are powers of two already, so the call returns 0 and leaves out alone; a caller has
  // to go on using the source.
  EXPECT_EQ(image::resample_to_texture_size(square, 0, 0, true, untouched), 0);
  EXPECT_TRUE(untouched.pixels.empty());
}

TEST(ImageResample, SourceIndexIsTargetTimesSourceOverTargetMinusOneClamped) {
  struct Case { int t, source, target, want; };
  // For 300 -> 256, target 128 gives 128 * 300 / 255 = 150.6, cut to 150, and target 255 gives
  // 300, clamped to the last index 299. A one-pixel target would divide by zero and gives 0
  // instead.
  const Case cases[] = {
      {0, 300, 256, 0},   {1, 300, 256, 1},     {128, 300, 256, 150}, {254, 300, 256, 298},
      {255, 300, 256, 299}, {2, 3, 2, 2},       {1, 3, 2, 2},         {5, 10, 20, 2},
      {0, 7, 1, 0},       {0, 1, 4, 0},         {3, 1, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image::source_index(c.t, c.source, c.target), c.want) << c.t << " " << c.source << "->" << c.target;
  }
}

TEST(ImageResample, TakesNearestSourcePixelsAndReversesThem) {
  Picture src = numbered_picture();
  Picture out;
  // With false the given 2 x 2 is taken as the target size.
  ASSERT_EQ(image::resample_to_texture_size(src, 2, 2, false, out), 1);
  // Columns 0, 1 take source columns 0 and 3 -> 2; rows take 0 and 2 -> 1.
  EXPECT_EQ(pixel(out, 0, 0), (Px{3, 2, 1}));
  // Source pixel (2, 0) holds {21, 22, 3} and arrives with its first and third bytes exchanged.
  EXPECT_EQ(pixel(out, 1, 0), (Px{3, 22, 21}));
  EXPECT_EQ(pixel(out, 1, 1), (Px{13, 22, 21}));

  // A one-pixel target takes the first source pixel instead of dividing by zero.
  ASSERT_EQ(image::resample_to_texture_size(src, 1, 1, false, out), 1);
  EXPECT_EQ(pixel(out, 0, 0), (Px{3, 2, 1}));
}

TEST(ImageResample, PictureWithoutPixelsGivesBlack) {
  Picture header_only;
  header_only.header = image::make_header(300, 200, 0);
  header_only.header.bit_count = 8;
  Picture out;
  ASSERT_EQ(image::resample_to_texture_size(header_only, 0, 0, true, out), 1);
  EXPECT_EQ(out.pixels, std::vector<uint8_t>(out.pixels.size(), 0));
}

TEST(ImageFitToWindow, SameSizeConvertsInPlace) {
  Picture pic = numbered_picture();
  pic.header.x_pels_per_meter = image::kJpegResolution;
  // The result 0 is a success without resampling: the bytes are only exchanged, so pixel (1, 1)
  // goes from {11, 12, 13} to {13, 12, 11}.
  EXPECT_EQ(image::fit_to_window(pic, 3, 2), 0);
  EXPECT_EQ(pixel(pic, 1, 1), (Px{13, 12, 11}));
  EXPECT_EQ(pic.header.x_pels_per_meter, image::kJpegResolution);
}

TEST(ImageFitToWindow, OtherSizeResamplesAndUpdatesTheHeader) {
  Picture pic = numbered_picture();
  pic.header.x_pels_per_meter = image::kJpegResolution;
  ASSERT_EQ(image::fit_to_window(pic, 5, 3), 1);
  EXPECT_EQ(pic.header.width, 5);
  EXPECT_EQ(pic.header.height, 3);
  // Five pixels take 15 bytes, filled up to 16 per row.
  EXPECT_EQ(pic.header.size_image, 16u * 3u);
  EXPECT_EQ(pic.pixels.size(), 48u);
  // The picture keeps its own resolution here, whereas resample_to_texture_size is expected to
  // give kSystemResolution.
  EXPECT_EQ(pic.header.x_pels_per_meter, image::kJpegResolution);
  // Column 2 -> 2 * 3 / 4 = 1; row 1 -> 1 * 2 / 2 = 1; row 2 clamps to 1.
  EXPECT_EQ(pixel(pic, 2, 1), (Px{13, 12, 11}));
  // Column 4 -> 4 * 3 / 4 = 3, which clamps to the last source column 2.
  EXPECT_EQ(pixel(pic, 4, 2), (Px{13, 22, 21}));
  EXPECT_EQ(image::fit_to_window(pic, 0, 3), -1);
}

TEST(ImageFitToWindow, LetterboxingKeepsTheProportionsBetweenBlackBands) {
  // A wide 40 x 10 picture of one colour in a 20 x 20 window: 20 x 5, centred.
  struct Case { int w, h, window_w, window_h, inner_left, inner_bottom, inner_w, inner_h; };
  // 40 x 10 shrinks by 20 / 40 to 20 x 5. That leaves 15 free rows, of which 15 / 2 = 7 come
  // before the picture and 8 after it; the second case is the same turned on its side.
  for (const Case& c : {Case{40, 10, 20, 20, 0, 7, 20, 5}, Case{10, 40, 20, 20, 7, 0, 5, 20}}) {
    SCOPED_TRACE(c.w);
    Picture pic = image::make_picture(c.w, c.h, image::kSystemResolution);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) image::put_pixel(pic, x, y, {30, 60, 90}, image::PixelOrder::kAsGiven);
    ASSERT_EQ(image::fit_to_window_letterboxed(pic, c.window_w, c.window_h), 1);
    ASSERT_EQ(pic.header.width, c.window_w);
    ASSERT_EQ(pic.header.height, c.window_h);
    for (int y = 0; y < c.window_h; ++y) {
      for (int x = 0; x < c.window_w; ++x) {
        const bool inside = x >= c.inner_left && x < c.inner_left + c.inner_w && y >= c.inner_bottom &&
                            y < c.inner_bottom + c.inner_h;
        // Inside: the picture, turned to red-green-blue; outside: black bands.
        EXPECT_EQ(pixel(pic, x, y), inside ? (Px{90, 60, 30}) : (Px{0, 0, 0})) << x << "," << y;
      }
    }
  }
  // A picture of the window's own shape is fitted as before.
  Picture same = numbered_picture();
  // 3 x 2 and 6 x 4 have the same proportions, so no band is needed and pixel (0, 0) already shows
  // the picture.
  EXPECT_EQ(image::fit_to_window_letterboxed(same, 6, 4), 1);
  EXPECT_EQ(pixel(same, 0, 0), (Px{3, 2, 1}));
}

}  // namespace
