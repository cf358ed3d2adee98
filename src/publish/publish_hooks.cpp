/*
 * Holds the one hook table, built on the first call.
 */
#include "publish/publish_hooks.h"

namespace publish {

PublishHooks& hooks() {
  static PublishHooks h;
  return h;
}

}  // namespace publish
