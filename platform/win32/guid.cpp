/*
 * Copies a fresh GUID from CoCreateGuid into the platform's Guid, field by field.
 */
#include "platform/guid.h"

#include <cstring>

#include "platform/win32/windows_api.h"

namespace Platform {

bool CreateGuid(Guid& out) {
  GUID guid;
  // On failure `out` is left as it was.
  if (FAILED(::CoCreateGuid(&guid))) return false;
  out.data1 = guid.Data1;
  out.data2 = guid.Data2;
  out.data3 = guid.Data3;
  std::memcpy(out.data4, guid.Data4, sizeof(out.data4));
  return true;
}

}  // namespace Platform
