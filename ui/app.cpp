/*
 * Keeps the application's stack of routes and draws it: the home page at the bottom, then a
 * barrier and a built widget for each route. Dialogs and menus are pushed as routes, and the
 * caller gets a future for an int. Popping a route removes it and fulfils that future, with -1
 * when the route was dismissed rather than answered.
 */
#include "ui/app.h"

#include <algorithm>
#include <stdexcept>

#include "ui/basic.h"
#include "ui/ink_well.h"
#include "ui/runtime.h"
#include "ui/shortcuts.h"
#include "ui/text.h"

namespace ui {

namespace {

struct Barrier {
  Color color;
  std::function<void()> onTap;
  Widget build(BuildContext&) const {
    // A barrier takes every tap, dismissible or not, so the page below never sees it.
    return GestureDetector{.onTap = onTap ? onTap : [] {}, .child = Container{.color = color}};
  }
};

class AppState : public State<MaterialApp>, public Navigator {
 public:
  void initState() override {
    context().runtime().host().setWindowTitle(widget().title);
    context().runtime().setUnhandledKeyHandler([this](const KeyEvent& e) {
      // Only the top route is considered, so one that is not dismissible also shields those
      // beneath it. Returning false leaves the key unhandled.
      if (e.key != KeyCode::Escape || routes_.empty() || !routes_.back().route.dismissible) return false;
      pop(-1);
      return true;
    });
  }

  void didUpdateWidget(const MaterialApp& old) override {
    if (old.title != widget().title) context().runtime().host().setWindowTitle(widget().title);
  }

  void dispose() override {
    // The handler captures `this`, so it has to be removed before the state goes away.
    context().runtime().setUnhandledKeyHandler({});
    routes_.clear();  // their futures fail with BrokenPromise
  }

  Widget build(BuildContext& context) override {
    std::vector<Widget> layers{
        FocusScope{.child = Container{.color = widget().theme.scaffoldBackground, .child = widget().home}}};
    for (const Entry& e : routes_) {
      const std::uint64_t id = e.id;
      const bool dismissible = e.route.dismissible;
      // Captures the id and not a reference, since routes_ may reallocate or shrink before the tap
      // arrives. Comparing it with the top route keeps a late tap from closing a different one.
      Widget barrier = Barrier{.color = e.route.barrier, .onTap = [this, id, dismissible] {
                                 if (dismissible && !routes_.empty() && routes_.back().id == id) pop(-1);
                               }};
      layers.push_back(FocusScope{.child = Stack{.children = {std::move(barrier), e.route.builder(context)}, .expand = true}});
    }
    return Stack{.children = std::move(layers), .expand = true};
  }

  async::Future<int> push(Route route) override {
    Entry e{nextId_++, std::move(route), {}};
    // The future has to be taken while `e` still holds the promise, before the entry moves into
    // routes_.
    auto future = e.promise.future();
    routes_.push_back(std::move(e));
    setState();
    return future;
  }

  void pop(int result) override {
    if (routes_.empty()) return;
    // The entry leaves the stack before its promise is fulfilled, so code woken by the result
    // finds the route already gone. With no routes this does nothing, and the home page cannot be
    // popped.
    Entry e = std::move(routes_.back());
    routes_.pop_back();
    setState();
    e.promise.setValue(result);
  }

  // Closes from the top down, and each waiting caller receives -1.
  void popToHome() override {
    while (!routes_.empty()) pop(-1);
  }

  std::size_t routeCount() const override { return routes_.size(); }

