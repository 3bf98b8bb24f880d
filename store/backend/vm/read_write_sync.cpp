#include "store/backend/vm/read_write_sync.h"

namespace tessel {

async::Future<void> ReadWriteSync::nextTurn() {
  async::Promise<void> turn;
  async::Future<void> future = turn.future();
  async::detail::requireCurrentLoop().post([turn = std::move(turn)]() mutable { turn.setValue(); });
  return future;
}

async::Future<void> ReadWriteSync::settled(async::Future<void> f) {
  try {
    co_await f;
  } catch (...) {
    // Only the order matters here; the failure belongs to whoever queued that task.
  }
}

}  // namespace tessel
