#include "mp3_decoder.h"

#include <windows.h>
// After windows.h:
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform_player.h"

namespace audio_player {

// Found at run time (see the header); the function types come from the declarations, which
// name no import by themselves.
struct MediaFoundationApi {
  decltype(&MFStartup) startup = nullptr;
  decltype(&MFShutdown) shutdown = nullptr;
  decltype(&MFCreateMediaType) createMediaType = nullptr;
  // mfplat exports it, but the headers do not declare it.
  HRESULT(WINAPI* createByteStreamOnStream)(IStream* stream, IMFByteStream** byteStream) = nullptr;
  decltype(&MFCreateSourceReaderFromByteStream) createSourceReader = nullptr;
};

namespace {

using Microsoft::WRL::ComPtr;

std::string hex(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return code;
}

void check(HRESULT result, const char* step) {
  if (SUCCEEDED(result)) return;
  throw std::runtime_error(std::string(step) + " failed with " + hex(result));
}

// Media Foundation cannot be had: `reason` for the learner, `detail` for standard error.
struct Unavailable {
  std::string reason;
  std::string detail;
};

constexpr char kNeedsFeaturePack[] = "Sound needs the Media Feature Pack";

template <typename Function>
void find(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  if (function == nullptr) {
    throw Unavailable{kNeedsFeaturePack, std::string(kNeedsFeaturePack) + ": Media Foundation has no " + name};
  }
}

// From the system folder only: a library of that name beside the program is not the system's.
HMODULE load(const wchar_t* name, const char* nameForMessages) {
  HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) {
    throw Unavailable{kNeedsFeaturePack, std::string(kNeedsFeaturePack) + ": " + nameForMessages +
                                             " cannot be loaded (error " + std::to_string(GetLastError()) + ")"};
  }
  return library;
}

MediaFoundationApi findMediaFoundation() {
  HMODULE platform = load(L"mfplat.dll", "mfplat.dll");
  HMODULE readWrite = nullptr;
  try {
    readWrite = load(L"mfreadwrite.dll", "mfreadwrite.dll");
    MediaFoundationApi api;
    find(platform, "MFStartup", api.startup);
    find(platform, "MFShutdown", api.shutdown);
    find(platform, "MFCreateMediaType", api.createMediaType);
    find(platform, "MFCreateMFByteStreamOnStream", api.createByteStreamOnStream);
    find(readWrite, "MFCreateSourceReaderFromByteStream", api.createSourceReader);
    return api;
  } catch (const Unavailable&) {
    if (readWrite != nullptr) FreeLibrary(readWrite);
    FreeLibrary(platform);
    throw;
  }
}

// Once found, the libraries stay loaded for the rest of the process: Media Foundation's own
// threads may outlive its shutdown. Not found, the next call looks again.
const MediaFoundationApi& mediaFoundation() {
  static std::mutex mutex;
  static std::optional<MediaFoundationApi> found;
  std::lock_guard lock(mutex);
  if (!found) found = findMediaFoundation();
  return *found;
}

// COM for the span of one call, leaving the thread's apartment as it found it.
class ComForThisCall {
 public:
  ComForThisCall() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A thread that already chose another apartment keeps it; Media Foundation works in either.
    if (result != RPC_E_CHANGED_MODE) check(result, "CoInitializeEx");
    uninitialize_ = SUCCEEDED(result);
  }
  ~ComForThisCall() {
    if (uninitialize_) CoUninitialize();
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;

 private:
  bool uninitialize_ = false;
};

}  // namespace

Mp3Decoder::Mp3Decoder() = default;

Mp3Decoder::~Mp3Decoder() {
  if (api_ != nullptr) api_->shutdown();
}

