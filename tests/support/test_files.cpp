#include "tests/support/test_files.h"

#include "tests/support/test_file_layout.h"

namespace TestSupport {

unsigned char PatternByte(uint64_t offset) {
  // Period 251 (a prime) mixed with the block number, so neither equal bytes nor a shifted copy
  // of a neighbouring range can pass for the right ones.
  return static_cast<unsigned char>((offset % 251) ^ ((offset / 4093) * 37 & 0xff));
}

unsigned char ExpectedByte(uint64_t size, FileFill fill, uint64_t offset) {
  fill = Resolve(size, fill);
  if (fill == FileFill::Pattern || offset < kSparseEdge || offset + kSparseEdge >= size) return PatternByte(offset);
  return 0;
}

std::string FileUrl(const std::filesystem::path& file) {
  const std::string path = file.generic_string();
  return "file://" + std::string(path.starts_with('/') ? "" : "/") + path;
}

}  // namespace TestSupport
