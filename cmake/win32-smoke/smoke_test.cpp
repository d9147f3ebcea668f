// Checks the Windows build's plumbing under Wine: the cross-built libraries link into one static
// program and work against the real system. The archive the program reads is the skin of a native
// build, served by a Linux HTTP server on loopback; expected.json, written on the Linux side, holds
// what 7-Zip, md5sum and an XML parser say about it there.
//
//   win32_smoke_test.exe --data=<folder with expected.json, skin.7z and http-port>
// Lean: without it windows.h brings the old winsock.h, which clashes with the winsock2.h that
// <curl/curl.h> includes.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <bcrypt.h>

#include <7z.h>
#include <7zAlloc.h>
#include <7zCrc.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::wstring g_data_folder;  // set once in wmain before any test runs

// Converts in two passes: the first call, with no buffer, returns the UTF-8 byte count and the
// second fills a string of exactly that size. Because the length is passed explicitly, no
// terminating NUL is counted or written. Empty input returns early, because a zero length would
// make the sizing call fail and return 0.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring DataPath(const wchar_t* name) { return g_data_folder + L"\\" + name; }

// Sizes the buffer from GetFileSizeEx and reads it in one ReadFile call, which succeeds only if
// every byte arrives. An empty file succeeds without reading. A failed size query leaves `bytes`
// empty and returns false. The handle is closed on every path after a successful open.
bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  bytes->assign(ok ? static_cast<size_t>(size.QuadPart) : 0, '\0');
  DWORD read = 0;
  ok = ok && (bytes->empty() || (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
                                 read == bytes->size()));
  CloseHandle(file);
  return ok;
}

// Failures here are EXPECTs, not ASSERTs: with a missing or malformed expected.json the calling
// test goes on with whatever root was parsed, and its comparisons report the mismatch.
Json::Value Expected() {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(DataPath(L"expected.json"), &text));
  Json::Value root;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
  return root;
}

// BCrypt calls return 0 on success, and the && chain stops at the first failure. Handles are
// released only if they were created: the hash first, then its provider. On failure the sentinel
// text cannot match a 32-digit hex string, so the caller's EXPECT fails with a readable value.
std::string Md5Hex(const std::string& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[16] = {};
  bool ok = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) == 0 &&
            BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
            BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                           static_cast<ULONG>(bytes.size()), 0) == 0 &&
            BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) return "bcrypt failed";
  char hex[33];
  // Each snprintf writes two digits plus a NUL (size 3), so byte 0x0a becomes "0a". The last call
  // puts the NUL at hex[32], ending the 32-character string.
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

struct FetchResult {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
};

// Returning size*count tells libcurl every byte was taken. Any other value makes it end the
// transfer with a write error.
size_t AppendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The 60-second timeout bounds the whole transfer. The response code is read even after a failed
// perform, so callers can compare both.
FetchResult Fetch(const std::string& url) {
  FetchResult result;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  result.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);
  return result;
}

std::string LoopbackUrl(const std::string& path) {
  std::string port;
  EXPECT_TRUE(ReadWholeFile(DataPath(L"http-port"), &port)) << "the HTTP server fixture did not run";
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  return "http://127.0.0.1:" + port + "/" + path;
}

std::string FileUrl(const std::wstring& windows_path) {
  std::string path = Utf8(windows_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return "file:///" + path;
}

TEST(Libcurl, SpeaksHttpHttpsAndFileOverSchannelOnly) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info->ssl_version, nullptr);
  EXPECT_NE(std::strstr(info->ssl_version, "Schannel"), nullptr) << info->ssl_version;
  std::map<std::string, bool> protocols;
  // The protocols array ends with a null pointer.
  for (const char* const* p = info->protocols; *p; ++p) protocols[*p] = true;
  EXPECT_TRUE(protocols["http"]);
  EXPECT_TRUE(protocols["https"]);
  EXPECT_TRUE(protocols["file"]);
  // operator[] in the three checks above inserts a name that was missing, so a size of 3 means
  // exactly http, https and file were listed.
  EXPECT_EQ(protocols.size(), 3u) << "a protocol the installer does not speak was built in";
}

