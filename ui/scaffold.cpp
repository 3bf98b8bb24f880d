/*
 * Builds a page as layers of a Stack: the column of bar and body, then the floating button, then
 * the drawer, so that a later layer lies over the earlier ones. Whether the drawer is open is held
 * in the scaffold's state; widgets below reach it through ScaffoldControl::of, and each change
 * goes through setState, so that the next build hands AnimatedValue a new target. The app bar
 * decides at each build, from the window's width, whether its actions are buttons or a menu.
 */
#include "ui/scaffold.h"

#include <cstdint>
#include <stdexcept>

#include "ui/animated_value.h"
#include "ui/app.h"
#include "ui/basic.h"
#include "ui/buttons.h"
#include "ui/icons.h"
#include "ui/runtime.h"

namespace ui {

namespace {

class ScaffoldState : public State<Scaffold>, public ScaffoldControl {
 public:
  void openDrawer() override {
    // Without a drawer the call does nothing, so a page that has none never counts as open.
    if (widget().drawer) setState([this] { open_ = true; });
  }
  void closeDrawer() override {
    setState([this] { open_ = false; });
  }
  bool isDrawerOpen() const override { return open_; }

  Widget build(BuildContext& context) override {
    const Scaffold& s = widget();
    const ThemeData& theme = themeOf(context);
    std::vector<Widget> layers;
    layers.push_back(Column{.children = {s.appBar, Expanded{.child = s.body ? s.body : Widget(SizedBox{})}},
                            .crossAxisAlignment = CrossAxisAlignment::Stretch});
    if (s.floatingActionButton) {
      layers.push_back(Positioned{.right = Scaffold::kFloatingButtonMargin,
                                  .bottom = Scaffold::kFloatingButtonMargin,
                                  .child = s.floatingActionButton});
    }
    if (s.drawer) {
      // All four edges are pinned, so this layer covers the app bar and the floating button as
      // well as the body.
      layers.push_back(Positioned{
          .left = 0,
          .top = 0,
          .right = 0,
          .bottom = 0,
          .child = AnimatedValue{
              .target = open_ ? 1.0f : 0.0f,
              .duration = std::chrono::milliseconds(250),
              .builder = [this, drawer = s.drawer](BuildContext&, float t) -> Widget {
                // At 0 neither the scrim nor its gesture detector exists, so a closed drawer takes
                // no taps from the page. While closing, the drawer stays built until t gets down
                // to 0.
                if (t <= 0) return SizedBox{};
                // Both parts follow t. At t = 0.5 the scrim's alpha is 69 (half of 0x8A, 138) and
                // the drawer's left edge is at -152, half of its 304 outside. The scrim comes
                // first in the list, so the drawer lies over it.
                return Stack{.children = {GestureDetector{.onTap = [this] { closeDrawer(); },
                                                          .child = Container{.color = Color{0x8A000000}.withAlpha(
                                                                                 static_cast<std::uint8_t>(0x8A * t))}},
                                          Positioned{.left = -Drawer::kWidth * (1 - t),
                                                     .top = 0,
                                                     .bottom = 0,
                                                     .width = Drawer::kWidth,
                                                     .child = drawer}},
                             .expand = true};
              }}});
    }
    return Container{.color = s.backgroundColor.value_or(theme.scaffoldBackground),
                     .child = Stack{.children = std::move(layers), .expand = true}};
  }

