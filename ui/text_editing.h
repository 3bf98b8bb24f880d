#pragma once
// TextEditingController: the text of a text field and its selection, shared between the field
// and the code that reads or sets it. Offsets are UTF-8 byte offsets at character boundaries.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace ui {

struct TextSelection {
  std::size_t base = 0;    // where the selection started
  std::size_t extent = 0;  // where it ends: the caret

  std::size_t start() const { return base < extent ? base : extent; }
  std::size_t end() const { return base < extent ? extent : base; }
  bool collapsed() const { return base == extent; }
  static TextSelection caret(std::size_t at) { return {at, at}; }
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

class TextEditingController {
 public:
  explicit TextEditingController(std::string text = {});

  const std::string& text() const { return text_; }
  // Replaces the whole text; the caret goes to its end.
  void setText(std::string text);

  TextSelection selection() const { return selection_; }
  // Offsets beyond the text are clamped to its end.
  void setSelection(TextSelection selection);
  std::string selectedText() const;
  // Replaces the selection (or inserts at the caret) and puts the caret after the new text.
  void replaceSelection(std::string_view replacement);

  // Called after every change of the text or the selection.
  int addListener(std::function<void()> listener);
  void removeListener(int id);

 private:
  void notify();

  std::string text_;
  TextSelection selection_;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

}  // namespace ui