// The four cases cover HTTP success, an HTTP 404, which is still CURLE_OK because failing on HTTP
// errors is not set, a file URL (status stays 0), and a missing file, which curl reports as a read
// error.
TEST(Libcurl, FetchesFromALinuxServerOnLoopbackAndFromFileUrls) {
  Json::Value expected = Expected();
  struct Case {
    std::string url;
    CURLcode code;
    long status;
    bool archive;
  } cases[] = {
      {LoopbackUrl("skin.7z"), CURLE_OK, 200, true},
      {LoopbackUrl("no-such-file"), CURLE_OK, 404, false},
      {FileUrl(DataPath(L"skin.7z")), CURLE_OK, 0, true},
      {FileUrl(DataPath(L"no-such-file")), CURLE_FILE_COULDNT_READ_FILE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FetchResult got = Fetch(c.url);
    EXPECT_EQ(got.code, c.code) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.status, c.status);
    // Only the cases that deliver the archive compare the body with the size and MD5 measured on
    // Linux.
    if (c.archive) {
      EXPECT_EQ(got.body.size(), expected["size"].asUInt64());
      EXPECT_EQ(Md5Hex(got.body), expected["md5"].asString());
    }
  }
}

// The inputs cover no bytes, a short string and a million bytes, so both the empty case and a long
// multi-block input go through the provider.
TEST(BCrypt, Md5AgreesWithKnownDigests) {
  struct Case {
    std::string input;
    const char* md5;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.input), c.md5) << c.input.size() << " bytes";
}

// The 7z reader over bytes in memory, as the installer reads its skin resource.
struct MemoryInStream {
  // Since vt is the first member of a standard-layout struct, the pointer the reader passes back
  // can be cast to MemoryInStream.
  ISeekInStream vt;  // first member: the reader hands back a pointer to it
  const std::string* bytes;
  size_t position;
};

// Clamps the request to what remains: with 10 bytes and position 8, a request for 5 returns 2. At
// the end it returns SZ_OK with *size 0, which marks end of stream.
SRes MemoryRead(ISeekInStreamPtr p, void* buffer, size_t* size) {
  auto* stream = reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(p));
  size_t available = stream->bytes->size() - stream->position;
  if (*size > available) *size = available;
  std::memcpy(buffer, stream->bytes->data() + stream->position, *size);
  stream->position += *size;
  return SZ_OK;
}

// Targets outside [0, size] are refused. Seeking exactly to the end is allowed. On success *offset
// reports the new absolute position.
SRes MemorySeek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin) {
  auto* stream = reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(p));
  Int64 base = origin == SZ_SEEK_SET ? 0
               : origin == SZ_SEEK_CUR ? static_cast<Int64>(stream->position)
                                       : static_cast<Int64>(stream->bytes->size());
  Int64 target = base + *offset;
  if (target < 0 || target > static_cast<Int64>(stream->bytes->size())) return SZ_ERROR_READ;
  stream->position = static_cast<size_t>(target);
  *offset = target;
  return SZ_OK;
}

// One allocator serves as both the main and the temporary allocator for every SDK call below.
const ISzAlloc kAlloc = {SzAlloc, SzFree};

// Opens the archive in the constructor and keeps the result instead of failing, so the destructor
// frees everything either way. `bytes` must outlive the object, because the stream keeps a pointer
// to it. Copies are deleted because look_.realStream points into this object's own memory_ and the
// buffers are owned.
class SevenZipArchive {
 public:
  explicit SevenZipArchive(const std::string& bytes) : memory_{{MemoryRead, MemorySeek}, &bytes, 0} {
    // The order matters: vtable, buffer and real stream are set before LookToRead2_INIT, and the
    // database is initialised before SzArEx_Open reads through look_.vt.
    LookToRead2_CreateVTable(&look_, False);
    look_.buf = static_cast<Byte*>(ISzAlloc_Alloc(&kAlloc, kLookSize));
    look_.bufSize = kLookSize;
    look_.realStream = &memory_.vt;
    LookToRead2_INIT(&look_);
    SzArEx_Init(&db_);
    open_result_ = SzArEx_Open(&db_, &look_.vt, &kAlloc, &kAlloc);
  }
  ~SevenZipArchive() {
    ISzAlloc_Free(&kAlloc, out_);
    SzArEx_Free(&db_, &kAlloc);
    ISzAlloc_Free(&kAlloc, look_.buf);
  }
  SevenZipArchive(const SevenZipArchive&) = delete;
  SevenZipArchive& operator=(const SevenZipArchive&) = delete;

