#pragma once
// Win32 macros that share a name with one of our identifiers, removed.
//
// windows.h defines its functions as macros naming the W or A variant (GetPrivateProfileString
// stands for GetPrivateProfileStringW), and its constants as macros too (WM_CLOSE stands for
// 0x0010). In a file that sees both windows.h and our headers, such a macro silently renames our
// function (Platform::GetPrivateProfileString would become Platform::GetPrivateProfileStringW) or
// breaks our constant's declaration. platform/win32/windows_api.h includes this header after the
// SDK headers, so in every file of the Win32 backend our names mean what they say; the backend
// calls the SDK by explicit names (GetPrivateProfileStringW) and uses our constants
// (SkinUI::WM_CLOSE has the Win32 value).
//
// An #undef of a name that is not defined does nothing, so this header has no system conditional
// and may be included anywhere. Extend it when a new identifier of ours meets a Win32 macro: the
// names below came from our declarations (platform/*.h, the framework's window and queue classes,
// the downloaders) and every constant of ui/framework/messages.h.
//
// Not removed: TRUE and FALSE, which Win32 code needs and no identifier of ours redefines.

// Functions and methods of ours named like Win32 functions.
#undef CopyFile
#undef CreateDirectory
#undef CreateEvent
#undef CreateMutex
#undef CreateProcess
#undef CreateWindow
#undef DefWindowProc
#undef DeleteFile
#undef DispatchMessage
#undef DrawText
#undef FindResource
#undef FindWindow
#undef GetCommandLine
#undef GetComputerName
#undef GetDiskFreeSpace
#undef GetEnvironmentVariable
#undef GetMessage
#undef GetModuleFileName
#undef GetPrivateProfileInt
#undef GetPrivateProfileString
#undef GetTempPath
#undef GetUserName
#undef GetWindowLong
#undef GetWindowText
#undef LoadIcon
#undef LoadImage
#undef MessageBox
#undef MoveFile
#undef PeekMessage
#undef PostMessage
#undef RegisterClass
#undef SendMessage
#undef SetEnvironmentVariable
#undef SetWindowLong
#undef SetWindowText
#undef ShellExecute
#undef UrlEscape
#undef WritePrivateProfileString

// The constants and helpers of ui/framework/messages.h, which carry the Win32 values.
#undef WM_NULL
#undef WM_CREATE
#undef WM_DESTROY
#undef WM_MOVE
#undef WM_SIZE
#undef WM_ACTIVATE
#undef WM_SETFOCUS
#undef WM_KILLFOCUS
#undef WM_ENABLE
#undef WM_PAINT
#undef WM_CLOSE
#undef WM_QUIT
#undef WM_SHOWWINDOW
#undef WM_NCDESTROY
#undef WM_KEYDOWN
#undef WM_KEYUP
#undef WM_CHAR
#undef WM_SYSKEYDOWN
#undef WM_SYSKEYUP
#undef WM_SYSCOMMAND
#undef WM_TIMER
#undef WM_MOUSEMOVE
#undef WM_LBUTTONDOWN
#undef WM_LBUTTONUP
#undef WM_LBUTTONDBLCLK
#undef WM_MOUSEWHEEL
#undef WM_EXITSIZEMOVE
#undef WM_MOUSELEAVE
#undef WM_USER
#undef WM_APP
#undef VK_BACK
#undef VK_TAB
#undef VK_RETURN
#undef VK_SHIFT
#undef VK_CONTROL
#undef VK_MENU
#undef VK_ESCAPE
#undef VK_SPACE
#undef VK_END
#undef VK_HOME
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN
#undef VK_INSERT
#undef VK_DELETE
#undef VK_F4
#undef MK_LBUTTON
#undef MK_SHIFT
#undef MK_CONTROL
#undef WS_OVERLAPPED
#undef WS_POPUP
#undef WS_CHILD
#undef WS_MINIMIZE
#undef WS_VISIBLE
#undef WS_DISABLED
#undef WS_CLIPSIBLINGS
#undef WS_CLIPCHILDREN
#undef WS_MAXIMIZE
#undef WS_CAPTION
#undef WS_BORDER
#undef WS_SYSMENU
#undef WS_THICKFRAME
#undef WS_MINIMIZEBOX
#undef WS_MAXIMIZEBOX
#undef WS_OVERLAPPEDWINDOW
#undef WS_POPUPWINDOW
#undef WS_EX_TOPMOST
#undef WS_EX_TRANSPARENT
#undef WS_EX_TOOLWINDOW
#undef WS_EX_LAYERED
#undef GWL_STYLE
#undef GWL_EXSTYLE
#undef CW_USEDEFAULT
#undef SC_MINIMIZE
#undef SC_MAXIMIZE
#undef SC_CLOSE
#undef SC_RESTORE
#undef SIZE_RESTORED
#undef SIZE_MINIMIZED
#undef SIZE_MAXIMIZED
#undef IDOK
#undef IDCANCEL
#undef DT_TOP
#undef DT_LEFT
#undef DT_CENTER
#undef DT_RIGHT
#undef DT_VCENTER
#undef DT_BOTTOM
#undef DT_WORDBREAK
#undef DT_SINGLELINE
#undef DT_CALCRECT
#undef DT_NOPREFIX
#undef DT_END_ELLIPSIS
#undef LOWORD
#undef HIWORD
#undef MAKELPARAM
#undef GET_X_LPARAM
#undef GET_Y_LPARAM

// A keyword of 16-bit Windows that the SDK still defines away; a parameter name to us.
#undef near
