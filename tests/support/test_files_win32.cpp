/*
 * Windows versions of the test-file helpers, built on standard streams and std::filesystem, with
 * the platform layer's MD5 and GUIDs; errors carry only the action and the path. MakeTestFile
 * creates and sizes the file, reopens it for writing without truncating, and writes PatternByte
 * where test_file_layout.h puts it.
 */
#include "tests/support/test_files.h"

// Windows: the standard library's files and folders, the platform layer's MD5 and GUIDs.

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/guid.h"
#include "platform/md5.h"
#include "platform/wide_format.h"
#include "tests/support/test_file_layout.h"

namespace TestSupport {
namespace {

constexpr size_t kBlock = 1 << 20;

std::runtime_error FileError(const std::string& what, const std::filesystem::path& file) {
  return std::runtime_error(what + " " + file.string());
}

void WritePattern(std::fstream& out, uint64_t from, uint64_t to, const std::filesystem::path& file) {
  std::vector<char> block(kBlock);
  // One seek, then sequential writes; a failed write leaves the stream failed, which the check
  // below turns into an exception.
  out.seekp(static_cast<std::streamoff>(from));
  for (uint64_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, to - at));
    for (size_t i = 0; i < n; ++i) block[i] = static_cast<char>(PatternByte(at + i));
    if (!out.write(block.data(), static_cast<std::streamsize>(n))) throw FileError("cannot write", file);
    at += n;
  }
}

std::wstring UniqueSuffix() {
  Platform::Guid guid;
  if (!Platform::CreateGuid(guid)) throw std::runtime_error("no GUID for a temporary folder");
  // Twelve hex digits: data1 as eight digits, then data2 as four.
  return Platform::FormatWide(L"-%08x%04x", guid.data1, guid.data2);
}

}  // namespace

TempDir::TempDir(std::string_view tag) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no temporary folder: " + ec.message());
  // create_directory returns false when the name already exists, so a clash tries a fresh GUID, up
  // to ten times.
  for (int attempt = 0; attempt < 10 && path_.empty(); ++attempt) {
    std::filesystem::path candidate = base / (std::filesystem::path(tag).wstring() + UniqueSuffix());
    if (std::filesystem::create_directory(candidate, ec)) path_ = std::move(candidate);
  }
  if (path_.empty()) throw FileError("cannot create a temporary folder in", base);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Files a test made read-only must not survive the test.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    // An error stops the walk and is ignored, so the destructor never throws; remove_all then
    // deletes what it can.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void MakeTestFile(const std::filesystem::path& file, uint64_t size, FileFill fill) {
  std::error_code ec;
  { std::ofstream create(file, std::ios::binary | std::ios::trunc); if (!create) throw FileError("cannot create", file); }
  std::filesystem::resize_file(file, size, ec);
  if (ec) throw FileError("cannot size", file);
  // Opening with in and out keeps the existing file untruncated, so the size just set stays.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) throw FileError("cannot open", file);
  fill = Resolve(size, fill);
  // At 128 KiB or less the two 64 KiB edges would meet, so the whole file gets the pattern.
  if (fill == FileFill::Pattern || size <= 2 * kSparseEdge) {
    WritePattern(out, 0, size, file);
    return;
  }
  WritePattern(out, 0, kSparseEdge, file);
  WritePattern(out, size - kSparseEdge, size, file);
}

std::string ReadFileBytes(const std::filesystem::path& file, uint64_t offset, uint64_t count) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FileError("cannot open", file);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes;
  std::vector<char> block(kBlock);
  // A short read sets failbit and ends the loop after its gcount bytes are kept; only bad() counts
  // as an error, while end of file does not.
  while (in && bytes.size() < count) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, count - bytes.size()));
    in.read(block.data(), static_cast<std::streamsize>(want));
    bytes.append(block.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw FileError("cannot read", file);
  return bytes;
}

void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
    throw FileError("cannot write", file);
  }
}

std::string FileMd5(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FileError("cannot open", file);
  Platform::Md5 md5;
  std::vector<char> block(kBlock);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last read is usually short, so gcount, not the block size, is what gets digested.
    if (in.gcount() > 0 && !md5.Update(block.data(), static_cast<size_t>(in.gcount()))) throw FileError("cannot digest", file);
  }
  if (in.bad()) throw FileError("cannot read", file);
  Platform::Md5::Digest digest;
  if (!md5.Final(digest)) throw FileError("cannot digest", file);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) text += {kHex[byte >> 4], kHex[byte & 15]};
  return text;
}

}  // namespace TestSupport
