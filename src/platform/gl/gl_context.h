// The context providers behind the model window (internal to the GL platform code).
// A provider owns one OpenGL compatibility-profile context that can be made current
// without any window-system surface; the model window renders into its own framebuffer
// object, so the provider's default framebuffer (if any) is never drawn to.
#pragma once

#include <memory>
#include <string>

namespace platform {

// A GL entry point as returned by the provider's proc-address lookup.
using GlProc = void (*)();

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread; false on failure.
  virtual bool make_current() = 0;
  // Releases the context from this thread.
  virtual void done_current() = 0;
  // Looks up a GL entry point (null if unknown); the context must be current.
  virtual GlProc proc_address(const char* name) = 0;
  // The provider's name for diagnostics.
  virtual const char* name() const = 0;
};

// A context from EGL: Mesa's surfaceless platform first, then the default display.
// Returns null and appends the reasons to error on failure.
std::unique_ptr<GlContext> create_egl_context(std::string& error);

// A context from Qt on a QOffscreenSurface; needs a QGuiApplication.
// Returns null and appends the reason to error on failure.
std::unique_ptr<GlContext> create_qt_context(std::string& error);

}  // namespace platform
