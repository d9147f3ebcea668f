/*
 * Wraps the shell tools the GUI tests use. CommandOutput runs a command through popen and returns
 * its standard output, or an empty string on failure. XServer starts Xvfb and learns its display
 * number, and RootChildren, IsViewable and PixelOf each parse one tool's text output.
 */
#include "tests/support/x_display.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>

namespace TestSupport {

bool HaveProgram(const std::string& program) {
  return std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // A nonzero close status means the command failed, so any partial output is dropped and
    // callers only ever see an empty string.
    if (::pclose(pipe) != 0) out.clear();
  }
  return out;
}

XServer::XServer(const std::string& screen)
    // -noreset: by default the server starts afresh whenever its last client leaves, and a client
    // that connects meanwhile (the next program a test starts) finds no display.
    : xvfb_({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            {.discardStderr = true}) {
  // With -displayfd Xvfb writes the display number it took once it accepts clients.
  const std::optional<std::string> number = xvfb_.ReadLine(std::chrono::seconds(10));
  // display_ stays empty when no line or an empty line arrived within ten seconds.
  if (number && !number->empty()) display_ = ":" + *number;
}

std::string XServer::Run(const std::string& command) const {
  return CommandOutput("DISPLAY=" + display_ + " " + command);
}

std::vector<XWindow> RootChildren() {
  std::vector<XWindow> windows;
  const std::string listing = CommandOutput("xwininfo -root -children");
  size_t start = 0;
  while (start < listing.size()) {
    // On a last line without '\n', find gives npos; clamping to size sets start past the end and
    // stops the loop.
    const size_t end = std::min(listing.find('\n', start), listing.size());
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    // "     0x1200003 (has no name): ()  612x412+35+35  +35+35"
    char id[32];
    XWindow w;
    const size_t paren = line.rfind(')');
    // The frame is read after the last ')' so a name with spaces cannot shift the fields; header
    // lines fail a scan and are skipped.
    if (paren == std::string::npos || std::sscanf(line.c_str(), " %31s", id) != 1 ||
        std::sscanf(line.c_str() + paren + 1, " %dx%d+%d+%d", &w.width, &w.height, &w.x, &w.y) != 4)
      continue;
    w.id = id;
    windows.push_back(w);
  }
  return windows;
}

bool IsViewable(const std::string& id) {
  return CommandOutput("xwininfo -id " + id).find("IsViewable") != std::string::npos;
}

Rgb PixelOf(const std::string& png, int x, int y) {
  const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  const std::string text = CommandOutput("convert '" + png + "' -format '%[fx:round(255*" + p + ".r)],%[fx:round(255*" +
                                         p + ".g)],%[fx:round(255*" + p + ".b)]' info:");
  Rgb c;
  // sscanf may have filled some channels before failing, so all three are reset to -1.
  if (std::sscanf(text.c_str(), "%d,%d,%d", &c.r, &c.g, &c.b) != 3) c = Rgb{};
  return c;
}

}  // namespace TestSupport