const MediaFoundationApi& Mp3Decoder::started() {
  if (api_ != nullptr) return *api_;
  try {
    const MediaFoundationApi& api = mediaFoundation();
    const HRESULT result = api.startup(MF_VERSION, MFSTARTUP_LITE);
    if (FAILED(result)) {
      const std::string reason = "Media Foundation does not start (MFStartup failed with " + hex(result) + ")";
      throw Unavailable{reason, reason};
    }
    api_ = &api;
    return api;
  } catch (const Unavailable& unavailable) {
    if (!std::exchange(toldWhy_, true)) {
      std::fprintf(stderr, "%s\n", unavailable.detail.c_str());
      // Standard error is buffered when it is not a console, and the program runs on.
      std::fflush(stderr);
    }
    throw SoundUnavailable(unavailable.reason);
  }
}

Pcm Mp3Decoder::decode(std::span<const std::uint8_t> mp3) {
  const ComForThisCall com;
  const MediaFoundationApi& mf = started();
  ComPtr<IStream> memory;
  memory.Attach(SHCreateMemStream(mp3.data(), static_cast<UINT>(mp3.size())));
  if (!memory) throw std::runtime_error("SHCreateMemStream failed");
  ComPtr<IMFByteStream> stream;
  check(mf.createByteStreamOnStream(memory.Get(), &stream), "MFCreateMFByteStreamOnStream");
  // Without a file name to go by, the type tells the source resolver what the bytes are.
  ComPtr<IMFAttributes> streamAttributes;
  if (SUCCEEDED(stream.As(&streamAttributes))) {
    check(streamAttributes->SetString(MF_BYTESTREAM_CONTENT_TYPE, L"audio/mpeg"), "setting the content type");
  }
  ComPtr<IMFSourceReader> reader;
  check(mf.createSourceReader(stream.Get(), nullptr, &reader), "MFCreateSourceReaderFromByteStream");
  const DWORD audio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
  check(reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE), "SetStreamSelection");
  check(reader->SetStreamSelection(audio, TRUE), "SetStreamSelection");

  ComPtr<IMFMediaType> wanted;
  check(mf.createMediaType(&wanted), "MFCreateMediaType");
  check(wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio), "MF_MT_MAJOR_TYPE");
  check(wanted->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM), "MF_MT_SUBTYPE");
  check(wanted->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16), "MF_MT_AUDIO_BITS_PER_SAMPLE");
  check(reader->SetCurrentMediaType(audio, nullptr, wanted.Get()), "SetCurrentMediaType");

  ComPtr<IMFMediaType> actual;
  check(reader->GetCurrentMediaType(audio, &actual), "GetCurrentMediaType");
  UINT32 rate = 0;
  UINT32 channels = 0;
  UINT32 bits = 0;
  check(actual->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate), "MF_MT_AUDIO_SAMPLES_PER_SECOND");
  check(actual->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels), "MF_MT_AUDIO_NUM_CHANNELS");
  check(actual->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits), "MF_MT_AUDIO_BITS_PER_SAMPLE");
  if (bits != 16 || channels == 0 || channels > 8 || rate == 0) {
    throw std::runtime_error("the decoder offers no 16-bit PCM");
  }

  Pcm pcm{.sampleRate = rate, .channels = static_cast<std::uint16_t>(channels), .samples = {}};
  for (;;) {
    DWORD flags = 0;
    ComPtr<IMFSample> sample;
    check(reader->ReadSample(audio, 0, nullptr, &flags, nullptr, &sample), "ReadSample");
    if (sample) {
      ComPtr<IMFMediaBuffer> buffer;
      check(sample->ConvertToContiguousBuffer(&buffer), "ConvertToContiguousBuffer");
      BYTE* data = nullptr;
      DWORD length = 0;
      check(buffer->Lock(&data, nullptr, &length), "IMFMediaBuffer::Lock");
      const std::size_t first = pcm.samples.size();
      pcm.samples.resize(first + length / sizeof(std::int16_t));
      std::memcpy(pcm.samples.data() + first, data, length / sizeof(std::int16_t) * sizeof(std::int16_t));
      buffer->Unlock();
    }
    if (flags & MF_SOURCE_READERF_ERROR) throw std::runtime_error("the source reader stopped with an error");
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) break;
  }
  if (pcm.samples.empty()) throw std::runtime_error("the clip holds no audio");
  return pcm;
}

}  // namespace audio_player
