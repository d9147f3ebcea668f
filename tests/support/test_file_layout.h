#pragma once
// How MakeTestFile lays out a file, shared by the systems' versions of it (test_files_<system>.cpp).

#include <cstdint>

#include "tests/support/test_files.h"

namespace TestSupport {

// A sparse file has patterned bytes this far from either end.
inline constexpr uint64_t kSparseEdge = 64 * 1024;
inline constexpr uint64_t kLargestPatterned = 64ull << 20;

inline FileFill Resolve(uint64_t size, FileFill fill) {
  if (fill != FileFill::Auto) return fill;
  return size <= kLargestPatterned ? FileFill::Pattern : FileFill::Sparse;
}

}  // namespace TestSupport
