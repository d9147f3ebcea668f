#pragma once
// The one door to the Windows SDK. Every SDK header the Win32 backend needs is included here and
// nowhere else, and only files of the Win32 backend include this one (the build checks both: see
// cmake/CheckWindowsHeaders.cmake).
//
// windows.h defines hundreds of macros, many of them with the names of our own functions and
// constants (GetPrivateProfileString becomes GetPrivateProfileStringW, WM_CLOSE becomes 0x0010).
// After the SDK headers, platform/win32_name_clashes.h removes every such macro, so our names mean
// what they say in any file that sees both; backend code calls the SDK functions by their
// explicit names (GetPrivateProfileStringW, CreateDirectoryW).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

// clang-format off: windows.h first, the others depend on it.
#include <windows.h>
#include <accctrl.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <lm.h>
#include <netlistmgr.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <urlmon.h>
#include <wtsapi32.h>
// clang-format on

#include "platform/win32_name_clashes.h"
