#include "plume/windows/win32_services.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "plume/windows/utf.h"
#include "plume/windows/win32_error.h"

namespace plume::windows {

namespace {

std::string utf8Of(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The clipboard, open while this lives. Another program may hold it for a moment; it is asked
// again for a short while before the call fails.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!OpenClipboard(owner)) {
      if (std::chrono::steady_clock::now() > giveUp) {
        throw std::runtime_error("the clipboard is held by another program: " + errorText());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~OpenClipboardScope() { CloseClipboard(); }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
};

// COM for the span of one call on a thread that has no apartment yet (the known folders need
// it); a thread that has one keeps it.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

}  // namespace

std::filesystem::path documentsFolder() {
  const ComScope com;
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &path);
  if (FAILED(hr)) {
    CoTaskMemFree(path);
    throw std::system_error(static_cast<int>(hr), std::system_category(), "no Documents folder");
  }
  std::filesystem::path folder(path);
  CoTaskMemFree(path);
  std::filesystem::create_directories(folder);
  return folder;
}

std::optional<std::string> Win32Services::clipboardText() {
  const OpenClipboardScope open(owner_);
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return std::nullopt;
  const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
  if (text == nullptr) return std::nullopt;
  // The text ends at its terminator, or at the end of its memory block if it has none.
  const std::size_t capacity = GlobalSize(data) / sizeof(wchar_t);
  std::size_t length = 0;
  while (length < capacity && text[length] != L'\0') ++length;
  std::string result = utf8Of(text, length);
  GlobalUnlock(data);
  if (result.empty()) return std::nullopt;
  return result;
}

void Win32Services::setClipboardText(const std::string& text) {
  const std::wstring wide = wideOf(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) throw std::runtime_error("no memory for the clipboard's text: " + errorText());
  void* target = GlobalLock(memory);
  std::memcpy(target, wide.c_str(), bytes);
  GlobalUnlock(memory);
  const OpenClipboardScope open(owner_);
  if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    const std::string reason = errorText();
    GlobalFree(memory);
    throw std::runtime_error("the clipboard refused the text: " + reason);
  }
  // The clipboard owns the memory from here on.
}

bool Win32Services::showOtherInstance() {
  // Until the host adopts the view, its top-level window is the view's own, which names no
  // program.
  const HWND own = owner_ != nullptr ? GetAncestor(owner_, GA_ROOT) : nullptr;
  if (own == nullptr || own == owner_) return false;
  wchar_t windowClass[256];
  if (GetClassNameW(own, windowClass, static_cast<int>(std::size(windowClass))) == 0) return false;
  for (HWND other = FindWindowExW(nullptr, nullptr, windowClass, nullptr); other != nullptr;
       other = FindWindowExW(nullptr, other, windowClass, nullptr)) {
    if (other == own || !IsWindowVisible(other)) continue;
    if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    // The program just started by the user may hand the foreground on; should the system refuse,
    // the other window flashes on the taskbar instead, which still tells where it is.
    SetForegroundWindow(other);
    return true;
  }
  return false;
}

void Win32Services::setScreenSaverInhibited(bool inhibited) {
  SetThreadExecutionState(inhibited ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

}  // namespace plume::windows
