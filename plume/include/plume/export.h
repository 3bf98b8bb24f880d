#pragma once
// Symbol visibility for the engine library's C interface. The engine builds with hidden
// visibility, so only what is marked here is part of its ABI.

#if defined(_WIN32)
#if defined(PLUME_BUILDING_ENGINE)
#define PLUME_EXPORT __declspec(dllexport)
#else
#define PLUME_EXPORT __declspec(dllimport)
#endif
#else
#define PLUME_EXPORT __attribute__((visibility("default")))
#endif
