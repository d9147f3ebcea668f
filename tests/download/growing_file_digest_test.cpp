// The MD5 of a file computed while it is written: what it gives equals the MD5 of the finished
// file, whatever the pieces, pauses, restarts and bytes found in the file before.

#include "download/growing_file_digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_files.h"

namespace {

using TestSupport::FileMd5;
using TestSupport::PatternByte;
using TestSupport::TempDir;
using TestSupport::WriteFileBytes;

constexpr uint64_t kChunk = 512 * 1024;  // the digest's reads

std::string Pattern(uint64_t first, uint64_t count) {
  std::string bytes;
  for (uint64_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(PatternByte(first + i)));
  return bytes;
}

// Appends to a file the way the downloaders do (unbuffered) and tells the digest after each piece.
class Writer {
 public:
  Writer(const std::filesystem::path& file, GrowingFileDigest& digest)
      : file_(std::fopen(file.string().c_str(), "ab")), digest_(digest) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
    std::fseek(file_, 0, SEEK_END);
    length_ = static_cast<uint64_t>(std::ftell(file_));
  }
  ~Writer() { std::fclose(file_); }
  void Append(const std::string& bytes, size_t piece) {
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const size_t n = std::min(piece, bytes.size() - at);
      length_ += std::fwrite(bytes.data() + at, 1, n, file_);
      digest_.Written(length_);
    }
  }

 private:
  std::FILE* file_;
  GrowingFileDigest& digest_;
  uint64_t length_ = 0;
};

TEST(GrowingFileDigest, EqualsTheDigestOfTheFinishedFile) {
  struct Case {
    uint64_t size;
    size_t piece;  // bytes per write, as a transfer hands them over
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{kChunk - 1, 16384}, Case{kChunk, kChunk},
                        Case{kChunk + 1, 1000}, Case{9 * kChunk + 13, 16384}, Case{9 * kChunk + 13, 3 * kChunk + 5}}) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece));
    TempDir dir;
    GrowingFileDigest digest;
    digest.Begin((dir / "part").string());
    Writer(dir / "part", digest).Append(Pattern(7, c.size), c.piece);
    EXPECT_EQ(digest.Length(), c.size);
    EXPECT_EQ(digest.Finish(), FileMd5(dir / "part"));
    EXPECT_EQ(digest.Path(), "") << "Finish ends the digest";
  }
}

TEST(GrowingFileDigest, FollowsResumptionsRestartsAndBytesFoundBefore) {
  const std::string head = Pattern(0, 3 * kChunk + 100);
  const std::string tail = Pattern(head.size(), 2 * kChunk + 7);
  TempDir dir;
  const std::filesystem::path part = dir / "part";
  GrowingFileDigest digest;

  // A cut transfer drains (and lets go of the file); its resumption goes on with the same digest.
  digest.Begin(part.string());
  Writer(part, digest).Append(head, 16384);
  digest.Drain();
  std::filesystem::rename(part, dir / "moved");  // nothing holds the file after a drain
  std::filesystem::rename(dir / "moved", part);
  Writer(part, digest).Append(tail, 16384);
  EXPECT_EQ(digest.Finish(), FileMd5(part));

  // Bytes found in the file before (whatever they are) come first.
  WriteFileBytes(part, "not the package");
  digest.Begin(part.string());
  digest.Written(15);
  Writer(part, digest).Append(tail, 5000);
  EXPECT_EQ(digest.Finish(), FileMd5(part));

  // A restart from byte 0 begins again on the emptied file.
  digest.Begin(part.string());
  Writer(part, digest).Append(head, kChunk);
  digest.Drain();
  WriteFileBytes(part, "");
  digest.Begin(part.string());
  Writer(part, digest).Append(tail, 1000);
  EXPECT_EQ(digest.Finish(), FileMd5(part));
}

TEST(GrowingFileDigest, BytesThatCannotBeReadGiveNoDigest) {
  TempDir dir;
  WriteFileBytes(dir / "short", "ten bytes.");
  struct Case {
    const char* name;
    std::filesystem::path file;
    uint64_t announced;
  };
  for (const Case& c : {Case{"shorter than announced", dir / "short", 11}, Case{"missing", dir / "missing", 1}}) {
    SCOPED_TRACE(c.name);
    GrowingFileDigest digest;
    digest.Begin(c.file.string());
    digest.Written(c.announced);
    EXPECT_EQ(digest.Finish(), "");
  }
  GrowingFileDigest digest;
  EXPECT_EQ(digest.Finish(), "") << "nothing begun";
  digest.Begin((dir / "short").string());
  digest.Written(3);
  digest.Abandon();
  EXPECT_EQ(digest.Path(), "");
}

}  // namespace
