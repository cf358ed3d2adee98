// Texture pictures: the model-colour picture, reading and checking picture
// files, uploading a picture once as a texture object with the display list
// that binds it, colour texture files and the strip's 32 x 32 thumbnail.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/status.h"
#include "image/picture.h"

namespace texture {

// Side of the model-colour picture and of colour files of kinds 2 and 3, pixels.
inline constexpr int kColourPictureSide = 128;
inline constexpr int kColourFileSide = 16;
// The colour picture is brightened by this much per channel (0..255).
inline constexpr int kColourLift = 50;
// Side of the strip's thumbnail, pixels.
inline constexpr int kThumbnailSide = 32;
// Colour texture file kinds: "default.bmp", a name asked for, the movie's colour file.
inline constexpr int kColourFileDefault = 1;
inline constexpr int kColourFileAsked = 2;
inline constexpr int kColourFileMovie = 3;
// "File path name too long!"
inline constexpr int kMessagePathTooLong = 72;

// A 128 x 128 picture of colour c (0..1), each channel min(255, 50 + int(255 c)),
// stored blue-green-red like a file picture.
image::Picture colour_picture(const std::array<float, 3>& c);

// True when a picture can become a texture: 24 bits, uncompressed, all its rows present.
bool usable_texture_picture(const image::Picture& pic);

// Uploads the picture (resampled to power-of-two sides) into a texture object and
// compiles the display list that binds it with its parameters into list (a new
// name when 0, else the same name is reused). 0, or -1 for an unusable picture.
int upload_picture(const image::Picture& pic, uint32_t& texture, uint32_t& list);

// Deletes a texture object and its list; both become 0.
void free_picture(uint32_t& texture, uint32_t& list);

// The name of a colour file of kind 2: the extension of the file-name part becomes
// ".bmp" (a trailing space becomes the '.'); fails when the result is over 255 characters.
base::Result<std::string> colour_file_name(const std::string& asked);

// Writes a colour file of side x side pixels of colour (0..255) at path; the reason on failure.
base::Status write_colour_file(const std::string& path, const std::array<int, 3>& colour, int side);

// Draws pic's 32 x 32 thumbnail with its top-left at view pixel (x, y), at most
// max_height rows; column j, row i (from the top) shows the picture pixel at
// (j w / 32, i h / 32) counted from the picture's top.
void draw_thumbnail(const image::Picture& pic, int x, int y, int max_height);

}  // namespace texture
