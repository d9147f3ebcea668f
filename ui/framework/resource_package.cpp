#include "ui/framework/resource_package.h"

#include <7z.h>
#include <7zCrc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/log.h"
#include "ui/framework/utf16_text.h"

namespace SkinUI {
namespace {

// Entry names are ASCII paths; letters compare without regard to case, everything else exactly.
wchar_t FoldCase(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

wchar_t FoldSeparator(wchar_t c) { return c == L'\\' ? L'/' : c; }

bool SameEntryName(std::wstring_view entry, std::wstring_view request) {
  if (entry.size() != request.size()) return false;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (FoldCase(FoldSeparator(entry[i])) != FoldCase(FoldSeparator(request[i]))) return false;
  }
  return true;
}

// The reader's allocator: every block it asks for is counted against a budget, and a request
// beyond it fails as if memory had run out, so the reader gives up with SZ_ERROR_MEM. Each block
// carries its size in front, so freeing gives it back to the budget.
struct BudgetAllocator {
  ISzAlloc vt;  // first member: the reader hands back a pointer to it
  uint64_t budget;
  uint64_t held = 0;
  uint64_t peak = 0;
  bool exceeded = false;
};

constexpr size_t kBlockHeader = alignof(std::max_align_t);

BudgetAllocator* AllocatorOf(ISzAllocPtr p) { return reinterpret_cast<BudgetAllocator*>(const_cast<ISzAlloc*>(p)); }

void* BudgetAlloc(ISzAllocPtr p, size_t size) {
  BudgetAllocator* a = AllocatorOf(p);
  if (size == 0) size = 1;
  if (size > a->budget - a->held) {
    a->exceeded = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(kBlockHeader + size));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  a->held += size;
  a->peak = std::max(a->peak, a->held);
  return block + kBlockHeader;
}

void BudgetFree(ISzAllocPtr p, void* address) {
  if (address == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(address) - kBlockHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  AllocatorOf(p)->held -= size;
  std::free(block);
}

// The archive's bytes as the reader's seekable input stream.
struct MemoryInStream {
  ISeekInStream vt;  // first member: the reader hands back a pointer to it
  const unsigned char* bytes;
  size_t size;
  size_t position;
};

MemoryInStream* StreamOf(ISeekInStreamPtr p) {
  return reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(p));
}

SRes MemoryRead(ISeekInStreamPtr p, void* buffer, size_t* size) {
  MemoryInStream* s = StreamOf(p);
  *size = std::min(*size, s->size - s->position);
  if (*size > 0) std::memcpy(buffer, s->bytes + s->position, *size);
  s->position += *size;
  return SZ_OK;
}

SRes MemorySeek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin) {
  MemoryInStream* s = StreamOf(p);
  const uint64_t base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? s->position : s->size;
  // Offsets come from the archive: a target before the start or past the end is a damaged archive.
  if ((*offset < 0 && static_cast<uint64_t>(-(*offset + 1)) >= base) ||
      (*offset > 0 && static_cast<uint64_t>(*offset) > s->size - base))
    return SZ_ERROR_READ;
  s->position = static_cast<size_t>(static_cast<Int64>(base) + *offset);
  *offset = static_cast<Int64>(s->position);
  return SZ_OK;
}

void GenerateCrcTableOnce() {
  static std::once_flag once;
  std::call_once(once, [] { CrcGenerateTable(); });
}

// What the reader's result code says about the archive, for the log.
const wchar_t* Reason(SRes result) {
  switch (result) {
    case SZ_ERROR_NO_ARCHIVE:
      return L"no 7z signature";
    case SZ_ERROR_CRC:
      return L"a check sum does not match";
    case SZ_ERROR_INPUT_EOF:
    case SZ_ERROR_READ:
      return L"cut short, or an offset points outside it";
    case SZ_ERROR_DATA:
      return L"packed data does not unpack";
    case SZ_ERROR_UNSUPPORTED:
      return L"a method or record a skin archive does not use (encryption, PPMd, an unknown coder)";
    case SZ_ERROR_MEM:
      return L"out of memory";
    default:
      return L"damaged records";
  }
}

// Logs why the reader gave up; a request beyond the budget is told apart from a damaged archive.
void LogRefusal(const BudgetAllocator& allocator, SRes result, const wchar_t* stage) {
  if (result == SZ_ERROR_MEM && allocator.exceeded) {
    WRITE_LOG(L"skin archive refused: %s asks for more memory than a skin needs (budget %u KiB)\r\n", stage,
              static_cast<unsigned>(allocator.budget >> 10));
  } else {
    WRITE_LOG(L"skin archive refused: %s fails: %s (7z result %d)\r\n", stage, Reason(result), static_cast<int>(result));
  }
}

// One archive open in the reader; frees what the reader holds when it goes.
class SevenZipArchive {
 public:
  SevenZipArchive(const void* data, size_t size, uint64_t budget)
      : stream_{{MemoryRead, MemorySeek}, static_cast<const unsigned char*>(data), size, 0},
        allocator_{{BudgetAlloc, BudgetFree}, budget} {
    LookToRead2_CreateVTable(&look_, False);
    look_.buf = lookBuffer_;
    look_.bufSize = sizeof lookBuffer_;
    look_.realStream = &stream_.vt;
    LookToRead2_INIT(&look_);
    SzArEx_Init(&db_);
  }
  ~SevenZipArchive() {
    ISzAlloc_Free(&allocator_.vt, block_);
    SzArEx_Free(&db_, &allocator_.vt);
  }
  SevenZipArchive(const SevenZipArchive&) = delete;
  SevenZipArchive& operator=(const SevenZipArchive&) = delete;

