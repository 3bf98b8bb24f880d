/*
 * Loads the font files of one folder into a private DirectWrite collection and answers which face
 * fits a family, weight and style, and how tall its lines are. The constructor and reload() both
 * go through load(), which builds the collection first and then the fallback that refers to it.
 * match() and metrics() fill caches as they are asked; both belong to the current collection, so
 * reload() empties them before loading again. Line metrics come from the font's own tables, with
 * DirectWrite's figures as the last resort.
 */
#include "plume/windows/fonts.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

namespace plume::windows {

namespace {

std::string hex(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(hr));
  return buffer;
}

bool isFontFile(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

// OpenType stores numbers high byte first. The cast restores the sign: bytes FE 0C give 0xFE0C,
// which is -500.
std::int16_t bigEndian16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }

// A font table's bytes while the object lives.
class FontTable {
 public:
  // A missing table leaves data_ null, and the readers below then give 0. The face is held as a
  // bare pointer, so it must outlive this object.
  FontTable(IDWriteFontFace* face, std::uint32_t tag) : face_(face) {
    const void* data = nullptr;
    BOOL exists = FALSE;
    if (SUCCEEDED(face->TryGetFontTable(tag, &data, &size_, &context_, &exists)) && exists) {
      data_ = static_cast<const std::uint8_t*>(data);
    }
  }
  ~FontTable() {
    if (data_ != nullptr) face_->ReleaseFontTable(context_);
  }
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  // Both bytes must lie inside the table, so a short table reads as 0 past its end.
  std::int16_t int16At(std::uint32_t offset) const {
    return data_ != nullptr && offset + 2 <= size_ ? bigEndian16(data_ + offset) : 0;
  }
  std::uint16_t uint16At(std::uint32_t offset) const { return static_cast<std::uint16_t>(int16At(offset)); }

 private:
  IDWriteFontFace* face_;
  const std::uint8_t* data_ = nullptr;
  UINT32 size_ = 0;
  void* context_ = nullptr;
};

}  // namespace

Fonts::Fonts(std::filesystem::path dir) : dir_(std::move(dir)) {
  HRESULT hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, __uuidof(IDWriteFactory3),
                                   reinterpret_cast<IUnknown**>(factory_.GetAddressOf()));
  if (FAILED(hr)) throw FontError("DirectWrite 3 is not available: " + hex(hr));
  load();
}

const wchar_t* Fonts::familyName(gfx::FontFamily family) {
  return family == gfx::FontFamily::Icons ? L"Material Icons" : L"Roboto";
}

void Fonts::reload() {
  // metrics_ is keyed by bare pointers to fonts that matches_ keeps alive, so the two are cleared
  // together; a new font at an old address would otherwise get old figures.
  matches_.clear();
  metrics_.clear();
  fallback_.Reset();
  collection_.Reset();
  load();
}

