/*
 * Builds the dialog around the controller's own `syncController`, so the field shows what the
 * export wrote, and Import reads it back with any edits. The Cancel and Import closures serve both
 * the buttons and the key bindings. Clear&Paste leaves the dialog open, whereas the other buttons
 * can pop it.
 */
#include "app/exchange_dialog.h"

#include <memory>

#include "app/dropped_failure.h"
#include "app/key_table.h"
#include "async/detach.h"
#include "ui/ui.h"

namespace lirra {
namespace {

// The controller is taken by value so that the coroutine's frame keeps it alive across the await.
// The dialog stays when the copy returns false.
async::Future<void> copyAndClose(std::shared_ptr<MyHomePageState> controller, ui::Navigator* navigator) {
  const bool close = co_await controller->syncCopyToClipboard();
  if (close) navigator->pop();
}

}  // namespace

async::Future<void> showSyncDialog(const ui::BuildContext& context, MyHomePageState& controller) {
  auto c = controller.shared_from_this();
  ui::Navigator* navigator = &ui::Navigator::of(context);
  std::function<ui::Widget(ui::BuildContext&)> builder = [c, navigator](ui::BuildContext&) -> ui::Widget {
    auto cancel = [navigator] { navigator->pop(); };
    auto import = [c, navigator] {
      dropping("Import", [&] { c->syncImport(); });
      // Reached even when the import throws, because `dropping` ends the failure after reporting
      // it.
      navigator->pop();
    };
    return ui::Shortcuts{
        .bindings = {bind(Command::Cancel, cancel), bind(Command::Import, import)},
        .autofocus = true,
        .child = ui::AlertDialog{
            .title = "Synchronize Learning Records",
            .content = ui::TextField{.controller = c->syncController, .hint = ""},
            .actions = {ui::TextButton{.label = "Cancel", .onPressed = cancel, .shortcut = keyLabelOf(Command::Cancel)},
                        ui::TextButton{.label = "Clear&Paste", .onPressed = [c] { async::detach(c->syncClearAndPaste()); }},
                        ui::TextButton{.label = "Import", .onPressed = import, .shortcut = keyLabelOf(Command::Import)},
                        ui::TextButton{.label = "Copy To Clipboard",
                                       .onPressed = [c, navigator] { async::detach(copyAndClose(c, navigator)); }}}}};
  };
  // The dialog's future is held in a variable of its own: temporaries inside a co_await
  // expression are not reliably destroyed once by the compiler.
  const async::Future<int> closed = ui::showDialog(context, std::move(builder));
  co_await closed;
}

}  // namespace lirra
