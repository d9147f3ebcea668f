// The skin package reader: how names are matched, how entries are copied out, what a damaged
// archive gives, and the process's single package.

#include "ui/framework/resource_package.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/resource.h"
#include "tests/support/test_files.h"
#include "tests/ui_skin/seven_zip_writer.h"
#include "tests/ui_skin/skin_archive.h"
#include "ui/framework/utf16_text.h"

namespace {

using SkinUI::ResourcePackage;

class SkinPackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    archive_ = new std::string(SkinTest::EmbeddedArchive());
    package_ = new ResourcePackage;
    ASSERT_TRUE(package_->Open(archive_->data(), archive_->size()));
  }
  static void TearDownTestSuite() {
    delete package_;
    delete archive_;
  }
  static std::string* archive_;
  static ResourcePackage* package_;
};
std::string* SkinPackageTest::archive_ = nullptr;
ResourcePackage* SkinPackageTest::package_ = nullptr;

TEST(ModuleResourceTest, SkinIsFoundByTypeInAnyCaseAndExactId) {
  struct Case {
    const wchar_t* type;
    int id;
    bool found;
  } cases[] = {
      {L"ZIPRES", 147, true}, {L"zipres", 147, true}, {L"ZipRes", 147, true},
      {L"ZIPRES", 148, false}, {L"ZIPRES", 0, false}, {L"ZIPRE", 147, false}, {L"ZIPRESS", 147, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Platform::FindModuleResource(c.type, c.id).has_value(), c.found) << c.id;
  }
}

TEST(ModuleResourceTest, EmbeddedBytesAreTheBuiltArchive) {
  FILE* f = std::fopen(QV_SKIN_ARCHIVE_PATH, "rb");
  ASSERT_NE(f, nullptr);
  std::string onDisk;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) onDisk.append(chunk, n);
  std::fclose(f);
  EXPECT_EQ(SkinTest::EmbeddedArchive(), onDisk);
}

TEST(ModuleResourceTest, LaterRegistrationReplacesEarlier) {
  static const char first[] = "first", second[] = "second";
  Platform::RegisterModuleResource(L"TESTRES", 7, first, 5);
  Platform::RegisterModuleResource(L"testres", 7, second, 6);
  const auto found = Platform::FindModuleResource(L"TestRes", 7);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, static_cast<const void*>(second));
  EXPECT_EQ(found->second, 6u);
}

TEST_F(SkinPackageTest, NamesMatchWithEitherSeparatorAndAnyCaseButExactLength) {
  struct Case {
    std::wstring request;
    const wchar_t* entry;  // the entry it must find, or null for "not found"
  } cases[] = {
      {L"mainWnd.xml", L"mainWnd.xml"},
      {L"MainWnd.xml", L"mainWnd.xml"},
      {L"MAINWND.XML", L"mainWnd.xml"},
      {L"ExitTipWnd.xml", L"exitTipWnd.xml"},
      {L"res\\mainWnd\\bg1.png", L"res/mainWnd/bg1.png"},
      {L"RES/MAINWND/BG1.PNG", L"res/mainWnd/bg1.png"},
      {L"res\\mainWnd/installBtnAnimate\\058.png", L"res/mainWnd/installBtnAnimate/058.png"},
      {L"res\\messageboxwnd\\icoquest.png", L"res/MessageBoxWnd/icoQuest.png"},
      {L"mainWnd.xml ", nullptr},                              // a trailing extra character
      {L"mainWnd.xmlx", nullptr},
      {std::wstring(L"mainWnd.xml\0", 12), nullptr},           // a trailing terminator is a character too
      {L"ainWnd.xml", nullptr},
      {L"/mainWnd.xml", nullptr},
      {L"res/mainWnd", nullptr},                               // folders hold no data
      {L"res/mainWnd/", nullptr},
      {L"res/mainWnd/installBtnAnimate/059.png", nullptr},
      {L"res/common/closebtn4.png", nullptr},                  // named by the layouts, not packed
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    int index = -1;
    size_t size = 0;
    const bool found = package_->Find(c.request, &index, &size);
    ASSERT_EQ(found, c.entry != nullptr) << "request \"" << std::string(c.request.begin(), c.request.end()) << "\"";
    if (!found) continue;
    int expectedIndex = -1;
    size_t expectedSize = 0;
    ASSERT_TRUE(package_->Find(c.entry, &expectedIndex, &expectedSize));
    EXPECT_EQ(index, expectedIndex);
    EXPECT_EQ(size, expectedSize);
    EXPECT_EQ(package_->Data(c.request)->data(), package_->Data(c.entry)->data());
  }
}

