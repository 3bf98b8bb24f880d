#include "store/backend/storage_backend.h"

#include <utility>

namespace tessel {

void StorageBackend::writeFramesThen(const std::vector<FramePtr>& frames, WriteDone done) {
  const async::Future<void> written = writeFrames(frames);
  if (written.hasError()) std::rethrow_exception(written.error());
  written.subscribe(async::detail::requireCurrentLoop().ref(),
                    [done = std::move(done)](const async::Future<void>& outcome) { done(outcome.error()); });
}

}  // namespace tessel