  SRes open_result() const { return open_result_; }
  UInt32 count() const { return db_.NumFiles; }
  bool is_folder(UInt32 i) const { return SzArEx_IsDir(&db_, i); }
  UInt64 size(UInt32 i) const { return SzArEx_GetFileSize(&db_, i); }
  // The first call returns the length in UTF-16 units including the terminator, and the second
  // fills the buffer. end()-1 drops the terminator. Copying units into wstring works because
  // wchar_t is 16 bits on Windows.
  std::string name(UInt32 i) const {
    std::vector<UInt16> utf16(SzArEx_GetFileNameUtf16(&db_, i, nullptr));
    SzArEx_GetFileNameUtf16(&db_, i, utf16.data());
    return Utf8(std::wstring(utf16.begin(), utf16.end() - 1));
  }
  // block_, out_ and out_size_ persist across calls, so files in the same solid block are
  // decompressed only once. offset and processed locate this file inside out_. The content is
  // copied out because a later extraction may replace out_.
  SRes Extract(UInt32 i, std::string* content) {
    size_t offset = 0, processed = 0;
    SRes res = SzArEx_Extract(&db_, &look_.vt, i, &block_, &out_, &out_size_, &offset, &processed, &kAlloc, &kAlloc);
    if (res == SZ_OK) content->assign(reinterpret_cast<const char*>(out_) + offset, processed);
    return res;
  }

 private:
  static constexpr size_t kLookSize = size_t{1} << 16;
  MemoryInStream memory_;
  CLookToRead2 look_{};
  CSzArEx db_{};
  SRes open_result_ = SZ_ERROR_FAIL;
  UInt32 block_ = 0xFFFFFFFF;  // the solid block in out_, kept between extractions
  Byte* out_ = nullptr;
  size_t out_size_ = 0;
};

TEST(LzmaSdk7z, ListsAndExtractsTheSkinFromMemoryAsLinuxSeesIt) {
  Json::Value expected = Expected();
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(DataPath(L"skin.7z"), &bytes));
  SevenZipArchive archive(bytes);
  ASSERT_EQ(archive.open_result(), SZ_OK);

  std::map<std::string, UInt64> files;
  // Starts at count(), an index no entry has, so the ASSERT_LT below stops the test if no file has
  // the layout's name.
  UInt32 layout = archive.count();
  for (UInt32 i = 0; i < archive.count(); ++i) {
    if (archive.is_folder(i)) continue;
    files[archive.name(i)] = archive.size(i);
    if (archive.name(i) == expected["layout"]["name"].asString()) layout = i;
  }
  std::map<std::string, UInt64> listed;
  // Map equality needs the same names with the same sizes, so an extra, missing or resized file
  // fails.
  for (const std::string& name : expected["files"].getMemberNames()) listed[name] = expected["files"][name].asUInt64();
  EXPECT_EQ(files, listed);

  // Extraction checks each file's CRC; the layout then goes through the XML parser.
  ASSERT_LT(layout, archive.count());
  std::string xml;
  ASSERT_EQ(archive.Extract(layout, &xml), SZ_OK);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_buffer(xml.data(), xml.size()));
  EXPECT_STREQ(document.document_element().name(), expected["layout"]["root"].asCString());
  EXPECT_STREQ(document.document_element().attribute("size").value(), expected["layout"]["size"].asCString());

  // A cut archive is refused, not read past its end.
  std::string cut = bytes.substr(0, bytes.size() / 2);
  // `cut` is declared before `broken` and so outlives it, as the stream's pointer requires.
  SevenZipArchive broken(cut);
  EXPECT_NE(broken.open_result(), SZ_OK);
}

TEST(Jsoncpp, KeepsNonAsciiTextThroughWriteAndRead) {
  Json::Value value;
  value["$os"] = "Windows";
  value["text"] = "\xE5\xAE\x89\xE8\xA3\x85 \xF0\x9F\x98\x80";  // 安装 and an emoji outside the BMP
  Json::StreamWriterBuilder writer;
  writer["emitUTF8"] = true;
  std::string text = Json::writeString(writer, value);
  Json::Value back;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &back, &errors)) << errors;
  EXPECT_EQ(back, value);
}

