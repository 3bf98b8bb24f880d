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
#include <stdexcept>
#include <string>

// mfplat exports it and mingw-w64's import library has it, but its headers do not declare it.
extern "C" HRESULT WINAPI MFCreateMFByteStreamOnStream(IStream* stream, IMFByteStream** byteStream);

namespace audio_player {

namespace {

using Microsoft::WRL::ComPtr;

void check(HRESULT result, const char* step) {
  if (SUCCEEDED(result)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  throw std::runtime_error(std::string(step) + " failed with " + code);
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

MediaFoundation::MediaFoundation() { check(MFStartup(MF_VERSION, MFSTARTUP_LITE), "MFStartup"); }

MediaFoundation::~MediaFoundation() { MFShutdown(); }

Pcm decodeMp3(std::span<const std::uint8_t> mp3) {
  const ComForThisCall com;
  const MediaFoundation started;
  ComPtr<IStream> memory;
  memory.Attach(SHCreateMemStream(mp3.data(), static_cast<UINT>(mp3.size())));
  if (!memory) throw std::runtime_error("SHCreateMemStream failed");
  ComPtr<IMFByteStream> stream;
  check(MFCreateMFByteStreamOnStream(memory.Get(), &stream), "MFCreateMFByteStreamOnStream");
  // Without a file name to go by, the type tells the source resolver what the bytes are.
  ComPtr<IMFAttributes> streamAttributes;
  if (SUCCEEDED(stream.As(&streamAttributes))) {
    check(streamAttributes->SetString(MF_BYTESTREAM_CONTENT_TYPE, L"audio/mpeg"), "setting the content type");
  }
  ComPtr<IMFSourceReader> reader;
  check(MFCreateSourceReaderFromByteStream(stream.Get(), nullptr, &reader), "MFCreateSourceReaderFromByteStream");
  const DWORD audio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
  check(reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE), "SetStreamSelection");
  check(reader->SetStreamSelection(audio, TRUE), "SetStreamSelection");

  ComPtr<IMFMediaType> wanted;
  check(MFCreateMediaType(&wanted), "MFCreateMediaType");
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
