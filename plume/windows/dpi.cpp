/*
 * Falls from the most exact source of a DPI to the coarsest, window, monitor, screen, then 96; a
 * zero or a failed call means "ask the next", so both public functions return a positive value.
 */
#include "plume/windows/dpi.h"

#include <shellscalingapi.h>

#include "plume/windows/system_function.h"

namespace plume::windows {

namespace {

using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

UINT screenDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // Checked before the cast, since a negative int would turn into a huge UINT.
  return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}

}  // namespace

UINT monitorDpi(HMONITOR monitor) {
  // Looked up once per process; a null result is kept too.
  static const auto getDpiForMonitor = systemFunction<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  if (getDpiForMonitor != nullptr && monitor != nullptr) {
    UINT x = 0;
    UINT y = 0;
    if (SUCCEEDED(getDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x > 0) return x;
  }
  if (const UINT dpi = screenDpi(); dpi > 0) return dpi;
  return kDefaultDpi;
}

UINT windowDpi(HWND window) {
  static const auto getDpiForWindow = systemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    // Zero is the answer for an invalid window handle.
    if (const UINT dpi = getDpiForWindow(window); dpi > 0) return dpi;
  }
  return monitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

}  // namespace plume::windows
