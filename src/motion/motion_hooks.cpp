/*
 * Holds the one MotionHooks instance, built on the first call.
 */
#include "motion/motion_hooks.h"

namespace motion {

MotionHooks& hooks() {
  static MotionHooks h;
  return h;
}

}  // namespace motion
