// quorvane-installer on Linux: the process starts in main.

#include "app/installer_process.h"

int main() { return RunInstallerProcess(); }
