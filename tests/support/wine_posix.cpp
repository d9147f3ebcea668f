/*
 * A POSIX build is no Windows program, so never under Wine.
 */
#include "tests/support/wine.h"

namespace TestSupport {

bool RunningUnderWine() { return false; }

}  // namespace TestSupport
