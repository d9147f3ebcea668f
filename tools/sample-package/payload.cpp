/*
 * Builds and reads the payload carried at the end of the package program. WritePackage appends the
 * program, each file, optional padding, a text index and a fixed-size footer to a ".partial" file,
 * then renames it to the output. ReadPayloadIndex finds the index through the footer and checks
 * every entry against it. ExtractEntry copies one entry out by absolute offsets. ReadExactly seeks
 * before each read, so no call relies on where an earlier one left the stream.
 */
#include "tools/sample-package/payload.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/sample-package/install_layout.h"

namespace SamplePackage {
namespace {

// Footer length: "QVPKG1 " (7) + 16 hex digits + space + 8 hex digits + "\n" = 33.
constexpr size_t kFooterSize = 33;
constexpr size_t kBlock = 64 * 1024;
constexpr auto kExecutable = std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                             std::filesystem::perms::others_exec;  // 0755

// Exactly `size` bytes from `offset` on; false at the end of the file or on an error.
bool ReadExactly(std::istream& in, uint64_t offset, size_t size, char* into) {
  // Clears the eof or fail state left by an earlier short read, which would otherwise make seekg
  // fail.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(into, static_cast<std::streamsize>(size));
  return in && static_cast<size_t>(in.gcount()) == size;
}

// Appends the whole file; returns its size.
std::optional<uint64_t> AppendFile(std::ostream& out, const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return *error = "cannot open " + Utf8Of(file), std::nullopt;
  char buffer[kBlock];
  uint64_t total = 0;
  // The last partial block makes read() false but leaves gcount() above zero, so it is still
  // written; the loop ends once nothing more was read.
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    out.write(buffer, in.gcount());
    total += static_cast<uint64_t>(in.gcount());
  }
  // bad() tells a read error apart from the normal end of the file.
  if (in.bad() || !out) return *error = "cannot copy " + Utf8Of(file), std::nullopt;
  return total;
}

bool MakeExecutable(const std::filesystem::path& file) {
  std::error_code ec;
  // Sets the mode to exactly 0755, replacing whatever the file had.
  std::filesystem::permissions(file, kExecutable, ec);
  return !ec;
}

}  // namespace

bool WritePackage(const std::filesystem::path& program,
                  const std::vector<std::pair<std::string, std::filesystem::path>>& files, uint64_t minimumSize,
                  const std::filesystem::path& output, std::string* error) {
  std::filesystem::path temporary = output;
  temporary += ".partial";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) return *error = "cannot create " + Utf8Of(temporary), false;
  // Each failure after the partial file exists removes it, so the output path is never touched.
  auto fail = [&] {
    out.close();
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    return false;
  };
  // The program's size is the first file's offset, and each file's size moves it on: a 1000-byte
  // program with files of 200 and 300 bytes gives entries at 1000 and 1200 and leaves offset at
  // 1500.
  std::optional<uint64_t> offset = AppendFile(out, program, error);
  if (!offset) return fail();
  std::ostringstream index;
  for (const auto& [name, file] : files) {
    const std::optional<uint64_t> size = AppendFile(out, file, error);
    if (!size) return fail();
    index << name << " " << *offset << " " << *size << "\n";
    *offset += *size;
  }
  const std::string indexText = index.str();
  const uint64_t tail = indexText.size() + kFooterSize;
  // Padding makes the total exactly minimumSize: with offset 1500, a 40-byte index (tail 73) and
  // minimumSize 2000, 427 bytes are added and the index starts at 1927.
  if (*offset + tail < minimumSize) {
    // Stands for the compressed product data of a real package; not zeros, so that it takes
    // the same time to transfer and digest whatever the transport does with runs of zeros.
    std::string padding(minimumSize - tail - *offset, '\0');
    for (size_t i = 0; i < padding.size(); ++i) padding[i] = static_cast<char>((i * 2654435761u) >> 13);
    out << padding;
    *offset += padding.size();
  }
  char footer[kFooterSize + 1];
  // snprintf needs room for its terminating NUL, hence kFooterSize + 1; only the 33 visible bytes
  // are written.
  std::snprintf(footer, sizeof(footer), "QVPKG1 %016" PRIx64 " %08zx\n", *offset, indexText.size());
  out << indexText;
  out.write(footer, kFooterSize);
  out.close();
  if (!out || !MakeExecutable(temporary)) return *error = "cannot write " + Utf8Of(temporary), fail();
  std::error_code ec;
  std::filesystem::rename(temporary, output, ec);
  if (ec) {
    *error = "cannot rename into " + Utf8Of(output) + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

std::optional<std::vector<PayloadEntry>> ReadPayloadIndex(std::istream& package, std::string* error) {
  package.clear();
  package.seekg(0, std::ios::end);
  const std::streamoff end = package.tellg();
  // A file shorter than the footer cannot be a package.
  if (!package || end < static_cast<std::streamoff>(kFooterSize)) {
    return *error = "the package is too short to hold its files", std::nullopt;
  }
  const uint64_t size = static_cast<uint64_t>(end);
  char footer[kFooterSize + 1] = {};
  uint64_t indexOffset = 0;
  size_t indexSize = 0;
  if (!ReadExactly(package, size - kFooterSize, kFooterSize, footer) ||
      std::sscanf(footer, "QVPKG1 %16" SCNx64 " %8zx\n", &indexOffset, &indexSize) != 2 ||
      indexOffset + indexSize + kFooterSize != size) {
    return *error = "the package carries no files (damaged or not a package)", std::nullopt;
  }
  std::string indexText(indexSize, '\0');
  if (!ReadExactly(package, indexOffset, indexSize, indexText.data())) return *error = "cannot read the package index", std::nullopt;
  std::vector<PayloadEntry> entries;
  std::istringstream lines(indexText);
  PayloadEntry entry;
  // Parsing stops at the first line that does not read as a name and two numbers; the entries
  // before it are kept.
  while (lines >> entry.name >> entry.offset >> entry.size) {
    // Each entry must lie wholly before the index; after the first test guarantees offset <=
    // indexOffset, the size is compared with the room left, which cannot wrap as offset + size
    // could.
    if (entry.offset > indexOffset || entry.size > indexOffset - entry.offset) {
      return *error = "the package index points outside the package", std::nullopt;
    }
    entries.push_back(entry);
  }
  return entries;
}

bool ExtractEntry(std::istream& package, const PayloadEntry& entry, const std::filesystem::path& to, std::string* error) {
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return *error = "cannot create " + Utf8Of(to), false;
  char buffer[kBlock];
  bool ok = true;
  for (uint64_t at = 0; ok && at < entry.size;) {
    // Copies in 64 KiB blocks, e.g. 150000 bytes as 65536, 65536 and 18928; a zero-size entry
    // gives an empty executable file.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof(buffer), entry.size - at));
    ok = ReadExactly(package, entry.offset + at, want, buffer) && out.write(buffer, static_cast<std::streamsize>(want));
    at += want;
  }
  out.close();
  ok = ok && out && MakeExecutable(to);
  if (!ok) *error = "cannot write " + Utf8Of(to);
  return ok;
}

}  // namespace SamplePackage
