#pragma once
// Functions of the system's libraries that only newer systems have, looked up at run time: a
// library of ours that imported one at load time would keep the program from starting on an
// older system, where it could not even say why.

#include <windows.h>

namespace plume::windows {

// `name` from the system library `library`, or null where the system has none. The library
// stays loaded.
template <class Function>
Function systemFunction(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (module == nullptr) module = LoadLibraryW(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace plume::windows
