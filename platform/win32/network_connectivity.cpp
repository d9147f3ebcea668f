#include "platform/network_connectivity.h"

#include "platform/win32/com_apartment.h"
#include "platform/win32/windows_api.h"

namespace Platform {

// The Network List Manager's view. It needs COM on the calling thread: a thread that has none gets
// a multithreaded apartment for the length of the call.
Connectivity QueryConnectivity() {
  Connectivity result;
  const Win32::ComApartment com(COINIT_MULTITHREADED);
  INetworkListManager* manager = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                                reinterpret_cast<void**>(&manager))) ||
      !manager)
    return result;
  result.available = true;
  NLM_CONNECTIVITY flags = NLM_CONNECTIVITY_DISCONNECTED;
  if (SUCCEEDED(manager->GetConnectivity(&flags))) result.flags = static_cast<uint32_t>(flags);
  if (result.flags != 0) {
    // The property get_IsConnectedToInternet; mingw-w64's header names it without the get_ prefix.
    VARIANT_BOOL connected = VARIANT_FALSE;
    result.internet = SUCCEEDED(manager->IsConnectedToInternet(&connected)) && connected != VARIANT_FALSE;
  }
  manager->Release();
  ::CoFreeUnusedLibraries();
  return result;
}

}  // namespace Platform