void Fonts::load() {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // A failed open or step sets error and ends the loop, so the check after it catches both.
  for (std::filesystem::directory_iterator it(dir_, error), end; !error && it != end; it.increment(error)) {
    if (isFontFile(it->path())) files.push_back(it->path());
  }
  if (error) throw FontError("cannot read fonts from " + dir_.string() + ": " + error.message());
  // Directory order is not specified; sorting adds the files in the same order each time.
  std::sort(files.begin(), files.end());

  ComPtr<IDWriteFontSetBuilder> builder;
  HRESULT hr = factory_->CreateFontSetBuilder(&builder);
  if (FAILED(hr)) throw FontError("cannot make a font set: " + hex(hr));
  std::size_t faces = 0;
  for (const auto& path : files) {
    const std::wstring name = path.wstring();
    ComPtr<IDWriteFontFile> file;
    BOOL supported = FALSE;
    DWRITE_FONT_FILE_TYPE fileType{};
    DWRITE_FONT_FACE_TYPE faceType{};
    UINT32 count = 0;
    // A file DirectWrite cannot read is skipped, like any other file that is no font.
    if (FAILED(factory_->CreateFontFileReference(name.c_str(), nullptr, &file)) ||
        FAILED(file->Analyze(&supported, &fileType, &faceType, &count)) || !supported) {
      continue;
    }
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<IDWriteFontFaceReference> face;
      if (SUCCEEDED(factory_->CreateFontFaceReference(name.c_str(), nullptr, i, DWRITE_FONT_SIMULATIONS_NONE, &face)) &&
          SUCCEEDED(builder->AddFontFaceReference(face.Get()))) {
        ++faces;
      }
    }
  }
  // Counts faces and not files, so a folder of unreadable .ttf files fails here too.
  if (faces == 0) throw FontError("no font in " + dir_.string());

  ComPtr<IDWriteFontSet> set;
  hr = builder->CreateFontSet(&set);
  if (SUCCEEDED(hr)) hr = factory_->CreateFontCollectionFromFontSet(set.Get(), &collection_);
  if (FAILED(hr)) throw FontError("cannot make a font collection from " + dir_.string() + ": " + hex(hr));

  // Every character missing from a text's own family is looked up in the interface font, then
  // in the CJK font: the collection's families only, never the system's.
  std::vector<const wchar_t*> chain;
  for (const wchar_t* family : {familyName(gfx::FontFamily::Text), kFallbackFamily}) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    // A family the folder lacks is left out; with both gone, the fallback is built with no
    // mapping.
    if (SUCCEEDED(collection_->FindFamilyName(family, &index, &exists)) && exists) chain.push_back(family);
  }
  ComPtr<IDWriteFontFallbackBuilder> fallbackBuilder;
  hr = factory_->CreateFontFallbackBuilder(&fallbackBuilder);
  if (SUCCEEDED(hr) && !chain.empty()) {
    const DWRITE_UNICODE_RANGE everything{0, 0x10FFFF};
    hr = fallbackBuilder->AddMapping(&everything, 1, chain.data(), static_cast<UINT32>(chain.size()),
                                     collection_.Get(), nullptr, nullptr, 1.0f);
  }
  if (SUCCEEDED(hr)) hr = fallbackBuilder->CreateFontFallback(&fallback_);
  if (FAILED(hr)) throw FontError("cannot make the font fallback: " + hex(hr));
}

IDWriteFont* Fonts::match(const wchar_t* family, std::uint16_t weight, bool italic) {
  auto key = std::make_tuple(std::wstring(family), weight, italic);
  if (auto it = matches_.find(key); it != matches_.end()) return it->second.Get();
  ComPtr<IDWriteFont> font;
  UINT32 index = 0;
  BOOL exists = FALSE;
  ComPtr<IDWriteFontFamily1> found;
  if (SUCCEEDED(collection_->FindFamilyName(family, &index, &exists)) && exists &&
      SUCCEEDED(collection_->GetFontFamily(index, &found))) {
    found->GetFirstMatchingFont(static_cast<DWRITE_FONT_WEIGHT>(weight), DWRITE_FONT_STRETCH_NORMAL,
                                italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, &font);
  }
  // A null result is stored too, so a missing family is searched for once per key until reload().
  return matches_.emplace(std::move(key), std::move(font)).first->second.Get();
}

FaceMetrics Fonts::metrics(IDWriteFont* font) {
  if (auto it = metrics_.find(font); it != metrics_.end()) return it->second;
  FaceMetrics m;
  ComPtr<IDWriteFontFace> face;
  // A null font, or one whose face cannot be made, gets zero metrics, and these are cached as
  // well.
  if (font != nullptr && SUCCEEDED(font->CreateFontFace(&face))) {
    DWRITE_FONT_METRICS dm{};
    face->GetMetrics(&dm);
    const float em = dm.designUnitsPerEm > 0 ? dm.designUnitsPerEm : 1.0f;
    FontTable os2(face.Get(), DWRITE_MAKE_OPENTYPE_TAG('O', 'S', '/', '2'));
    FontTable hhea(face.Get(), DWRITE_MAKE_OPENTYPE_TAG('h', 'h', 'e', 'a'));
    constexpr std::uint16_t kUseTypoMetrics = 1 << 7;
    // Offset 62 of OS/2 is fsSelection, whose bit 7 asks for the typographic figures at 68 and 70.
    // An absent table reads as 0 and so falls through to hhea.
    if ((os2.uint16At(62) & kUseTypoMetrics) != 0) {
      m = {os2.int16At(68) / em, -os2.int16At(70) / em};
    } else if (hhea.int16At(4) != 0 || hhea.int16At(6) != 0) {
      // Descents are negative in the tables and positive in FaceMetrics: -500 at 2048 units per em
      // becomes about 0.244.
      m = {hhea.int16At(4) / em, -hhea.int16At(6) / em};
    } else {
      m = {dm.ascent / em, dm.descent / em};
    }
  }
  metrics_.emplace(font, m);
  return m;
}

}  // namespace plume::windows
