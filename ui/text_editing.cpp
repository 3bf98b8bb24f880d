/*
 * Holds a text with its selection and tells listeners about changes to either. Each edit stores
 * the text first, then the selection, and calls notify() last, so a listener reads a matching
 * pair. Listener ids grow from 1, which leaves 0 free to mean none.
 */
#include "ui/text_editing.h"

#include <algorithm>
#include <vector>

namespace ui {

TextEditingController::TextEditingController(std::string text)
    : text_(std::move(text)), selection_(TextSelection::caret(text_.size())) {}

void TextEditingController::setText(std::string text) {
  text_ = std::move(text);
  selection_ = TextSelection::caret(text_.size());
  notify();
}

void TextEditingController::setSelection(TextSelection selection) {
  selection.base = std::min(selection.base, text_.size());
  selection.extent = std::min(selection.extent, text_.size());
  // Compared after clamping: with 5 bytes of text, {2, 9} becomes {2, 5}, and asking for it again
  // tells nobody.
  if (selection == selection_) return;
  selection_ = selection;
  notify();
}

std::string TextEditingController::selectedText() const {
  return text_.substr(selection_.start(), selection_.end() - selection_.start());
}

void TextEditingController::replaceSelection(std::string_view replacement) {
  const std::size_t start = selection_.start();
  text_.replace(start, selection_.end() - start, replacement);
  selection_ = TextSelection::caret(start + replacement.size());
  notify();
}

int TextEditingController::addListener(std::function<void()> listener) {
  listeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void TextEditingController::removeListener(int id) { listeners_.erase(id); }

void TextEditingController::notify() {
  // A listener may remove itself (or others) while being told.
  std::vector<int> ids;
  for (const auto& [id, fn] : listeners_) ids.push_back(id);
  for (int id : ids) {
    if (auto it = listeners_.find(id); it != listeners_.end()) {
      // Called through a copy, since a listener that removes itself erases the stored function
      // while it runs.
      auto fn = it->second;
      fn();
    }
  }
}

}  // namespace ui
