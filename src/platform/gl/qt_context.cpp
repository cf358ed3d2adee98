/*
 * Provides an OpenGL context through Qt, made current on an offscreen surface. create_qt_context
 * first makes sure that a GUI application exists, then lets QtContext::init set up the surface and
 * the context, and adds the reason to the caller's error text if a step fails.
 */
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "platform/gl/gl_context.h"

namespace platform {
namespace {

class QtContext final : public GlContext {
 public:
  // Creates the surface and the context and makes it current; error says why not.
  bool init(std::string& error) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    // Surface and context get the same format, since makeCurrent needs the two to be compatible.
    // Each format has to be set before its create call to have an effect.
    surface_.setFormat(format);
    surface_.create();
    if (!surface_.isValid()) {
      error = "Qt cannot create an offscreen surface";
      return false;
    }
    context_.setFormat(format);
    if (!context_.create()) {
      error = "Qt cannot create an OpenGL context";
      return false;
    }
    if (!make_current()) {
      error = "Qt cannot make its OpenGL context current";
      return false;
    }
    return true;
  }
  // Runs before the members are destroyed, so the context is no longer current when it and its
  // surface go.
  ~QtContext() override { context_.doneCurrent(); }

  bool make_current() override { return context_.makeCurrent(&surface_); }
  void done_current() override { context_.doneCurrent(); }
  GlProc proc_address(const char* name) override { return context_.getProcAddress(name); }
  const char* name() const override { return "qt"; }

 private:
  // Declared ahead of the context so that it is destroyed after it.
  QOffscreenSurface surface_;
  QOpenGLContext context_;
};

}  // namespace

std::unique_ptr<GlContext> create_qt_context(std::string& error) {
  // A plain QCoreApplication, or none at all, fails this cast. It is checked before QtContext is
  // built because an offscreen surface relies on the GUI platform layer.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    error += "Qt: no QGuiApplication; ";
    return nullptr;
  }
  auto context = std::make_unique<QtContext>();
  std::string reason;
  if (!context->init(reason)) {
    error += "Qt: " + reason + "; ";
    return nullptr;
  }
  return context;
}

}  // namespace platform
