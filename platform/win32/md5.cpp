// MD5 through the system's cryptography (CNG).
#include "platform/md5.h"

#include <vector>

#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

struct HashContext {
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;  // the hash object's memory, which Windows 7 wants from the caller
};

// One provider for the process: opening it is the slow part, and a provider may be shared by
// threads. Never closed: hashes may be computed until the process ends.
BCRYPT_ALG_HANDLE Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0))) return BCRYPT_ALG_HANDLE{};
    return opened;
  }();
  return provider;
}

HashContext* Context(void* context) { return static_cast<HashContext*>(context); }

HashContext* NewContext() {
  const BCRYPT_ALG_HANDLE provider = Provider();
  if (!provider) return nullptr;
  DWORD objectSize = 0, written = 0;
  if (!BCRYPT_SUCCESS(::BCryptGetProperty(provider, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectSize),
                                          sizeof(objectSize), &written, 0)))
    return nullptr;
  auto* context = new HashContext;
  context->object.resize(objectSize);
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(provider, &context->hash, context->object.data(), objectSize, nullptr, 0, 0))) {
    delete context;
    return nullptr;
  }
  return context;
}

}  // namespace

Md5::Md5() : context_(NewContext()) {}

Md5::~Md5() {
  HashContext* context = Context(context_);
  if (!context) return;
  ::BCryptDestroyHash(context->hash);
  delete context;
}

bool Md5::Update(const void* data, size_t size) {
  if (!context_ || finished_) return false;
  const auto* bytes = static_cast<const UCHAR*>(data);
  // The call takes 32-bit counts.
  while (size > 0) {
    const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(::BCryptHashData(Context(context_)->hash, const_cast<PUCHAR>(bytes), piece, 0))) return false;
    bytes += piece;
    size -= piece;
  }
  return true;
}

bool Md5::Final(Digest& digest) {
  if (!context_ || finished_) return false;
  finished_ = true;
  return BCRYPT_SUCCESS(::BCryptFinishHash(Context(context_)->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
}

}  // namespace Platform
