#pragma once
// The DirectWrite fonts of the Windows backend: only the font files of one directory (the
// bundle's data/plume_assets/fonts/), in a private collection, never the system's. Text falls
// back per character from the interface font to the CJK font of the same collection.

#include <dwrite_3.h>
#include <wrl/client.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "gfx/text_block.h"

namespace plume::windows {

using Microsoft::WRL::ComPtr;

// The fonts could not be loaded; what() says from where and why.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Vertical metrics of a face in ems, as the Linux shaper lays lines out with them: the
// typographic ascent and descent when the font asks for them, else the horizontal header's.
struct FaceMetrics {
  float ascent = 0;
  float descent = 0;
};

class Fonts {
 public:
  // Loads every font file (.ttf, .otf, .ttc) of `dir`, each face of a collection file. Throws
  // FontError when the directory cannot be read or holds no usable font.
  explicit Fonts(std::filesystem::path dir);
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  IDWriteFactory3* factory() const { return factory_.Get(); }
  IDWriteFontCollection1* collection() const { return collection_.Get(); }
  IDWriteFontFallback* fallback() const { return fallback_.Get(); }

  // The family a text block's font names; the CJK family characters fall back to.
  static const wchar_t* familyName(gfx::FontFamily family);
  static constexpr const wchar_t* kFallbackFamily = L"Noto Sans CJK SC";

  // The face the collection picks for a family at a weight and style; null when the family is
  // not there. Owned by this object until reload().
  IDWriteFont* match(const wchar_t* family, std::uint16_t weight, bool italic);
  FaceMetrics metrics(IDWriteFont* font);

  // Reads the directory again; text formats and layouts made before are stale.
  void reload();

 private:
  void load();

  std::filesystem::path dir_;
  ComPtr<IDWriteFactory3> factory_;
  ComPtr<IDWriteFontCollection1> collection_;
  ComPtr<IDWriteFontFallback> fallback_;
  std::map<std::tuple<std::wstring, std::uint16_t, bool>, ComPtr<IDWriteFont>> matches_;
  std::map<IDWriteFont*, FaceMetrics> metrics_;
};

}  // namespace plume::windows
