#pragma once
// The one way into libcurl's API. On Windows <curl/curl.h> includes the Windows SDK (winsock2.h
// and with it windows.h), whose function and constant macros would rename our own identifiers
// (Platform::GetTempPath, SkinUI::PostMessage ...); right after curl's headers the clashing
// macros are removed again, as in the Win32 backend. Include this, never <curl/curl.h> itself:
// the build checks that (cmake/CheckWindowsHeaders.cmake) and that windows.h reaches shared code
// through this header only (cmake/CheckWindowsHeaderDeps.cmake).

// What the SDK is asked for before curl pulls it in: no min/max macros, not the whole of it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <curl/curl.h>

#include "platform/win32_name_clashes.h"
