#pragma once
// Widget: a cheap, immutable description of a piece of interface, written with designated
// initialisers:
//
//   ui::Padding{.padding = ui::EdgeInsets::all(8), .child = ui::Text{.text = "Hello"}}
//
// Any struct becomes a widget by saying how it lives in the tree, with one of:
//   - `static std::unique_ptr<ui::Node> createNode();`  a primitive with its own node
//   - `Widget build(ui::BuildContext&) const;`            a stateless composition
//   - `static std::unique_ptr<ui::StateBase> createState();`  a stateful composition whose state
//     (a ui::State<W>) survives rebuilds
// A widget may have a `ui::Key key` member. Across rebuilds a node (and its state) is kept when
// the new widget has the same type and key at the same place among its siblings; keyed
// widgets are matched by key wherever they move among their siblings.
//
// Rebuilds: State::setState marks the state's node; all marked nodes build once in the next
// frame, parents before children, however many requests came in between.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace ui {

class Node;
class BuildContext;
class StateBase;
class Widget;

using Key = std::string;

struct WidgetKind {
  std::unique_ptr<Node> (*create)();
  const std::type_info* type;
};

template <class W>
concept PrimitiveWidget = requires { { W::createNode() } -> std::same_as<std::unique_ptr<Node>>; };
template <class W>
concept HasState = requires { { W::createState() } -> std::convertible_to<std::unique_ptr<StateBase>>; };
template <class W>
concept BuildsOnly = requires(const W& w, BuildContext& c) {
  { w.build(c) } -> std::convertible_to<Widget>;
};

template <class W>
std::unique_ptr<Node> makeStatelessNode();
template <class W>
std::unique_ptr<Node> makeStatefulNode();

template <class W>
std::unique_ptr<Node> createNodeFor() {
  if constexpr (PrimitiveWidget<W>) {
    return W::createNode();
  } else if constexpr (HasState<W>) {
    return makeStatefulNode<W>();
  } else {
    return makeStatelessNode<W>();
  }
}

template <class W>
const WidgetKind& kindOf() {
  static const WidgetKind kind{&createNodeFor<W>, &typeid(W)};
  return kind;
}

class Widget {
 public:
  // No widget: an empty place (an absent leading icon, a missing child).
  Widget() = default;
  Widget(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

  template <class W>
    requires(!std::is_same_v<std::decay_t<W>, Widget> &&
             (PrimitiveWidget<std::decay_t<W>> || HasState<std::decay_t<W>> || BuildsOnly<std::decay_t<W>>))
  Widget(W&& w)  // NOLINT(google-explicit-constructor): widgets nest as plain values
      : kind_(&kindOf<std::decay_t<W>>()) {
    using D = std::decay_t<W>;
    if constexpr (requires { w.key; }) key_ = w.key;
    data_ = std::make_shared<const D>(std::forward<W>(w));
  }

  explicit operator bool() const { return kind_ != nullptr; }
  const WidgetKind* kind() const { return kind_; }
  const Key& key() const { return key_; }

  template <class W>
  bool is() const {
    return kind_ != nullptr && *kind_->type == typeid(W);
  }
  // The description; W must be the widget's type.
  template <class W>
  const W& as() const {
    return *static_cast<const W*>(data_.get());
  }

 private:
  const WidgetKind* kind_ = nullptr;
  Key key_;
  std::shared_ptr<const void> data_;
};

}  // namespace ui
