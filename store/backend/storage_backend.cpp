/*
 * Adapts the future-based writeFrames to a completion callback.
 */
#include "store/backend/storage_backend.h"

#include <utility>
#include <vector>

namespace tessel {

void StorageBackend::writeFramesThen(std::span<const FramePtr> frames, WriteDone done) {
  const async::Future<void> written = writeFrames(std::vector<FramePtr>(frames.begin(), frames.end()));
  // An immediate failure is thrown before subscribing, so done is not called for it.
  if (written.hasError()) std::rethrow_exception(written.error());
  // Passes a null error on success.
  written.subscribe(async::detail::requireCurrentLoop().ref(),
                    [done = std::move(done)](const async::Future<void>& outcome) { done(outcome.error()); });
}

}  // namespace tessel
