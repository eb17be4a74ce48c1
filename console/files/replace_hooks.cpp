/*
 * Supplies one shared hooks object whose calls do nothing.
 */
#include "console/files/replace_hooks.h"

namespace console {

ReplaceHooks& noReplaceHooks() {
  static ReplaceHooks none;
  return none;
}

}  // namespace console
