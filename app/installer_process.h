#pragma once
// The installer process from start to end: what the entry file of each system calls (main on
// Linux, wWinMain on Windows) once the process is set up for its system. Returns the exit code.
int RunInstallerProcess();