 private:
  bool open_ = false;
};

}  // namespace

std::unique_ptr<StateBase> Scaffold::createState() { return std::make_unique<ScaffoldState>(); }

ScaffoldControl& ScaffoldControl::of(const BuildContext& context) {
  // The context must lie below the Scaffold: the one that a widget gets while building the
  // Scaffold is above it, and finds nothing here.
  auto* node = context.findAncestor<StatefulNode<Scaffold>>();
  if (node == nullptr) throw std::logic_error("no Scaffold above this widget");
  // The downcast holds because createState makes no other state than ScaffoldState.
  return static_cast<ScaffoldState&>(node->state());
}

Widget AppBar::build(BuildContext& context) const {
  const ThemeData& theme = themeOf(context);
  const Size window = windowSize(context);
  std::vector<Widget> cells;
  // The gaps place the title: 4 + 12 = 16 from the left edge without a leading widget, 4 + 20 = 24
  // plus that widget's width with one.
  cells.push_back(SizedBox{.width = 4});
  if (leading) {
    cells.push_back(leading);
    cells.push_back(SizedBox{.width = 20});
  } else {
    cells.push_back(SizedBox{.width = 12});
  }
  const TextStyle titleStyle{.size = 20, .weight = 500, .color = theme.onPrimary};
  Widget titleText = Text{.text = title, .style = titleStyle, .maxLines = 1};
  if (titleNote.empty()) {
    cells.push_back(Expanded{.child = std::move(titleText)});
  } else {
    // The note gives way first on a narrow bar: the title keeps its width.
    TextStyle faint = titleStyle;
    // Seven tenths of the title's alpha in whole numbers: 255 gives 178.
    faint.color = theme.onPrimary.withAlpha(static_cast<std::uint8_t>(theme.onPrimary.alpha() * 7 / 10));
    cells.push_back(Expanded{.child = Row{.children = {std::move(titleText), SizedBox{.width = 16},
                                                        Expanded{.child = Text{.text = titleNote, .style = faint, .maxLines = 1}}}}});
  }
  // The trailing widget is added once, in one of three places: here when there are no actions,
  // else among the buttons or before the menu button.
  if (actions.empty() && trailing) cells.push_back(trailing);
  if (!actions.empty()) {
    // At exactly 800 the buttons still stand in the bar, in an area 266.7 wide.
    if (window.width >= kInlineWidth) {
      std::vector<Widget> buttons;
      if (trailing) buttons.push_back(trailing);
      for (const auto& a : actions) {
        buttons.push_back(TextButton{.label = a.label, .onPressed = a.onSelected, .color = theme.onPrimary, .shortcut = a.shortcut});
      }
      cells.push_back(SizedBox{.width = window.width / 3,
                               .child = Row{.children = std::move(buttons), .mainAxisAlignment = MainAxisAlignment::End}});
    } else {
      if (trailing) cells.push_back(trailing);
      // The Builder gives the button a context of its own, so c.node() below measures this spot
      // and not the whole bar. The actions are copied into the callbacks, which run after this
      // build has returned.
      cells.push_back(Builder{.build = [actions = actions, color = theme.onPrimary](BuildContext& c) -> Widget {
        return IconButton{.icon = icons::menu, .onPressed = [&c, actions] {
                            std::vector<MenuEntry> entries;
                            for (const auto& a : actions) entries.push_back({.label = a.label, .shortcut = a.shortcut});
                            const Rect at = c.node().globalRect();
                            Runtime& runtime = c.runtime();
                            showMenu(c, {at.right() - 200, at.y + 8}, entries)
                                .subscribe(runtime.loop().ref(), [actions](const async::Future<int>& chosen) {
                                  if (chosen.hasError()) return;
                                  const int i = chosen.get();
                                  // The entries were made in the order of the actions, so the
                                  // index fits both. An index outside the list, or an action
                                  // without a handler, does nothing.
                                  if (i >= 0 && static_cast<std::size_t>(i) < actions.size() && actions[i].onSelected) {
                                    actions[i].onSelected();
                                  }
                                });
                          },
                          .tooltip = "Show menu",
                          .color = color};
      }});
    }
  }
  if (trailing || !actions.empty()) cells.push_back(SizedBox{.width = 4});
  return Container{.height = kHeight,
                   .color = theme.primary,
                   .elevation = 4,
                   .child = Row{.children = std::move(cells)}};
}

Widget Drawer::build(BuildContext&) const {
  return Container{.color = colors::white, .elevation = 16, .child = child};
}

Widget DrawerHeader::build(BuildContext&) const {
  return Container{.height = 160,
                   .margin = {0, 0, 0, 8},
                   .padding = {16, 16, 16, 8},
                   .color = color,
                   .alignment = Alignment::bottomLeft(),
                   .child = child};
}

}  // namespace ui
