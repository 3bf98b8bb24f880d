#pragma once
// The dialog "Synchronize Learning Records": the exchange text in an editable field, and the
// buttons "Cancel", "Clear&Paste", "Import" and "Copy To Clipboard".

#include "app/my_home_page_state.h"
#include "async/future.h"
#include "ui/component.h"

namespace lirra {

// Opens the dialog over the page of `context`; completes when it closes.
async::Future<void> showSyncDialog(const ui::BuildContext& context, MyHomePageState& controller);

}  // namespace lirra
