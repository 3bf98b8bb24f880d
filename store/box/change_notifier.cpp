/*
 * Queues box changes and delivers them from a task posted to the event loop, so publishing never
 * calls a listener directly. The shared state holds the subscribers, the queue and a flag that
 * keeps at most one drain task pending; events published meanwhile join the queue. Posted tasks
 * hold the state weakly, so destroying the notifier drops whatever was not yet delivered. Closing
 * refuses further events and posts the final `onDone` calls.
 */
#include "store/box/change_notifier.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "async/event_loop.h"

namespace tessel {

struct ChangeNotifier::State {
  struct Subscriber {
    Listener onEvent;
    DoneListener onDone;
  };

  std::map<SubscriptionId, Subscriber> subscribers;
  SubscriptionId nextId = 1;
  async::LoopRef loop;
  std::deque<BoxEvent> queue;
  bool drainScheduled = false;
  bool closed = false;

  static void drain(const std::weak_ptr<State>& weak) {
    auto state = weak.lock();
    if (!state) return;
    // Cleared before any listener runs, so an event published from inside a listener enters the
    // emptied queue and posts its own drain.
    state->drainScheduled = false;
    std::deque<BoxEvent> events;
    events.swap(state->queue);
    for (const BoxEvent& event : events) {
      // Listeners may unsubscribe others (or themselves) while being called.
      std::vector<SubscriptionId> ids;
      ids.reserve(state->subscribers.size());
      for (const auto& [id, subscriber] : state->subscribers) ids.push_back(id);
      for (SubscriptionId id : ids) {
        auto it = state->subscribers.find(id);
        if (it == state->subscribers.end()) continue;
        // Copied, since a listener that unsubscribes itself destroys the stored function while it
        // is still running.
        Listener listener = it->second.onEvent;
        if (listener) listener(event);
      }
    }
  }
};

ChangeNotifier::ChangeNotifier() : state_(std::make_shared<State>()) {}

ChangeNotifier::~ChangeNotifier() = default;

ChangeNotifier::SubscriptionId ChangeNotifier::subscribe(Listener onEvent, DoneListener onDone) {
  async::EventLoop* loop = async::EventLoop::current();
  if (loop == nullptr) throw std::logic_error("ChangeNotifier::subscribe needs a current event loop");
  if (state_->closed) {
    if (onDone) loop->post(std::move(onDone));
    // Numbering starts at 1, so 0 matches no subscriber and unsubscribing with it does nothing.
    return 0;
  }
  if (!state_->loop) state_->loop = loop->ref();
  const SubscriptionId id = state_->nextId++;
  state_->subscribers.emplace(id, State::Subscriber{std::move(onEvent), std::move(onDone)});
  return id;
}

void ChangeNotifier::unsubscribe(SubscriptionId id) { state_->subscribers.erase(id); }

void ChangeNotifier::notify(const Frame& frame) {
  if (state_->subscribers.empty()) return;
  notify(BoxEvent{frame.key, frame.deleted ? std::nullopt : std::optional<Value>(frame.value)});
}

void ChangeNotifier::notify(BoxEvent event) {
  if (state_->closed || state_->subscribers.empty()) return;
  state_->queue.push_back(std::move(event));
  if (state_->drainScheduled) return;
  state_->drainScheduled = true;
  state_->loop.post([weak = std::weak_ptr<State>(state_)] { State::drain(weak); });
}

async::Future<void> ChangeNotifier::close() {
  if (state_->closed) return async::Future<void>::ready();
  state_->closed = true;
  // Returns before `loop` is used, which stays unset until the first subscription.
  if (state_->subscribers.empty()) return async::Future<void>::ready();
  async::Promise<void> promise;
  async::Future<void> done = promise.future();
  // Posted after any pending delivery, so listeners see every event before the end.
  state_->loop.post([weak = std::weak_ptr<State>(state_), promise = std::move(promise)]() mutable {
    if (auto state = weak.lock()) {
      // Moved out first, so an `onDone` that calls `unsubscribe` does not alter the map being
      // walked.
      auto subscribers = std::move(state->subscribers);
      state->subscribers.clear();
      for (auto& [id, subscriber] : subscribers) {
        if (subscriber.onDone) subscriber.onDone();
      }
    }
    // Set even when the state is gone, so that whoever waits on the future is released.
    promise.setValue();
  });
  return done;
}

bool ChangeNotifier::isClosed() const noexcept { return state_->closed; }

}  // namespace tessel
