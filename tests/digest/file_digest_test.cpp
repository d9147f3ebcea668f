/*
 * Checks the digest helpers against fixed expectations: GetFileMd5 runs on files that the fixture
 * writes into a temporary folder, and GetUrlMd5 runs on bare URL strings. The fixture's WriteFile
 * turns each case's bytes into a file, and RandomBytes builds seeded contents whose digests are
 * fixed in the table, so a mismatch points at the digest code and not at the input. Paths that
 * cannot be read must give an empty string rather than a digest.
 */
#include "download/file_digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/test_files.h"

namespace {

class DigestTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // Binary mode keeps line-ending translation from changing the bytes on Windows; the temporary
    // stream is closed at the end of this statement, so the file is complete before GetFileMd5
    // reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  TestSupport::TempDir temp_{"qv-digest"};
  // A reference into temp_, so it depends on temp_ being declared, and therefore constructed,
  // before it.
  const std::filesystem::path& dir_ = temp_.path();
};

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  // Only the low 8 bits of each 32-bit output are kept; a fixed seed makes the same bytes, zeros
  // included, on every run.
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

TEST_F(DigestTest, FileDigestMatchesTheReferenceValues) {
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  } cases[] = {
      // The test suite of RFC 1321.
      {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Sizes around the read piece and odd lengths, with zero bytes inside (std::mt19937's output
      // is the same everywhere; the digests are md5sum's).
      {"r1023", RandomBytes(1023, 1), "c260bcb45e608060607880dab5859682"},
      {"r1025", RandomBytes(1025, 2), "cfe48687171c9e9fc7d0cba8089d3db3"},
      {"r262143", RandomBytes(256 * 1024 - 1, 3), "6be7c62c8e9ae15eb617fb829e1ede68"},
      {"r262145", RandomBytes(256 * 1024 + 1, 4), "c73dd206d5b2c1a08bef0f1cfde7bef5"},
      {"r3000017", RandomBytes(3000017, 5), "a456d7dc029390ebbcb082a2da0b5899"},
  };
  for (const Case& c : cases) {
    // Names the failing case, since every case reports from the same EXPECT_EQ.
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.name, c.content);
    EXPECT_EQ(GetFileMd5(path), c.expected);
  }
}

TEST_F(DigestTest, FileThatCannotBeReadHasNoDigest) {
  // An empty path yields "" and not the digest of empty input ("d41d…" in the table above).
  EXPECT_EQ(GetFileMd5(""), "");
  EXPECT_EQ(GetFileMd5((dir_ / "missing.exe").string()), "");
  // A directory opens on POSIX but cannot be read (on Windows it does not open): no digest rather
  // than the empty input's.
  EXPECT_EQ(GetFileMd5(dir_.string()), "");
}

TEST(UrlDigestTest, DigestIsTheNextToLastPathSegment) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://127.0.0.1:8080/0123456789abcdef0123456789abcdef/Quorvane_setup.exe",
       "0123456789abcdef0123456789abcdef"},
      {"http://host/a/0123456789abcdef0123456789abcdef/", "0123456789abcdef0123456789abcdef"},
      {"http://host/setup.exe", "host"},
      {"http://host/dir/file.exe?from=/x", "file.exe?from="},
      {"http://host", ""},
      {"no-slash", ""},
      {"/only-one", ""},
      {"a//b", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetUrlMd5(c.url), c.expected) << c.url;
}

}  // namespace
