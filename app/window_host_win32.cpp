#include "app/window_host.h"

// The Win32 host is not part of this build yet: the installer runs silently only.
std::unique_ptr<SkinUI::Host> OpenWindowHost() { return nullptr; }
