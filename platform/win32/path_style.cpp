/*
 * Declares that paths on this build use the Windows style.
 */
#include "platform/path.h"

namespace Platform {

const PathStyle kNativePathStyle = PathStyle::Windows;

}  // namespace Platform
