/*
 * Hands out one shared hooks table, built at the first call.
 */
#include "commands/commands_hooks.h"

namespace commands {

CommandsHooks& hooks() {
  static CommandsHooks h;
  return h;
}

}  // namespace commands