TEST(Zlib, GzipRoundTrip) {
  std::string input(100000, 'q');
  z_stream deflater{};
  // 15+16 window bits select a gzip wrapper around a 32 KiB window.
  ASSERT_EQ(deflateInit2(&deflater, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound plus 32 bytes of slack lets one Z_FINISH call finish the stream, which
  // Z_STREAM_END confirms. The string is then cut to total_out.
  std::string packed(deflateBound(&deflater, input.size()) + 32, '\0');
  deflater.next_in = reinterpret_cast<Bytef*>(input.data());
  deflater.avail_in = static_cast<uInt>(input.size());
  deflater.next_out = reinterpret_cast<Bytef*>(packed.data());
  deflater.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
  packed.resize(deflater.total_out);
  deflateEnd(&deflater);
  ASSERT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // gzip magic

  z_stream inflater{};
  // 15+16 makes inflate expect the gzip wrapper. The output buffer is exactly the input size, so
  // the stream must end there to give Z_STREAM_END.
  ASSERT_EQ(inflateInit2(&inflater, 15 + 16), Z_OK);
  std::string output(input.size(), '\0');
  inflater.next_in = reinterpret_cast<Bytef*>(packed.data());
  inflater.avail_in = static_cast<uInt>(packed.size());
  inflater.next_out = reinterpret_cast<Bytef*>(output.data());
  inflater.avail_out = static_cast<uInt>(output.size());
  EXPECT_EQ(inflate(&inflater, Z_FINISH), Z_STREAM_END);
  inflateEnd(&inflater);
  EXPECT_EQ(output, input);
}

// The session's private X server: a window can be created (Wine needs a display for that), and the
// screen is the one scripts/wine-session gives Xvfb.
TEST(Display, CreatesAWindowOnTheSessionsScreen) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"QuorvaneSmokeWindow";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  // A borderless popup has a client area the size of the window, so its width must be exactly 600.
  HWND window = CreateWindowExW(0, window_class.lpszClassName, L"smoke", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                nullptr, window_class.hInstance, nullptr);
  ASSERT_NE(window, nullptr) << "no display: " << GetLastError();
  EXPECT_TRUE(IsWindowVisible(window));
  RECT client{};
  EXPECT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  DestroyWindow(window);
}

// The layouts ask for "微软雅黑" or "Microsoft YaHei"; the prefix maps both to a face that has the
// CJK glyphs, or the installer's Chinese text would draw as boxes.
TEST(Fonts, TheLayoutsFaceNamesDrawChineseGlyphs) {
  for (const wchar_t* face : {L"\x5FAE\x8F6F\x96C5\x9ED1", L"Microsoft YaHei"}) {
    SCOPED_TRACE(Utf8(face));
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    // The previous object is reselected before DeleteObject, so the font is never deleted while it
    // is still selected into the DC.
    HGDIOBJ old = SelectObject(dc, font);
    const wchar_t text[] = L"\x7ACB\x5373\x5B89\x88C5";  // 立即安装, the install button
    WORD glyphs[4] = {};
    // With GGI_MARK_NONEXISTING_GLYPHS a character the font lacks maps to 0xFFFF, which the loop
    // below checks for each of the four characters.
    EXPECT_EQ(GetGlyphIndicesW(dc, text, 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 4u);
    for (WORD glyph : glyphs) EXPECT_NE(glyph, 0xFFFF);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // InitGoogleTest removes its own flags from argv first, so the loop sees only the remaining
  // arguments. The 7-character "--data=" prefix is stripped, and the last --data wins.
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg.rfind(L"--data=", 0) == 0) g_data_folder = arg.substr(7);
  }
  if (g_data_folder.empty()) {
    std::fprintf(stderr, "usage: win32_smoke_test --data=<folder>\n");
    return 2;
  }
  // Global libcurl setup and the CRC table, which archive extraction uses to check files, must
  // both exist before any test runs. curl cleanup waits until all tests are done.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CrcGenerateTable();
  int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  return result;
}
