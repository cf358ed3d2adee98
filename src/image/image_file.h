// Picture files: reading BMP and JPEG, writing 24-bit BMP, converting a picture to BMP.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/status.h"
#include "image/picture.h"

namespace image {

// Message shown when a texture's file cannot be opened ("Open texture failed...").
inline constexpr int kMessageOpenTextureFailed = 97;
// Message shown when a JPEG file cannot be decoded ("Can not convert the input JPEG image.").
inline constexpr int kMessageJpegFailed = 73;
// Messages of the picture-to-BMP conversion: renamed to .bmp, and no picture.
inline constexpr int kMessageSavedAsBmp = 56;
inline constexpr int kMessageMissingTexture = 57;
// Size of the BMP file header before the information header.
inline constexpr size_t kFileHeaderSize = 14;

// True when the name is read as JPEG: the character after its last '.' is 'j' or 'J'.
bool is_jpeg_name(const std::string& name);

// Parses a whole BMP file held in memory. 24-bit uncompressed files and 32-bit files
// (uncompressed, or with masks of whole bytes) give a 24-bit bottom-up picture (missing
// rows of a file truncated after at least half of its pixels stay black); other known
// layouts give their header without pixels, so callers see the bit depth and refuse them;
// a damaged file gives what is wrong and the byte where it was found.
base::Result<Picture> parse_bmp(std::span<const uint8_t> file);

// Reads a picture file, as JPEG or BMP by its name. Shows nothing: a failure names the
// file, what is wrong and where.
base::Result<Picture> read_picture(const std::string& name);

// read_picture for the layers that face the user: a JPEG that cannot be decoded shows
// message 73; a BMP file that cannot be read while *opening_texture is set shows message
// 97 and clears the flag. The reason goes to the status line and standard error with it.
base::Result<Picture> read_image_file(const std::string& name, bool* opening_texture = nullptr);

// The bytes of a BMP file for the picture: 14-byte file header, the information header
// (with its masks and colour table when the header asks for them), then the pixel rows.
// Nothing when the picture does not hold the bytes its header describes.
std::optional<std::vector<uint8_t>> encode_bmp(const Picture& pic);

// Writes the picture as a BMP file, replacing the file only when the write is complete
// (base::safe_write); 0 on success, -1 on failure with the reason in *error when given.
int write_bmp_file(const std::string& name, const Picture& pic, std::string* error = nullptr);

// The same for a captured frame: replaced whole through a temporary, but without
// waiting for the disk (base::replace_unsynced), as frames come many a second.
int write_frame_bmp_file(const std::string& name, const Picture& pic, std::string* error = nullptr);

// The name a converted picture is written under: unchanged when its file name ends in
// ".bmp" after its first '.', otherwise everything from that '.' replaced (or ".bmp" appended).
std::string bmp_name_for(const std::string& name);

// Reads a picture unconverted and writes it as BMP under bmp_name_for(destination);
// message 56 when the name was changed, message 57 (with the reason in the status line)
// when there is no picture. 0 or -1.
int convert_picture_to_bmp(const std::string& source, const std::string& destination);

}  // namespace image
