/*
 * Builds a desktop OpenGL context through EGL, trying a second display when the first one does not
 * work. create_egl_context gets a display for each attempt and hands it to try_display, which
 * initialises it, binds the OpenGL API and lets EglContext::init pick a config, create the context
 * and make it current. A failed attempt leaves its reason in a string that is added to the
 * caller's error text. The context object owns its EGL context and pbuffer, but not the display.
 */
#include "platform/gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace platform {
namespace {

// Matches whole space-separated words, because strstr alone would also accept a longer name that
// merely contains the one sought. A null list, which eglQueryString returns on failure, counts as
// having no extensions.
bool has_extension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
    // The test for the start of the list comes first so that p[-1] is never read in front of it.
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

std::string egl_error_name(EGLint code) {
  switch (code) {
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    default: return "EGL error " + std::to_string(code);
  }
}

class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay display, const char* kind) : display_(display), kind_(kind) {}
  ~EglContext() override {
    // eglDestroyContext only marks a context for deletion while it is current, so it is released
    // first. The handle checks let the destructor also clean up after an init that stopped
    // halfway.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    eglReleaseThread();
  }

  // Chooses a config, creates the context (and a 1x1 pbuffer when the driver cannot
  // make a context current without a surface) and makes it current.
  bool init(std::string& error) {
    // The display's extension list needs an initialised display, which try_display sees to before
    // it calls init.
    const bool surfaceless =
        has_extension(eglQueryString(display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    // A surface type of 0 puts no demand on the config; without the attribute EGL would insist on
    // window support, its default.
    const EGLint config_attribs[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed without finding a match, so the count is tested too.
    if (!eglChooseConfig(display_, config_attribs, &config, 1, &count) || count < 1) {
      error = "no EGL config for desktop OpenGL";
      return false;
    }
    // No version or profile requested: the driver gives its compatibility profile,
    // in which the GL 1.x calls of the drawing code are available.
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT) {
      error = "eglCreateContext failed: " + egl_error_name(eglGetError());
      return false;
    }
    if (!surfaceless) {
      const EGLint pbuffer_attribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config, pbuffer_attribs);
      if (surface_ == EGL_NO_SURFACE) {
        error = "eglCreatePbufferSurface failed: " + egl_error_name(eglGetError());
        return false;
      }
    }
    if (!make_current()) {
      error = "eglMakeCurrent failed: " + egl_error_name(eglGetError());
      return false;
    }
    return true;
  }

  // With surfaceless support surface_ is still EGL_NO_SURFACE here, which that extension allows
  // together with a real context.
  bool make_current() override {
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
  }
  void done_current() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  GlProc proc_address(const char* name) override { return eglGetProcAddress(name); }
  const char* name() const override { return kind_; }

 private:
  EGLDisplay display_;
  // Only the pointer is kept, so the text must outlive the context; string literals are passed in.
  const char* kind_;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
};

EGLDisplay surfaceless_display(std::string& error) {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform";
    return EGL_NO_DISPLAY;
  }
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr) {
    error = "EGL has no eglGetPlatformDisplayEXT";
    return EGL_NO_DISPLAY;
  }
  return get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

std::unique_ptr<GlContext> try_display(EGLDisplay display, const char* kind, std::string& error) {
  if (display == EGL_NO_DISPLAY) {
    if (error.empty()) error = "no EGL display";
    return nullptr;
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    error = "eglInitialize failed: " + egl_error_name(eglGetError());
    return nullptr;
  }
  // The display stays initialised for the life of the process: re-creating the model
  // window then does not reload the driver, and the driver's own allocations stay
  // attributable to its libraries.
  auto context = std::make_unique<EglContext>(display, kind);
  // The bound API is per-thread state that decides what eglCreateContext makes. The destructor's
  // eglReleaseThread resets it, so every attempt binds it again.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL cannot bind desktop OpenGL";
    return nullptr;
  }
  if (!context->init(error)) return nullptr;
  return context;
}

}  // namespace

std::unique_ptr<GlContext> create_egl_context(std::string& error) {
  std::string reason;
  auto context = try_display(surfaceless_display(reason), "egl-surfaceless", reason);
  if (context) return context;
  error += "EGL surfaceless: " + reason + "; ";
  // try_display keeps a text that is already there when it gets no display, so the first attempt's
  // reason would otherwise be reported for the second.
  reason.clear();
  context = try_display(eglGetDisplay(EGL_DEFAULT_DISPLAY), "egl-default", reason);
  if (context) return context;
  error += "EGL default display: " + reason + "; ";
  return nullptr;
}

}  // namespace platform
