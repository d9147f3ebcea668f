/*
 * Sets this platform's native path style to POSIX, used by path helpers.
 */
#include "platform/path.h"

namespace Platform {

const PathStyle kNativePathStyle = PathStyle::Posix;

}  // namespace Platform
