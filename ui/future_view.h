#pragma once
// FutureView: builds from the state of a future: waiting, a value or a failure. When a
// rebuild brings a new future, the last value stays in the snapshot while the new one runs;
// a failure clears it. A completion of a future that was replaced meanwhile is ignored. A
// future that has already completed when it arrives is built from in that same build: content
// already at hand (a list read from memory) is drawn in the frame that asked for it, not one
// frame and one display interval later.

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "async/future.h"
#include "ui/component.h"
#include "ui/runtime.h"

namespace ui {

template <class T>
struct AsyncSnapshot {
  bool waiting = true;  // the current future has not completed
  std::optional<T> data;
  std::exception_ptr error;

  bool hasData() const { return data.has_value(); }
};

template <class T>
struct FutureView {
  async::Future<T> future;
  std::function<Widget(BuildContext&, const AsyncSnapshot<T>&)> builder;
  Key key;
  static std::unique_ptr<StateBase> createState();
};

template <class T>
class FutureViewState : public State<FutureView<T>> {
 public:
  void initState() override { listen(); }
  void dispose() override { ++generation_; }
  Widget build(BuildContext& context) override { return this->widget().builder(context, snapshot_); }

 protected:
  void didUpdateWidget(const FutureView<T>&) override { listen(); }

 private:
  void listen() {
    const std::uint64_t generation = ++generation_;
    snapshot_.waiting = true;
    snapshot_.error = nullptr;
    const async::Future<T>& future = this->widget().future;
    if (!future.valid()) return;
    // Called before the build that shows the new future, so a completed one needs no rebuild.
    if (future.isReady()) {
      take(future);
      return;
    }
    future.subscribe(this->context().runtime().loop().ref(), [this, generation, alive = std::weak_ptr<int>(alive_)](
                                                                 const async::Future<T>& done) {
      if (alive.expired() || generation != generation_ || !this->mounted()) return;
      this->setState([&] { take(done); });
    });
  }

  void take(const async::Future<T>& done) {
    snapshot_.waiting = false;
    if (done.hasError()) {
      snapshot_.error = done.error();
      snapshot_.data.reset();
    } else {
      snapshot_.data = done.get();
    }
  }

  AsyncSnapshot<T> snapshot_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

template <class T>
std::unique_ptr<StateBase> FutureView<T>::createState() {
  return std::make_unique<FutureViewState<T>>();
}

}  // namespace ui
