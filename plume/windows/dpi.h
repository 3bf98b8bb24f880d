#pragma once
// Dots per inch of monitors and windows, 96 meaning a scale of 1. The per-monitor functions
// exist only on newer systems, so they are looked up when first needed (system_function.h).

#include <windows.h>

namespace plume::windows {

inline constexpr UINT kDefaultDpi = 96;

// The monitor's effective DPI (GetDpiForMonitor, where the system has it), else the screen's,
// else 96.
UINT monitorDpi(HMONITOR monitor);

// The DPI a window is drawn at: GetDpiForWindow where the system has it, else its monitor's.
UINT windowDpi(HWND window);

}  // namespace plume::windows
