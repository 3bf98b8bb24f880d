#pragma once
// Composed widgets: stateless ones build from their description alone; stateful ones keep a
// State object for as long as their node lives.

#include <functional>
#include <memory>
#include <utility>

#include "ui/node.h"

namespace ui {

class ComponentNode : public Node {
 public:
  void forEachChild(const std::function<void(Node&)>& visit) override;
  // Asks for a build in the next frame (any number of calls before it cost one build).
  void markNeedsBuild();
  bool needsBuild() const { return needsBuild_; }
  // Builds now when marked; the runtime calls this for marked nodes, parents first.
  void buildIfNeeded();

 protected:
  virtual Widget build() = 0;
  void rebuild() override;
  Size performLayout(const Constraints& constraints) override;

 private:
  std::unique_ptr<Node> child_;
  bool needsBuild_ = false;
};

class StateBase {
 public:
  virtual ~StateBase() = default;

  virtual void initState() {}
  virtual void dispose() {}
  virtual Widget build(BuildContext& context) = 0;

  // Runs `change` now and rebuilds this state's widget in the next frame.
  void setState(const std::function<void()>& change = {});
  bool mounted() const { return node_ != nullptr; }
  // Stays valid as long as the state is mounted: callbacks may keep a reference to it.
  BuildContext& context() const { return node_->buildContext(); }

 protected:
  virtual void didUpdateWidgetBase(const Widget& /*old*/) {}

 private:
  template <class W>
  friend class StatefulNode;
  ComponentNode* node_ = nullptr;
};

template <class W>
class State : public StateBase {
 public:
  const W& widget() const { return context().node().widget().template as<W>(); }

 protected:
  virtual void didUpdateWidget(const W& /*old*/) {}

 private:
  void didUpdateWidgetBase(const Widget& old) final { didUpdateWidget(old.as<W>()); }
};

template <class W>
class StatelessNode : public ComponentNode {
 protected:
  Widget build() override { return widget_.as<W>().build(buildContext()); }
};

template <class W>
class StatefulNode : public ComponentNode {
 public:
  void update(Widget widget) override {
    Widget old = std::exchange(widget_, std::move(widget));
    state_->didUpdateWidgetBase(old);
    rebuild();
  }
  StateBase& state() const { return *state_; }

 protected:
  void willUnmount() override {
    state_->dispose();
    state_->node_ = nullptr;
  }
  void rebuild() override {
    if (!state_) {
      state_ = W::createState();
      state_->node_ = this;
      state_->initState();
    }
    ComponentNode::rebuild();
  }
  Widget build() override { return state_->build(buildContext()); }

 private:
  std::unique_ptr<StateBase> state_;
};

template <class W>
std::unique_ptr<Node> makeStatelessNode() {
  return std::make_unique<StatelessNode<W>>();
}
template <class W>
std::unique_ptr<Node> makeStatefulNode() {
  return std::make_unique<StatefulNode<W>>();
}

// Builds with a function, for trees that need a context without a widget type of their own.
struct Builder {
  std::function<Widget(BuildContext&)> build;
};

}  // namespace ui
