/*
 * Keeps one offscreen framebuffer and its OpenGL context in a single static record that all the
 * functions share. gl_create obtains a context, loads the framebuffer entry points through it,
 * builds the framebuffer and clears it; on failure it tears everything down and leaves only the
 * error text. The read functions copy the pixels out, one flipped and converted for display, the
 * other in the bottom-up layout GL delivers. They check that a context exists but do not make it
 * current, so that is up to the caller.
 */
#include "platform/gl/model_window.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <string>

#include "platform/gl/gl_context.h"

namespace platform {
namespace {

// Framebuffer-object entry points (GL 3.0 / ARB_framebuffer_object, or the EXT names).
struct FboProcs {
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
};

// A GL name of 0 means that the object does not exist, and width and height are nonzero only while
// a complete framebuffer does. The names are valid only in the context held here.
struct ModelWindow {
  std::unique_ptr<GlContext> context;
  FboProcs fbo_procs;
  GLuint framebuffer = 0;
  GLuint colour_buffer = 0;
  GLuint depth_buffer = 0;
  int width = 0;
  int height = 0;
  std::string error;
  std::string renderer;
  std::vector<uint32_t> readback;  // bottom-up RGBA rows of the last gl_read_rgb32
};

ModelWindow& window() {
  static ModelWindow w;
  return w;
}

// The core and EXT versions take the same arguments, so either address fits the same pointer and
// callers need not know which one was found.
template <typename Fn>
bool load(GlContext& context, Fn& fn, const char* core, const char* ext) {
  fn = reinterpret_cast<Fn>(context.proc_address(core));
  if (fn == nullptr) fn = reinterpret_cast<Fn>(context.proc_address(ext));
  return fn != nullptr;
}

// Stops at the first function found under neither name, leaving the rest null. The gl_destroy that
// follows is still able to run, because no GL object exists yet and so none of these pointers is
// called.
bool load_fbo_procs(GlContext& context, FboProcs& p) {
  return load(context, p.gen_framebuffers, "glGenFramebuffers", "glGenFramebuffersEXT") &&
         load(context, p.delete_framebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT") &&
         load(context, p.bind_framebuffer, "glBindFramebuffer", "glBindFramebufferEXT") &&
         load(context, p.gen_renderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT") &&
         load(context, p.delete_renderbuffers, "glDeleteRenderbuffers",
              "glDeleteRenderbuffersEXT") &&
         load(context, p.bind_renderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT") &&
         load(context, p.renderbuffer_storage, "glRenderbufferStorage",
              "glRenderbufferStorageEXT") &&
         load(context, p.framebuffer_renderbuffer, "glFramebufferRenderbuffer",
              "glFramebufferRenderbufferEXT") &&
         load(context, p.check_framebuffer_status, "glCheckFramebufferStatus",
              "glCheckFramebufferStatusEXT");
}

// Creates a context from the providers QOR_GL allows, EGL before Qt.
std::unique_ptr<GlContext> create_context(std::string& error) {
  // Unset, empty or unrecognised values allow both providers; "qt" skips EGL and "egl" skips Qt.
  // When both fail, the error holds the reasons of both.
  const char* choice = std::getenv("QOR_GL");
  const std::string only = choice != nullptr ? choice : "";
  std::unique_ptr<GlContext> context;
  if (only != "qt") context = create_egl_context(error);
  if (!context && only != "egl") context = create_qt_context(error);
  return context;
}

// Needs the context to be current, since the names are looked up there. Zeroing them afterwards
// makes a second call harmless and lets gl_width and gl_height report 0.
void delete_framebuffer(ModelWindow& w) {
  const FboProcs& p = w.fbo_procs;
  if (w.framebuffer != 0) {
    p.bind_framebuffer(GL_FRAMEBUFFER, 0);
    p.delete_framebuffers(1, &w.framebuffer);
  }
  if (w.colour_buffer != 0) p.delete_renderbuffers(1, &w.colour_buffer);
  if (w.depth_buffer != 0) p.delete_renderbuffers(1, &w.depth_buffer);
  w.framebuffer = w.colour_buffer = w.depth_buffer = 0;
  w.width = w.height = 0;
}

// Leaves the new renderbuffer bound and does not look for errors; create_framebuffer unbinds it
// and checks once for both buffers.
GLuint make_renderbuffer(const FboProcs& p, GLenum format, int width, int height) {
  GLuint name = 0;
  p.gen_renderbuffers(1, &name);
  p.bind_renderbuffer(GL_RENDERBUFFER, name);
  p.renderbuffer_storage(GL_RENDERBUFFER, format, width, height);
  return name;
}

// Creates the colour and depth attachments at the given size and binds the framebuffer
// for drawing and reading; false with w.error set when the driver refuses.
bool create_framebuffer(ModelWindow& w, int width, int height) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  // Checked before anything is created, so that the message can give the real cause: with a limit
  // of 16384, a width of 20000 stops here.
  if (width > max_size || height > max_size) {
    w.error = "model window " + std::to_string(width) + " x " + std::to_string(height) +
              " is larger than the OpenGL limit of " + std::to_string(max_size) + " pixels";
    return false;
  }
  // GL keeps error flags until they are read. Flags left by earlier drawing are drained here, or
  // the check below would blame them on the framebuffer.
  while (glGetError() != GL_NO_ERROR) {
  }
  const FboProcs& p = w.fbo_procs;
  p.gen_framebuffers(1, &w.framebuffer);
  p.bind_framebuffer(GL_FRAMEBUFFER, w.framebuffer);
  w.colour_buffer = make_renderbuffer(p, GL_RGBA8, width, height);
  w.depth_buffer = make_renderbuffer(p, GL_DEPTH_COMPONENT24, width, height);
  p.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                             w.colour_buffer);
  p.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                             w.depth_buffer);
  p.bind_renderbuffer(GL_RENDERBUFFER, 0);
  const GLenum status = p.check_framebuffer_status(GL_FRAMEBUFFER);
  const GLenum gl_error = glGetError();
  // The names stay in w on failure, and gl_create then deletes them through gl_destroy. Running
  // out of memory is reported ahead of the status, as it is the more useful cause.
  if (status != GL_FRAMEBUFFER_COMPLETE || gl_error != GL_NO_ERROR) {
    w.error = gl_error == GL_OUT_OF_MEMORY ? "out of memory for the model window framebuffer"
                                           : "the OpenGL driver refused the model window "
                                             "framebuffer (status " +
                                                 std::to_string(status) + ")";
    return false;
  }
  // These selections belong to the bound framebuffer object, so they are made for each new one and
  // not once per context.
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  w.width = width;
  w.height = height;
  return true;
}

// Gives a new framebuffer the state a freshly shown window has: viewport and scissor box
// over the whole window, contents black with the far depth.
void reset_view_state(int width, int height) {
  glViewport(0, 0, width, height);
  glScissor(0, 0, width, height);
  // A kept context may still have a scissor test or write masks that would limit glClear, so they
  // are overridden for the clear and then restored along with the clear values. The viewport and
  // scissor box set above are not in the saved groups and therefore stay.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPopAttrib();
}

// Pack state for reading whole rows into tight memory with the given row alignment.
void set_pack_state(int alignment) {
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
}

// R, G, B, A bytes read as a little-endian uint32 (0xAABBGGRR) to 0xffRRGGBB.
inline uint32_t rgb32_from_rgba(uint32_t p) {
  return 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
}

// Converts one row. Blocks of a fixed 8 pixels over non-aliasing rows let the compiler
// use vector instructions at every optimisation level that vectorises at all; the
// conversion is memory-bound, and the swap of a 1000 x 700 window is mostly this loop.
void rgb32_row_from_rgba(const uint32_t* __restrict src, uint32_t* __restrict out, size_t n) {
  constexpr size_t kBlock = 8;
  size_t x = 0;
  // Written as a sum because n - kBlock would wrap around for rows shorter than a block.
  for (; x + kBlock <= n; x += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) out[x + k] = rgb32_from_rgba(src[x + k]);
  }
  for (; x < n; ++x) out[x] = rgb32_from_rgba(src[x]);
}

}  // namespace

