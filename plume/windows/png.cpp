/*
 * Saves images as PNG files and reads them back through WIC, the Windows imaging library. Both
 * functions first enter a COM apartment and make a factory, then chain the WIC steps so that the
 * first failure stops the rest. They report trouble differently: writing throws with the name of
 * the step, reading returns an empty image. Pixels in memory are 32-bit premultiplied BGRA both
 * ways.
 */
#include "plume/windows/png.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <stdexcept>

namespace plume::windows {

using Microsoft::WRL::ComPtr;

namespace {

// Each successful CoInitializeEx, even one that finds the thread already initialised, needs its
// own CoUninitialize. On a thread in a single-threaded apartment the call fails; the existing
// apartment then serves and must not be left here.
class Apartment {
 public:
  Apartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~Apartment() {
    if (initialised_) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  bool initialised_;
};

ComPtr<IWICImagingFactory> imaging() {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
    return nullptr;
  }
  return factory;
}

}  // namespace

void writePng(const gfx::Image& image, const std::filesystem::path& path) {
  // Declared first so that it is destroyed last, after the COM pointers below have been released.
  Apartment apartment;
  auto fail = [&](const char* step) { throw std::runtime_error("cannot write " + path.string() + ": " + step); };
  ComPtr<IWICImagingFactory> factory = imaging();
  if (!factory) fail("no WIC");
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromFilename(path.wstring().c_str(), GENERIC_WRITE))) {
    fail("cannot open the file");
  }
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(image.width, image.height))) {
    fail("no PNG encoder");
  }
  ComPtr<IWICBitmap> bitmap;
  // Four bytes per pixel with no padding: a width of 100 gives 400.
  const UINT stride = static_cast<UINT>(image.width) * 4;
  // The cast only suits the parameter's type: the bitmap takes a copy of the pixels. The frame
  // must be committed before the encoder.
  if (FAILED(factory->CreateBitmapFromMemory(
          image.width, image.height, GUID_WICPixelFormat32bppPBGRA, stride, stride * image.height,
          reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(image.pixels.data())), &bitmap)) ||
      FAILED(frame->WriteSource(bitmap.Get(), nullptr)) || FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
    fail("encoding failed");
  }
}

gfx::Image readPng(const std::filesystem::path& path) {
  Apartment apartment;
  gfx::Image image;
  ComPtr<IWICImagingFactory> factory = imaging();
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  GUID container{};
  UINT width = 0, height = 0;
  // WIC would also decode other formats such as JPEG, hence the container check.
  if (!factory ||
      FAILED(factory->CreateDecoderFromFilename(path.wstring().c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetContainerFormat(&container)) || container != GUID_ContainerFormatPng ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height))) {
    return image;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4, reinterpret_cast<BYTE*>(pixels.data())))) {
    return image;
  }
  // Filled in only now, so a failed copy still returns the empty image.
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels = std::move(pixels);
  return image;
}

}  // namespace plume::windows
