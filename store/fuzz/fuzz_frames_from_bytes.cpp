// FrameHelper::framesFromBytes on an arbitrary box file image, into a keystore.
#include "store/binary/binary_writer_impl.h"
#include "store/binary/frame_helper.h"
#include "store/box/keystore.h"
#include "store/fuzz/fuzz_support.h"

#include <vector>

using namespace tessel;

namespace {

Bytes imageOf(const Keystore& keystore) {
  BinaryWriterImpl writer(fuzz::registry());
  for (const FramePtr& frame : keystore.frames()) writer.writeFrame(*frame);
  return Bytes(writer.toBytes().begin(), writer.toBytes().end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Keystore keystore;
  std::int64_t end = 0;
  std::vector<FramePtr> frames;
  if (!fuzz::decodes([&] { end = FrameHelper::framesFromBytes({data, size}, fuzz::registry(), frames); })) return 0;
  for (const FramePtr& frame : frames) keystore.load(frame);
  if (end < -1 || end > static_cast<std::int64_t>(size)) std::abort();
  for (const FramePtr& frame : keystore.frames()) {
    // Every frame inserted lies wholly within the good data, where it was read.
    const std::int64_t goodEnd = end == -1 ? static_cast<std::int64_t>(size) : end;
    if (!frame->length || frame->offset < 0 || frame->offset + *frame->length > goodEnd) std::abort();
  }

  // The live frames, written out as a compacted file, load back to the same image.
  const Bytes compacted = imageOf(keystore);
  Keystore reloaded;
  std::vector<FramePtr> again;
  if (FrameHelper::framesFromBytes(compacted, fuzz::registry(), again) != -1) std::abort();
  for (const FramePtr& frame : again) reloaded.load(frame);
  if (reloaded.length() != keystore.length()) std::abort();
  fuzz::requireSame(compacted, imageOf(reloaded), "frames");
  return 0;
}
