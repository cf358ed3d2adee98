// The model window: the offscreen OpenGL framebuffer the 3D scene is drawn into.
//
// Program code draws with plain OpenGL 1.x calls while the model window's context is
// current. "Swap buffers" reads the finished picture back into the view surface with
// gl_read_rgb32. The framebuffer keeps its contents after a read, so a frame can be read
// again (frame capture) after it was shown.
//
// The context comes from EGL on Mesa's surfaceless platform (no window system needed),
// then from the default EGL display, then from Qt (QOpenGLContext on a QOffscreenSurface,
// which needs a QGuiApplication). Setting the environment variable QOR_GL to "qt" or
// "egl" restricts the choice to that one, for diagnosing drivers.
//
// The colour attachment is RGBA 8 bits per channel, the depth attachment 24 bits.
// The draw and read buffers are the framebuffer's colour attachment: program code must
// not select GL_FRONT or GL_BACK with glDrawBuffer or glReadBuffer.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Creates the model window's framebuffer of width x height pixels and makes its context
// current. Called again it re-creates the framebuffer at the new size; the context (with
// its display lists and textures) is kept when new_context is false and replaced when it
// is true. Callers rebuild their display lists and textures after a new context.
// Sets the viewport and scissor box to the whole framebuffer and clears it to black.
// Returns false (and nothing exists) on failure; gl_error_text() says why.
bool gl_create(int width, int height, bool new_context = true);

// Destroys the framebuffer and the context; no GL call may follow until gl_create.
void gl_destroy();

// True between a successful gl_create and gl_destroy.
bool gl_exists();

// Framebuffer width in pixels (0 when none exists).
int gl_width();

// Framebuffer height in pixels (0 when none exists).
int gl_height();

// Makes the model window's context current with its framebuffer bound; false if none.
bool gl_make_current();

// Why the last gl_create failed (empty after a success).
const char* gl_error_text();

// The GL renderer string of the current context, for diagnostics ("" when none).
const char* gl_renderer();

// Which context provider is in use: "egl-surfaceless", "egl-default", "qt" or "".
const char* gl_backend();

// Reads the whole framebuffer into a top-down RGB32 destination (0xffRRGGBB per pixel,
// a QImage::Format_RGB32 scanline layout). dst points at the destination pixel that
// receives the top-left framebuffer pixel; dst_stride_pixels is the destination's row
// length in pixels. Rows are flipped (GL stores them bottom-up) and alpha is forced to
// 0xff. Waits for drawing to finish.
void gl_read_rgb32(uint32_t* dst, int dst_stride_pixels);

// Reads the whole framebuffer as 24-bit pixels in B, G, R byte order, rows bottom-up and
// each row padded to a multiple of 4 bytes (the picture file's pixel layout). Sets w and
// h to the framebuffer size; out is resized to the padded row size times h.
void gl_read_bgr_bottom_up(std::vector<uint8_t>& out, int& w, int& h);

}  // namespace platform