TEST_F(SkinPackageTest, ReadCopiesTheEntryAndNeverWritesPastTheBuffer) {
  int index = -1;
  size_t size = 0;
  ASSERT_TRUE(package_->Find(L"res/mainWnd/logo.png", &index, &size));
  const std::string_view data = *package_->Data(L"res/mainWnd/logo.png");
  ASSERT_EQ(data.size(), size);

  struct Case {
    size_t bufferSize;
    bool whole;
  } cases[] = {{size, true}, {size + 16, true}, {size - 1, false}, {1, false}, {0, false}};
  for (const Case& c : cases) {
    std::vector<char> buffer(c.bufferSize + 8, '\x5A');  // 8 guard bytes after the buffer
    EXPECT_EQ(package_->Read(index, buffer.data(), c.bufferSize), c.whole) << c.bufferSize;
    const size_t copied = std::min(c.bufferSize, size);
    EXPECT_EQ(std::memcmp(buffer.data(), data.data(), copied), 0) << c.bufferSize;
    for (size_t i = copied; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x5A') << c.bufferSize << " at " << i;
  }
}

TEST_F(SkinPackageTest, ReadOfAnIndexWithoutDataFails) {
  int first = -1;
  ASSERT_TRUE(package_->Find(L"mainWnd.xml", &first, nullptr));
  char buffer[16];
  // Folders are items of the archive too: the first folder is "res", before every file under it.
  int folder = -1;
  for (int i = 0; i < 16 && folder < 0; ++i) {
    bool isFile = false;
    for (const auto& e : package_->Entries()) isFile = isFile || e.index == i;
    if (!isFile) folder = i;
  }
  ASSERT_GE(folder, 0);
  for (int index : {-1, folder, 100000}) EXPECT_FALSE(package_->Read(index, buffer, sizeof buffer)) << index;
}

// The archive's header sits at 32 + the offset stored at byte 12 of the start header; the packed
// files and the packed header come before it.
size_t HeaderPosition(const std::string& archive) {
  uint64_t nextHeaderOffset = 0;
  std::memcpy(&nextHeaderOffset, archive.data() + 12, 8);
  return 32 + static_cast<size_t>(nextHeaderOffset);
}

void ExpectNothingFound(const ResourcePackage& package, const char* what) {
  EXPECT_FALSE(package.IsOpen()) << what;
  EXPECT_TRUE(package.Entries().empty()) << what;
  EXPECT_FALSE(package.Find(L"mainWnd.xml", nullptr, nullptr)) << what;
  EXPECT_FALSE(package.Data(L"res/mainWnd/bg1.png")) << what;
}

// Every way the archive can arrive damaged opens as nothing, without a crash: the suite runs
// under the address and undefined-behaviour sanitizers too.
TEST_F(SkinPackageTest, DamagedArchivesOpenAsNothing) {
  const std::string& good = *archive_;
  ASSERT_GT(good.size(), 4096u);
  const size_t header = HeaderPosition(good);
  ASSERT_LT(header, good.size());

  auto flipped = [&good](size_t at) {
    std::string s = good;
    s[at] = static_cast<char>(s[at] ^ 0x5A);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", good.substr(0, 6)},
      {"start header only", good.substr(0, 32)},
      {"cut in the packed data", good.substr(0, good.size() / 2)},
      {"cut in the header", good.substr(0, header + 4)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"signature damaged", flipped(2)},
      {"start header check sum damaged", flipped(9)},
      {"header offset damaged", flipped(13)},
      {"header size damaged", flipped(20)},
      {"header check sum damaged", flipped(29)},
      {"packed data damaged near the start", flipped(40)},
      {"packed data damaged in the middle", flipped(header / 2)},
      {"header damaged", flipped(header + 2)},
      {"not an archive", std::string(2048, 'Q')},
      {"a zip archive", std::string("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10) + std::string(64, '\0')},
  };
  for (const Case& c : cases) {
    ResourcePackage package;
    EXPECT_FALSE(package.Open(c.bytes.data(), c.bytes.size())) << c.what;
    ExpectNothingFound(package, c.what);
  }
}

// The archive with its header's decoder asking for `dictionary` bytes, every check sum right.
std::string WithHeaderDictionary(const std::string& good, uint32_t dictionary) {
  std::string s = good;
  const size_t header = HeaderPosition(s);
  uint64_t length = 0;
  std::memcpy(&length, s.data() + 20, 8);
  // The LZMA decoder's record: flags (3-byte id, with properties), id 03 01 01, 5 property bytes.
  const size_t coder = s.find(std::string("\x23\x03\x01\x01\x05", 5), header);
  if (coder == std::string::npos || coder + 11 > header + length) return {};
  for (int i = 0; i < 4; ++i) s[coder + 6 + i] = static_cast<char>(dictionary >> (8 * i));
  const auto put32 = [&s](size_t at, uLong value) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
  };
  put32(28, crc32(0, reinterpret_cast<const Bytef*>(s.data() + header), static_cast<uInt>(length)));
  put32(8, crc32(0, reinterpret_cast<const Bytef*>(s.data() + 12), 20));
  return s;
}

// The reader unpacks a block straight into a buffer of the block's size (at most the unpacked
// limit), so the dictionary an LZMA coder names is only a number: a header naming a huge one opens
// like the true archive, and the reader holds not a byte more for it.
TEST_F(SkinPackageTest, AHugeDictionaryNamedByTheHeaderCoderReservesNothing) {
  for (uint32_t dictionary : {1536u << 20, 0xFFFFFFFFu, (64u << 20) + 1, 64u << 20}) {
    const std::string bytes = WithHeaderDictionary(*archive_, dictionary);
    ASSERT_FALSE(bytes.empty()) << "the skin's header has no LZMA decoder record";
    ResourcePackage package;
    ASSERT_TRUE(package.Open(bytes.data(), bytes.size())) << dictionary;
    EXPECT_EQ(package.ReaderPeakBytes(), package_->ReaderPeakBytes()) << dictionary;
    ASSERT_EQ(package.Entries().size(), package_->Entries().size());
    for (size_t e = 0; e < package.Entries().size(); ++e)
      EXPECT_EQ(package.Entries()[e].data, package_->Entries()[e].data);
  }
}

// A sweep across the packed stream: every cut fails; damage either fails the whole archive or,
// where it hits a byte the decoder never needs (the stream's end marker), every file still
// unpacks to exactly its bytes. Damaged bytes are never served.
TEST_F(SkinPackageTest, DamageAnywhereInThePackedStreamIsNeverServed) {
  const std::string& good = *archive_;
  const size_t header = HeaderPosition(good);
  ASSERT_LT(header, good.size());
  constexpr int kPoints = 24;
  for (int i = 0; i <= kPoints; ++i) {
    const size_t at = 32 + (header - 1 - 32) * i / kPoints;
    const std::string cut = good.substr(0, at);
    ResourcePackage package;
    EXPECT_FALSE(package.Open(cut.data(), cut.size())) << "cut at " << at;
    ExpectNothingFound(package, "cut");

    std::string damaged = good;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    if (!package.Open(damaged.data(), damaged.size())) {
      ExpectNothingFound(package, "damaged");
      continue;
    }
    ASSERT_EQ(package.Entries().size(), package_->Entries().size()) << "damaged at " << at;
    for (size_t e = 0; e < package.Entries().size(); ++e) {
      ASSERT_EQ(package.Entries()[e].data, package_->Entries()[e].data) << "damaged at " << at;
    }
  }
}

// Archives written by hand with every check sum right, whose header counts lie: the reader
// reserves tables by the counts before it checks them against the records that follow (8 bytes a
// file for 82 million files is 656 MB from a 200-byte archive), so its memory comes from a budget
// and such a reservation fails instead; whether the header is plain or compressed, the archive is
// refused having held next to nothing.
TEST(HandMadeArchiveTest, ForgedHeadersAreRefusedAndTrueOnesOpen) {
  using SkinTest::HeaderCounts;
  using SkinTest::HeaderPacking;
  const std::vector<SkinTest::StoredFile> files = {{"mainWnd.xml", "<Window size=\"10,10\"/>"},
                                                   {"res/b.png", std::string(300, 'b')}};
  const uint64_t headerSize = SkinTest::PlainHeader(files).size();
  struct Case {
    const char* what;
    HeaderCounts counts;
    HeaderPacking packing;
    bool opens;
  } cases[] = {
      {"plain header", {}, {}, true},
      {"compressed header", {}, {true}, true},
      {"82 million files, plain", {0x04E4E4E4, 0}, {}, false},
      {"82 million files, compressed", {0x04E4E4E4, 0}, {true}, false},
      {"one file more than a skin holds", {ResourcePackage::kMaxEntries + 1, 0}, {true}, false},
      {"a billion streams, plain", {0, 1ull << 30}, {}, false},
      {"a billion streams, compressed", {0, 1ull << 30}, {true}, false},
      {"compressed header claiming 1 TiB", {}, {true, 1ull << 40}, false},
      {"compressed header claiming a byte more than it has", {}, {true, headerSize + 1}, false},
      {"compressed header with a wrong check sum", {}, {true, 0, true}, false},
  };
  for (const Case& c : cases) {
    const std::string archive = SkinTest::SevenZipArchive(SkinTest::StoredData(files),
                                                          SkinTest::PlainHeader(files, c.counts), c.packing);
    ResourcePackage package;
    ASSERT_EQ(package.Open(archive.data(), archive.size()), c.opens) << c.what;
    if (!c.opens) {
      ExpectNothingFound(package, c.what);
      EXPECT_LT(package.ReaderPeakBytes(), 1u << 20) << c.what;
      continue;
    }
    ASSERT_EQ(package.Entries().size(), files.size()) << c.what;
    for (const auto& f : files) {
      const auto data = package.Data(std::wstring(f.name.begin(), f.name.end()));
      ASSERT_TRUE(data) << c.what << ": " << f.name;
      EXPECT_EQ(*data, f.data) << c.what << ": " << f.name;
    }
  }
}

// True counts up to the limit: 4096 items open, one more is refused, the header plain or packed.
TEST(HandMadeArchiveTest, ItemLimitHoldsForTrueCounts) {
  for (const size_t count : {ResourcePackage::kMaxEntries, ResourcePackage::kMaxEntries + 1}) {
    std::vector<SkinTest::StoredFile> files;
    for (size_t i = 0; i < count; ++i) files.push_back({"f" + std::to_string(i), std::string(1, static_cast<char>(i))});
    for (const bool compressed : {false, true}) {
      const std::string archive =
          SkinTest::SevenZipArchive(SkinTest::StoredData(files), SkinTest::PlainHeader(files), {compressed});
      ResourcePackage package;
      const bool opens = count <= ResourcePackage::kMaxEntries;
      ASSERT_EQ(package.Open(archive.data(), archive.size()), opens) << count << (compressed ? " packed" : " plain");
      if (!opens) {
        ExpectNothingFound(package, "too many items");
        continue;
      }
      ASSERT_EQ(package.Entries().size(), count);
      EXPECT_EQ(*package.Data(L"f4095"), std::string(1, static_cast<char>(4095)));
    }
  }
}

// --- Archives 7-Zip writes, by method: what the reader unpacks and what it refuses.

// Runs 7-Zip in `folder` with `switches`, adding `items` to `archive`.
void SevenZipAdd(const std::filesystem::path& folder, const std::string& switches, const std::filesystem::path& archive,
                 const std::string& items) {
  // UTF-8 names: 7-Zip reads the names on disk in the locale's encoding.
  const std::string command = "cd '" + folder.string() + "' && LC_ALL=C.UTF-8 " + QV_SEVEN_ZIP +
                              " a -bd -bso0 -bsp0 -t7z " + switches + " '" + archive.string() + "' " + items;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(SevenZipToolArchiveTest, EveryMethodASkinMayUseOpensAndTheOthersAreRefused) {
  TestSupport::TempDir dir("qv-skin-7z");
  const std::filesystem::path in = dir / "in";
  std::string xml, binary;
  for (int i = 0; i < 50; ++i) xml += "<Window size=\"10,10\"/>\n";
  for (uint32_t i = 0, x = 12345; i < 5000; ++i) binary.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 16));
  // Names as the archive stores them (UTF-16): one outside the Basic Multilingual Plane, a
  // surrogate pair there, which is one character in a 32-bit wchar_t.
  const struct {
    const char* path;  // UTF-8, on disk
    std::wstring name;
    std::string data;
  } files[] = {
      {"mainWnd.xml", L"mainWnd.xml", xml},
      {"empty.txt", L"empty.txt", ""},
      {"res/sub/\xC3\xBCn\xC3\xAF.png", L"res/sub/\u00FCn\u00EF.png", binary},
      {"res/\xF0\x9F\x98\x80.txt", L"res/\U0001F600.txt", "smile"},
  };
  std::filesystem::create_directories(in / "res" / "sub");
  std::filesystem::create_directories(in / "res" / "emptyFolder");
  for (const auto& f : files) TestSupport::WriteFileBytes(in / f.path, f.data);

  const struct {
    const char* what;
    const char* switches;
    bool opens;
  } cases[] = {
      {"stored", "-m0=Copy", true},
      {"LZMA", "-m0=LZMA", true},
      {"LZMA2, one solid block, packed header (the skin's)", "-m0=LZMA2 -ms=on -mhc=on", true},
      {"LZMA2, a block per file", "-m0=LZMA2 -ms=off", true},
      {"LZMA2, plain header", "-m0=LZMA2 -mhc=off", true},
      {"x86 branch filter", "-mf=BCJ -m0=LZMA", true},
      {"x86 branch filter of four streams", "-mf=BCJ2 -m0=LZMA", true},
      {"delta filter", "-mf=Delta:4 -m0=LZMA2", true},
      {"ARM64 branch filter", "-mf=ARM64 -m0=LZMA2", true},
      {"PPMd", "-m0=PPMd", false},
      {"BZip2", "-m0=BZip2", false},
      {"Deflate", "-m0=Deflate", false},
      {"encrypted files", "-psecret -mhe=off", false},
      {"encrypted header", "-psecret -mhe=on", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::filesystem::path archive = dir / ("a" + std::to_string(n++) + ".7z");
    SevenZipAdd(in, c.switches, archive, "mainWnd.xml empty.txt res");
    const std::string bytes = TestSupport::ReadFileBytes(archive);
    ResourcePackage package;
    ASSERT_EQ(package.Open(bytes.data(), bytes.size()), c.opens) << c.what;
    if (!c.opens) {
      ExpectNothingFound(package, c.what);
      continue;
    }
    std::vector<std::wstring> names, expected;
    for (const auto& e : package.Entries()) names.push_back(e.name);
    for (const auto& f : files) expected.push_back(f.name);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << c.what << ": folders are no entries, names are whole characters";
    for (const auto& f : files) {
      size_t size = 1;
      ASSERT_TRUE(package.Find(f.name, nullptr, &size)) << c.what << ": " << f.path;
      EXPECT_EQ(size, f.data.size()) << c.what << ": " << f.path;
      EXPECT_EQ(*package.Data(f.name), f.data) << c.what << ": " << f.path;
    }
  }
}

// Files that unpack to more than a skin may hold are refused before anything is unpacked, however
// well they pack (zeros: the archive is a few KiB).
TEST(SevenZipToolArchiveTest, FilesBeyondTheUnpackedLimitAreRefusedUnread) {
  TestSupport::TempDir dir("qv-skin-7z");
  TestSupport::WriteFileBytes(dir / "a.bin", std::string(ResourcePackage::kMaxUnpackedBytes / 2, '\0'));
  TestSupport::WriteFileBytes(dir / "b.bin", std::string(ResourcePackage::kMaxUnpackedBytes / 2 + 1, '\0'));
  SevenZipAdd(dir.path(), "-m0=LZMA2 -ms=on -mhc=on", dir / "big.7z", "a.bin b.bin");
  const std::string bytes = TestSupport::ReadFileBytes(dir / "big.7z");
  ASSERT_LT(bytes.size(), 64u << 10);
  ResourcePackage package;
  EXPECT_FALSE(package.Open(bytes.data(), bytes.size()));
  ExpectNothingFound(package, "beyond the unpacked limit");
  EXPECT_LT(package.ReaderPeakBytes(), 1u << 20);
}

// Names are stored as UTF-16. A 16-bit wchar_t (tried as char16_t) takes the units as they are; a
// 32-bit one joins a surrogate pair into its character and turns a lone half into U+FFFD.
TEST(ArchiveNameTest, Utf16DecodesForEitherWidthOfWideCharacter) {
  struct Case {
    std::vector<uint16_t> units;
    std::u32string wide32;
  } cases[] = {
      {{'r', 'e', 's', '/', 'a'}, U"res/a"},
      {{0x4E2D, 0x6587}, U"\u4E2D\u6587"},
      {{0xD83D, 0xDE00}, U"\U0001F600"},
      {{'a', 0xD83D, 0xDE00, 'b'}, U"a\U0001F600b"},
      {{0xDBFF, 0xDFFF}, U"\U0010FFFF"},
      {{0xD83D}, U"\uFFFD"},            // a high half at the end
      {{0xD83D, 'x'}, U"\uFFFDx"},      // a high half before a plain unit
      {{0xDE00, 0xD83D}, U"\uFFFD\uFFFD"},  // the halves in the wrong order
      {{}, U""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkinUI::DecodeUtf16<char32_t>(c.units.data(), c.units.size()), c.wide32);
    EXPECT_EQ(SkinUI::DecodeUtf16<char16_t>(c.units.data(), c.units.size()),
              std::u16string(c.units.begin(), c.units.end()));
    const std::wstring wide = SkinUI::DecodeUtf16<wchar_t>(c.units.data(), c.units.size());
    if constexpr (sizeof(wchar_t) == 4) {
      EXPECT_EQ(wide, std::wstring(c.wide32.begin(), c.wide32.end()));
    }
  }
}

TEST_F(SkinPackageTest, ReopeningWithDamagedBytesForgetsTheEarlierArchive) {
  ResourcePackage package;
  ASSERT_TRUE(package.Open(archive_->data(), archive_->size()));
  const std::string cut = archive_->substr(0, archive_->size() / 3);
  EXPECT_FALSE(package.Open(cut.data(), cut.size()));
  EXPECT_FALSE(package.Find(L"mainWnd.xml", nullptr, nullptr));
}

// --- The process's package. Each case runs in a fresh child process, since the package is set
// --- once per process.

void ExpectInChild(void (*body)()) {
  EXPECT_EXIT(
      {
        body();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ProcessPackageDeathTest, OpensOnceAndServesEveryLaterWindowFromMemory) {
  ExpectInChild([] {
    EXPECT_FALSE(SkinUI::IsPackageSet());
    EXPECT_EQ(SkinUI::PackageName(), L"");
    EXPECT_EQ(SkinUI::PackageOpenCount(), 0);
    EXPECT_FALSE(SkinUI::FindEntry(L"mainWnd.xml", nullptr, nullptr));
    EXPECT_FALSE(SkinUI::EntryData(L"mainWnd.xml"));

    // The first window copies the resource and sets it; the copy may go away afterwards.
    std::string copy(SkinTest::EmbeddedArchive());
    EXPECT_TRUE(SkinUI::SetPackageFromMemory(copy.data(), copy.size()));
    copy.assign(copy.size(), '\0');
    EXPECT_EQ(SkinUI::PackageName(), L"membuffer");
    const auto layout = SkinUI::EntryData(L"MainWnd.xml");
    ASSERT_TRUE(layout);
    EXPECT_NE(layout->find("mainTabLt"), std::string_view::npos);

    // A second window (a message box) sets the package again: nothing is reopened, and even
    // different bytes do not replace it.
    const std::string_view embedded = SkinTest::EmbeddedArchive();
    EXPECT_TRUE(SkinUI::SetPackageFromMemory(embedded.data(), embedded.size()));
    EXPECT_TRUE(SkinUI::SetPackageFromMemory("garbage", 7));
    EXPECT_EQ(SkinUI::PackageOpenCount(), 1);
    EXPECT_EQ(SkinUI::EntryData(L"mainwnd.xml")->data(), layout->data());

    int index = -1;
    size_t size = 0;
    ASSERT_TRUE(SkinUI::FindEntry(L"res\\MessageBoxWnd\\icoWarn.png", &index, &size));
    std::string bytes(size, '\0');
    EXPECT_TRUE(SkinUI::ReadEntry(index, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, *SkinUI::EntryData(L"res/MessageBoxWnd/icoWarn.png"));
  });
}

TEST(ProcessPackageDeathTest, AnUnreadableFirstPackageStaysUnreadable) {
  ExpectInChild([] {
    const std::string_view embedded = SkinTest::EmbeddedArchive();
    const std::string cut(embedded.substr(0, embedded.size() / 2));
    EXPECT_FALSE(SkinUI::SetPackageFromMemory(cut.data(), cut.size()));
    EXPECT_TRUE(SkinUI::IsPackageSet());
    EXPECT_FALSE(SkinUI::SetPackageFromMemory(embedded.data(), embedded.size()));
    EXPECT_EQ(SkinUI::PackageOpenCount(), 1);
    EXPECT_FALSE(SkinUI::FindEntry(L"mainWnd.xml", nullptr, nullptr));
    char byte;
    EXPECT_FALSE(SkinUI::ReadEntry(0, &byte, 1));
  });
}

}  // namespace