  SRes Open() { return SzArEx_Open(&db_, &look_.vt, &allocator_.vt, &allocator_.vt); }

  uint32_t Items() const { return db_.NumFiles; }
  bool IsFolder(uint32_t i) const { return SzArEx_IsDir(&db_, i); }
  // True when the blocks together unpack to at most `limit` bytes.
  bool UnpacksWithin(uint64_t limit) const {
    uint64_t total = 0;
    for (uint32_t f = 0; f < db_.db.NumFolders; ++f) {
      const uint64_t size = SzAr_GetFolderUnpackSize(&db_.db, f);
      if (size > limit - total) return false;
      total += size;
    }
    return true;
  }
  std::wstring Name(uint32_t i) const {
    std::vector<uint16_t> units(SzArEx_GetFileNameUtf16(&db_, i, nullptr));
    SzArEx_GetFileNameUtf16(&db_, i, units.data());
    // The count includes the terminator.
    return DecodeUtf16<wchar_t>(units.data(), units.empty() ? 0 : units.size() - 1);
  }
  // The unpacked bytes of item `i`. A solid block is unpacked once and kept for the items after.
  SRes Extract(uint32_t i, std::string* out) {
    // An item without data has no block; asking the reader for it would drop the block it keeps.
    if (db_.FileToFolder[i] == static_cast<UInt32>(-1)) {
      out->clear();
      return SZ_OK;
    }
    size_t offset = 0, length = 0;
    const SRes result = SzArEx_Extract(&db_, &look_.vt, i, &blockIndex_, &block_, &blockSize_, &offset, &length,
                                       &allocator_.vt, &allocator_.vt);
    if (result == SZ_OK) out->assign(reinterpret_cast<const char*>(block_) + offset, length);
    return result;
  }

  const BudgetAllocator& Allocator() const { return allocator_; }

 private:
  MemoryInStream stream_;
  BudgetAllocator allocator_;
  Byte lookBuffer_[1 << 14];
  CLookToRead2 look_{};
  CSzArEx db_{};
  UInt32 blockIndex_ = static_cast<UInt32>(-1);
  Byte* block_ = nullptr;
  size_t blockSize_ = 0;
};

}  // namespace

bool ResourcePackage::Open(const void* data, size_t size) {
  entries_.clear();
  open_ = false;
  readerPeak_ = 0;
  GenerateCrcTableOnce();
  const auto archive = std::make_unique<SevenZipArchive>(data, size, ReaderBudget(size));
  const auto done = [&](bool opened) {
    readerPeak_ = archive->Allocator().peak;
    return opened;
  };

  const SRes opened = archive->Open();
  if (opened != SZ_OK) {
    LogRefusal(archive->Allocator(), opened, L"its header");
    return done(false);
  }
  if (archive->Items() > kMaxEntries) {
    WRITE_LOG(L"skin archive refused: it has %u items, more than the %d a skin may have\r\n", archive->Items(),
              static_cast<int>(kMaxEntries));
    return done(false);
  }
  if (!archive->UnpacksWithin(kMaxUnpackedBytes)) {
    WRITE_LOG(L"skin archive refused: it unpacks to more than the %d MiB a skin may have\r\n",
              static_cast<int>(kMaxUnpackedBytes >> 20));
    return done(false);
  }

  std::vector<Entry> entries;
  for (uint32_t i = 0; i < archive->Items(); ++i) {
    if (archive->IsFolder(i)) continue;  // folders carry no data
    Entry entry;
    entry.name = archive->Name(i);
    std::replace(entry.name.begin(), entry.name.end(), L'\\', L'/');
    entry.index = static_cast<int>(i);
    if (entry.name.empty()) {
      WRITE_LOG(L"skin archive refused: item %d has no name\r\n", entry.index);
      return done(false);
    }
    const SRes unpacked = archive->Extract(i, &entry.data);
    if (unpacked != SZ_OK) {
      LogRefusal(archive->Allocator(), unpacked, (L"entry " + entry.name).c_str());
      return done(false);
    }
    entries.push_back(std::move(entry));
  }
  entries_ = std::move(entries);
  open_ = true;
  return done(true);
}

