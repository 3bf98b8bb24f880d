#pragma once
// ChangeNotifier: the event stream of one box. Every change the keystore applies is published as
// a BoxEvent; listeners may subscribe and unsubscribe; closing ends the stream.
//
// Delivery is later, on the event loop that was current at the first `subscribe`, in publication
// order; never inside the call that changed the box, so a listener may use the box freely.
// Publishing with no listener costs nothing. After `close`, each listener is told the stream is
// done (after the events published before), and nothing more is delivered.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "async/future.h"
#include "store/binary/frame.h"
#include "store/key.h"
#include "store/value.h"

namespace tessel {

struct BoxEvent {
  Key key;
  // The new value; empty for a removal.
  std::optional<Value> value;
};

class ChangeNotifier {
 public:
  using Listener = std::function<void(const BoxEvent&)>;
  using DoneListener = std::function<void()>;
  using SubscriptionId = std::uint64_t;

  ChangeNotifier();
  ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  // Adds a listener; `onDone` runs once when the stream ends. Subscribing to a closed stream
  // only gets `onDone`. Needs a current event loop.
  SubscriptionId subscribe(Listener onEvent, DoneListener onDone = {});
  // Stops delivery to a listener, including events already published but not yet delivered.
  void unsubscribe(SubscriptionId id);

  // Publishes BoxEvent(frame key, frame value), with no value for a deletion frame.
  void notify(const Frame& frame);
  void notify(BoxEvent event);

  // Ends the stream; completes once every listener has been told. A second call completes at
  // once.
  async::Future<void> close();
  bool isClosed() const noexcept;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tessel
