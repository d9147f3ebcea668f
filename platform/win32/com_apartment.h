#pragma once
// COM on the calling thread for the length of one call (Win32 backend only). A thread that already
// has an apartment keeps it: then nothing is initialised here and nothing is released.

#include "platform/win32/windows_api.h"

namespace Platform::Win32 {

class ComApartment {
 public:
  // `model` is COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED.
  explicit ComApartment(DWORD model) : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, model))) {}
  ~ComApartment() {
    if (initialised_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  // S_OK and S_FALSE both count one initialisation to undo; RPC_E_CHANGED_MODE (the thread is in
  // the other kind of apartment) counts none, and COM is usable all the same.
  bool initialised_;
};

}  // namespace Platform::Win32
