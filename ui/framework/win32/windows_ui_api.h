#pragma once
// The window framework's door to the Windows SDK: the platform's door (platform/win32/windows_api.h,
// which removes the SDK macros that clash with our names) and the headers only windows and drawing
// need: input method contexts, the shell's folder dialog and GDI+. Only the framework's Windows
// backends include it: the Win32 host (ui/framework/win32/) and the GDI+ drawing
// (ui/framework/gdiplus/); cmake/CheckWindowsHeaders.cmake checks that.

#include "platform/win32/windows_api.h"

// clang-format off: after windows.h, which they need.
#include <imm.h>
#include <shobjidl.h>
#include <shlwapi.h>
#include <gdiplus.h>
// clang-format on
