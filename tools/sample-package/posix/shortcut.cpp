#include "tools/sample-package/shortcut.h"

#include <fstream>

namespace SamplePackage {
namespace {

// Exec= quoting of the desktop entry format: inside double quotes, ", `, $ and \ take a
// backslash, and then the value's own escaping doubles every backslash; % is written %%.
std::string QuoteExec(const std::string& path) {
  std::string out = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$') {
      out += "\\\\";
      out += c;
    } else if (c == '\\') {
      out += "\\\\\\\\";
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string EscapeValue(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

}  // namespace

const char kShortcutFile[] = "Quorvane.desktop";

bool WriteShortcut(const std::filesystem::path& file, const std::string& product, const std::string& folder,
                   std::string* error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "[Desktop Entry]\nType=Application\nName=Quorvane\nExec=" << QuoteExec(product) << "\nPath=" << EscapeValue(folder)
      << "\nTerminal=false\n";
  out.flush();
  if (!out) *error = "cannot write " + file.string();
  return static_cast<bool>(out);
}

}  // namespace SamplePackage