bool gl_create(int width, int height, bool new_context) {
  ModelWindow& w = window();
  // An empty size also removes an existing window, so that every false return leaves none behind.
  if (width < 1 || height < 1) {
    gl_destroy();
    w.error = "model window size " + std::to_string(width) + " x " + std::to_string(height) +
              " is empty";
    return false;
  }
  if (new_context || !w.context) {
    gl_destroy();
    std::string reasons;
    w.context = create_context(reasons);
    if (!w.context) {
      w.error = "no OpenGL context: " + reasons;
      return false;
    }
    if (!load_fbo_procs(*w.context, w.fbo_procs)) {
      // A context without these functions is of no use here, so it is dropped instead of being
      // kept for a later call.
      gl_destroy();
      w.error = "the OpenGL driver has no framebuffer objects";
      return false;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    w.renderer = renderer != nullptr ? renderer : "";
  } else {
    // Deleting acts on the current context, so it is made current first. The old framebuffer goes
    // before the new one is built, so both never take up memory together.
    w.context->make_current();
    delete_framebuffer(w);
  }
  w.error.clear();
  if (!create_framebuffer(w, width, height)) {
    const std::string reason = w.error;
    gl_destroy();
    w.error = reason;
    return false;
  }
  reset_view_state(width, height);
  return true;
}

void gl_destroy() {
  ModelWindow& w = window();
  if (w.context) {
    // The GL objects can only be deleted while their context is current, so the context is
    // released and freed last. The error text is left alone, which lets gl_create call this while
    // reporting a failure.
    w.context->make_current();
    delete_framebuffer(w);
    w.context->done_current();
    w.context.reset();
  }
  // Entry points may differ between contexts, so the next context loads its own.
  w.fbo_procs = {};
  w.renderer.clear();
  w.readback = {};
}

bool gl_exists() { return window().context != nullptr; }

int gl_width() { return window().width; }

int gl_height() { return window().height; }

bool gl_make_current() {
  ModelWindow& w = window();
  if (!w.context || !w.context->make_current()) return false;
  // Drawing code may have bound another framebuffer meanwhile, so the binding is renewed on each
  // call.
  w.fbo_procs.bind_framebuffer(GL_FRAMEBUFFER, w.framebuffer);
  return true;
}

// The pointer leads into the stored string and is good only until the next gl_create changes it.
const char* gl_error_text() { return window().error.c_str(); }

const char* gl_renderer() { return window().renderer.c_str(); }

const char* gl_backend() {
  const ModelWindow& w = window();
  return w.context ? w.context->name() : "";
}

// Needs room for height rows at the given stride, and the stride must be at least the width. The
// picture goes through readback, which keeps its memory between frames of the same size.
void gl_read_rgb32(uint32_t* dst, int dst_stride_pixels) {
  ModelWindow& w = window();
  if (!w.context) return;
  const size_t width = static_cast<size_t>(w.width);
  const size_t height = static_cast<size_t>(w.height);
  w.readback.resize(width * height);
  // Saves the caller's pixel store settings, which set_pack_state overwrites.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  set_pack_state(4);
  // RGBA is the framebuffer's own order on Mesa (a plain copy there, five times faster
  // than GL_BGRA); the channel swap costs nothing extra in the flip copy below.
  glReadPixels(0, 0, w.width, w.height, GL_RGBA, GL_UNSIGNED_BYTE, w.readback.data());
  glPopClientAttrib();
  const size_t stride = static_cast<size_t>(dst_stride_pixels);
  for (size_t y = 0; y < height; ++y) {
    // Source rows are taken from the end: with a height of 3, destination row 0 comes from GL row
    // 2.
    rgb32_row_from_rgba(w.readback.data() + (height - 1 - y) * width, dst + y * stride, width);
  }
}

void gl_read_bgr_bottom_up(std::vector<uint8_t>& out, int& w, int& h) {
  const ModelWindow& mw = window();
  w = mw.width;
  h = mw.height;
  // Rounds up to a multiple of 4, as the pack alignment below does: a width of 5 gives 15 bytes,
  // padded to 16, while a width of 4 stays at 12.
  const size_t row_bytes = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  // Filling with zeros gives the padding bytes a defined value. Without a window both sizes are 0
  // and out ends up empty.
  out.assign(row_bytes * static_cast<size_t>(h), 0);
  if (!mw.context) return;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  set_pack_state(4);
  glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, out.data());
  glPopClientAttrib();
}

}  // namespace platform