const ResourcePackage::Entry* ResourcePackage::FindByName(std::wstring_view name) const {
  for (const Entry& e : entries_) {
    if (SameEntryName(e.name, name)) return &e;
  }
  return nullptr;
}

const ResourcePackage::Entry* ResourcePackage::FindByIndex(int index) const {
  // Entries are kept in archive order, so their indices ascend.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), index,
                             [](const Entry& e, int i) { return e.index < i; });
  return (it != entries_.end() && it->index == index) ? &*it : nullptr;
}

bool ResourcePackage::Find(std::wstring_view name, int* index, size_t* size) const {
  const Entry* e = FindByName(name);
  if (e == nullptr) return false;
  if (index != nullptr) *index = e->index;
  if (size != nullptr) *size = e->data.size();
  return true;
}

bool ResourcePackage::Read(int index, void* buffer, size_t size) const {
  const Entry* e = FindByIndex(index);
  if (e == nullptr || (buffer == nullptr && size > 0)) return false;
  const size_t n = std::min(size, e->data.size());
  if (n > 0) std::memcpy(buffer, e->data.data(), n);
  return n == e->data.size();
}

std::optional<std::string_view> ResourcePackage::Data(std::wstring_view name) const {
  const Entry* e = FindByName(name);
  if (e == nullptr) return std::nullopt;
  return std::string_view(e->data);
}

// --- The process's package ---------------------------------------------------------------

namespace {

// Written once under `lock` by the first SetPackageFromMemory; `set` publishes it to lookups on
// any thread. Never destroyed, so views handed out stay valid through the end of the process.
struct ProcessPackage {
  std::mutex lock;
  std::atomic<bool> set{false};
  bool result = false;
  int opens = 0;
  ResourcePackage package;
};

ProcessPackage& Process() {
  static ProcessPackage* process = new ProcessPackage;
  return *process;
}

const ResourcePackage* ReadyPackage() {
  ProcessPackage& p = Process();
  return p.set.load(std::memory_order_acquire) ? &p.package : nullptr;
}

}  // namespace

bool SetPackageFromMemory(const void* data, size_t size) {
  ProcessPackage& p = Process();
  std::lock_guard<std::mutex> guard(p.lock);
  if (p.set.load(std::memory_order_relaxed)) return p.result;
  ++p.opens;
  p.result = p.package.Open(data, size);
  WRITE_LOG(L"skin package membuffer: %d bytes, %d files, %s\r\n", static_cast<int>(size),
            static_cast<int>(p.package.Entries().size()), p.result ? L"opened" : L"unreadable");
  p.set.store(true, std::memory_order_release);
  return p.result;
}

bool IsPackageSet() { return ReadyPackage() != nullptr; }

std::wstring PackageName() { return IsPackageSet() ? L"membuffer" : L""; }

int PackageOpenCount() {
  ProcessPackage& p = Process();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.opens;
}

bool FindEntry(std::wstring_view name, int* index, size_t* size) {
  const ResourcePackage* package = ReadyPackage();
  return package != nullptr && package->Find(name, index, size);
}

bool ReadEntry(int index, void* buffer, size_t size) {
  const ResourcePackage* package = ReadyPackage();
  return package != nullptr && package->Read(index, buffer, size);
}

std::optional<std::string_view> EntryData(std::wstring_view name) {
  const ResourcePackage* package = ReadyPackage();
  if (package == nullptr) return std::nullopt;
  return package->Data(name);
}

}  // namespace SkinUI
