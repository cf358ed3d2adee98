// A software accumulation buffer standing in for glAccum, which none of the contexts
// we can get offers. It holds one float RGBA value per framebuffer pixel and follows the
// model window's size (its contents are undefined, in practice zero, after the size
// changed). Colours are read with glReadPixels as 0..1 values and written back with
// glDrawPixels over the whole framebuffer.
#pragma once

namespace platform {

// The accumulation operations, with the values of the GL tokens of the same name, so
// code written for glAccum can call accum(AccumOp::kLoad, w) or accum(GL_LOAD, w).
enum AccumOp : unsigned {
  kAccum = 0x0100,   // GL_ACCUM:  acc += colour * value
  kLoad = 0x0101,    // GL_LOAD:   acc = colour * value
  kReturn = 0x0102,  // GL_RETURN: colour = clamp(acc * value, 0, 1)
  kMult = 0x0103,    // GL_MULT:   acc *= value
  kAdd = 0x0104,     // GL_ADD:    acc += value
};

// Applies one accumulation operation to every pixel of the model window's framebuffer;
// the GL state it touches for RETURN (matrices, viewport, raster position, enables,
// pixel store and zoom) is restored. Does nothing without a model window or for an
// unknown op.
void accum(unsigned op, float value);

// Frees the buffer's memory (it is allocated again by the next accum call).
void accum_release();

}  // namespace platform
