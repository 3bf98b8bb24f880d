#pragma once
// The application root: MaterialApp (title, theme, locale, home page) and its Navigator, which
// stacks modal routes (dialogs, menus) above the home page, each over a barrier that blocks
// the page below. The home page and each route are focus scopes (ui/shortcuts.h): the keyboard
// goes to the top-most.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/future.h"
#include "ui/drawing.h"
#include "ui/component.h"
#include "ui/icons.h"

namespace ui {

struct ThemeData {
  Color primary = colors::blue;  // the primary swatch's main colour
  Color onPrimary = colors::white;
  Color scaffoldBackground{0xFFFAFAFA};
  Color canvas = colors::white;
};

struct Locale {
  std::string language = "en";
  std::string country = "US";
};

struct MaterialApp {
  std::string title;
  ThemeData theme;
  std::vector<Locale> supportedLocales{Locale{}};
  Widget home;
  static std::unique_ptr<StateBase> createState();
};

// The theme of the enclosing MaterialApp (the default theme outside one).
const ThemeData& themeOf(const BuildContext& context);
// The window's logical size; a widget that reads it rebuilds when the window is resized.
Size windowSize(const BuildContext& context);

struct Route {
  std::function<Widget(BuildContext&)> builder;
  Color barrier = colors::transparent;
  // A tap on the barrier (or Escape) pops the route with -1.
  bool dismissible = true;
};

class Navigator {
 public:
  virtual ~Navigator() = default;
  // The navigator of the enclosing MaterialApp; throws std::logic_error outside one.
  static Navigator& of(const BuildContext& context);

  // Shows a route above the others; the future completes with the result it is popped with.
  virtual async::Future<int> push(Route route) = 0;
  // Pops the top route (nothing happens when only the home page is left).
  virtual void pop(int result = -1) = 0;
  // Pops every route above the home page.
  virtual void popToHome() = 0;
  virtual std::size_t routeCount() const = 0;
};

// A modal dialog over a dimming barrier; completes when it is popped.
async::Future<int> showDialog(const BuildContext& context, std::function<Widget(BuildContext&)> builder);

struct MenuEntry {
  std::string label;
  IconData icon;  // none when codepoint is 0
  // The label of the key that does the same, shown at the entry's end; or empty.
  std::string shortcut;
};
// A menu whose top-left corner is at `position` (moved to stay inside the window); completes
// with the chosen entry's index, or -1 when dismissed.
async::Future<int> showMenu(const BuildContext& context, Point position, std::vector<MenuEntry> entries);

}  // namespace ui
