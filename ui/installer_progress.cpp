/*
 * Turns download and install progress into a bar percent and a status line. The download fills the
 * first `downloadScale` of the bar and the install fills the rest. The install share advances by
 * at least a fixed step per event and never goes back. The text comes from a caller's format when
 * that format is usable, else from a built-in format chosen by elapsed time, and is cut to a fixed
 * length.
 */
#include "ui/installer_progress.h"

#include <algorithm>
#include <optional>

#include "platform/text_boundaries.h"

namespace SkinUI {
namespace {

constexpr double kInstallStep = 0.15;
constexpr double kInstallCap = 0.95;
constexpr size_t kProgressTextLimit = 249;

int TruncatedPercent(double share) { return static_cast<int>(share * 100); }

// The format with the percent filled in, or nothing when the format is not usable.
std::optional<std::wstring> FillPercent(std::wstring_view format, int percent) {
  std::wstring out;
  bool filled = false;
  // Each "%%" gives "%" and the first "%d" gives the number. A second "%d", any other letter after
  // '%', or a '%' at the end rejects the format; for example "%d%%" with 42 gives "42%".
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') {
      out += format[i];
      continue;
    }
    if (i + 1 >= format.size()) return std::nullopt;
    const wchar_t next = format[++i];
    if (next == L'%') {
      out += L'%';
    } else if (next == L'd' && !filled) {
      out += std::to_wstring(percent);
      filled = true;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

double InstallProgressAccumulator::Add(double value) {
  // Example: share 0.9 with value 0.2 gives min(1.05, 0.95) = 0.95, then max(0.95, 0.2) = 0.95. A
  // value above the cap, such as 1.0, still wins through the max.
  share_ = std::min(share_ + kInstallStep, kInstallCap);
  share_ = std::max(share_, value);
  return share_;
}

int DownloadPercent(double fraction, double downloadScale) { return TruncatedPercent(fraction * downloadScale); }

int InstallPercent(double share, double downloadScale) {
  // Example: scale 0.7 and share 0.5 give 0.3 × 0.5 + 0.7 = 0.85, which is 85 once truncated
  // toward zero.
  return TruncatedPercent((1 - downloadScale) * share + downloadScale);
}

std::wstring ProgressText(int percent, std::wstring_view customFormat, double secondsSinceDownloadStart) {
  std::optional<std::wstring> text;
  if (!customFormat.empty()) text = FillPercent(customFormat, percent);
  // Falls back to a built-in format when the custom one is empty or rejected.
  if (!text)
    text = FillPercent(secondsSinceDownloadStart > kPatienceAfterSeconds ? kProgressFormatLong : kProgressFormatShort,
                       percent);
  return Platform::CutToUnits(*text, kProgressTextLimit);
}

}  // namespace SkinUI
