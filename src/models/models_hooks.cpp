/*
 * Builds the hook table on first use and shares it.
 */
#include "models/models_hooks.h"

namespace models {

ModelsHooks& hooks() {
  static ModelsHooks h;
  return h;
}

}  // namespace models