 private:
  struct Entry {
    std::uint64_t id;
    Route route;
    async::Promise<int> promise;
  };
  std::vector<Entry> routes_;
  std::uint64_t nextId_ = 1;
};

// Returns null when there is no MaterialApp above. The static cast holds because createState()
// makes no other state type.
AppState* appOf(const BuildContext& context) {
  auto* node = context.findAncestor<StatefulNode<MaterialApp>>();
  return node != nullptr ? static_cast<AppState*>(&node->state()) : nullptr;
}

}  // namespace

std::unique_ptr<StateBase> MaterialApp::createState() { return std::make_unique<AppState>(); }

// Outside a MaterialApp this falls back to a default theme, kept static so that the returned
// reference stays valid. Navigator::of throws in the same situation.
const ThemeData& themeOf(const BuildContext& context) {
  static const ThemeData fallback;
  auto* node = context.findAncestor<StatefulNode<MaterialApp>>();
  return node != nullptr ? node->widget().as<MaterialApp>().theme : fallback;
}

Size windowSize(const BuildContext& context) { return context.runtime().windowSize(); }

Navigator& Navigator::of(const BuildContext& context) {
  AppState* app = appOf(context);
  if (app == nullptr) throw std::logic_error("no MaterialApp above this widget");
  return *app;
}

async::Future<int> showDialog(const BuildContext& context, std::function<Widget(BuildContext&)> builder) {
  return Navigator::of(context).push(Route{.builder = std::move(builder), .barrier = Color{0x8A000000}});
}

// The future yields the index of the chosen row in `entries`, or -1 if the menu is dismissed.
async::Future<int> showMenu(const BuildContext& context, Point position, std::vector<MenuEntry> entries) {
  Navigator& navigator = Navigator::of(context);
  // The builder runs again on later builds, after this function has returned, so it owns copies of
  // the position and entries. The navigator can be held by reference because it owns the route
  // that holds the builder.
  return navigator.push(Route{.builder = [&navigator, position, entries](BuildContext& c) -> Widget {
    // Rows of the compact density that desktop menus use (a touch screen's are 48 high), so that
    // a long menu still fits a small window.
    constexpr float kWidth = 200, kRow = 40;
    const Size window = windowSize(c);
    // The 16 is the column's padding, 8 above and 8 below: three entries need 3 * 40 + 16 = 136.
    const float height = kRow * static_cast<float>(entries.size()) + 16;
    // Keeps the menu 8 away from the window edges: in a window 800 wide, left is at most 592. The
    // inner max matters when the window is too small, because std::clamp needs an upper bound no
    // lower than its lower one.
    const float left = std::clamp(position.x, 8.0f, std::max(8.0f, window.width - kWidth - 8));
    const float top = std::clamp(position.y, 8.0f, std::max(8.0f, window.height - height - 8));
    // Labels line up: where any entry has an icon, the others keep its place free.
    const bool icons = std::any_of(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.icon.codepoint != 0; });
    std::vector<Widget> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const MenuEntry& e = entries[i];
      std::vector<Widget> cells;
      if (e.icon.codepoint != 0) {
        cells.push_back(Icon{.icon = e.icon, .size = 20});
        cells.push_back(SizedBox{.width = 16});
      } else if (icons) {
        // As wide as an icon (20) plus the gap after it (16).
        cells.push_back(SizedBox{.width = 20 + 16});
      }
      cells.push_back(Expanded{.child = Text{.text = e.label, .style = {.size = 16}}});
      if (!e.shortcut.empty()) cells.push_back(Text{.text = e.shortcut, .style = {.size = 14, .color = colors::black54}});
      // The menu is the top route while its rows can be tapped, so pop closes the menu itself and
      // passes on the row index.
      rows.push_back(InkWell{.onTap = [&navigator, i] { navigator.pop(static_cast<int>(i)); },
                             .child = Container{.height = kRow,
                                                .padding = EdgeInsets::symmetric(16, 0),
                                                .alignment = Alignment::centerLeft(),
                                                .child = Row{.children = std::move(cells)}}});
    }
    return Stack{.children = {Positioned{.left = left,
                                         .top = top,
                                         .width = kWidth,
                                         .child = Container{.padding = EdgeInsets::symmetric(0, 8),
                                                            .color = colors::white,
                                                            .radius = 4,
                                                            .elevation = 8,
                                                            .child = Column{.children = std::move(rows),
                                                                            .crossAxisAlignment = CrossAxisAlignment::Stretch,
                                                                            .mainAxisSize = MainAxisSize::Min}}}}};
  }});
}

}  // namespace ui
