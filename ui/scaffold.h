#pragma once
// The page frame: Scaffold with an app bar, a body, a floating action button and a drawer that
// slides in from the left over a scrim.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/buttons.h"
#include "ui/component.h"
#include "ui/text.h"

namespace ui {

struct AppBarAction {
  std::string label;
  std::function<void()> onSelected;
  // The label of the key that does the same (ui/shortcuts.h, keyLabel), or empty: the button's
  // tooltip in the bar, beside the label in the menu.
  std::string shortcut;
};

// The bar at the top: a leading button, a title and the actions. On a window at least
// kInlineWidth logical pixels wide the actions stand in the bar, in a right-aligned area a
// third of the window wide; on a narrower window a menu button stands there instead and opens a
// menu holding them.
struct AppBar {
  static constexpr float kInlineWidth = 800;
  static constexpr float kHeight = 56;

  Widget leading;
  std::string title;
  // A short figure beside the title, in the title's style but fainter; empty for none.
  std::string titleNote;
  std::vector<AppBarAction> actions;
  // Stands in the bar at every width, just before the actions (in their area) or their menu
  // button: a control whose face shows a setting, which a menu would hide.
  Widget trailing;
  Widget build(BuildContext& context) const;
};

struct Drawer {
  Widget child;
  static constexpr float kWidth = 304;
  Widget build(BuildContext& context) const;
};

// The coloured block at the top of a drawer.
struct DrawerHeader {
  Color color;
  Widget child;
  Widget build(BuildContext& context) const;
};

struct Scaffold {
  // The floating action button stands this far from the body's right and bottom edges.
  static constexpr float kFloatingButtonMargin = 16;
  // The height at the foot of the body that the floating action button takes: its margin, itself
  // and as much again above it. A body keeps what must be read (a list's last row, a message at
  // its foot) above this, or it lies under the button.
  static constexpr float kFloatingButtonRoom = FloatingActionButton::kSize + 2 * kFloatingButtonMargin;

  Widget appBar;
  Widget body;
  Widget floatingActionButton;
  Widget drawer;
  std::optional<Color> backgroundColor;
  static std::unique_ptr<StateBase> createState();
};

// Opens and closes the drawer of the enclosing Scaffold; throws std::logic_error outside one.
class ScaffoldControl {
 public:
  virtual ~ScaffoldControl() = default;
  static ScaffoldControl& of(const BuildContext& context);
  virtual void openDrawer() = 0;
  virtual void closeDrawer() = 0;
  virtual bool isDrawerOpen() const = 0;
};

}  // namespace ui
