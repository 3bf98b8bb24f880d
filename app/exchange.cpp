/*
 * Turns the marks in the box `boxName` into base64 text and back, one bit per record in key order
 * from 0, the first record in the highest bit of the first byte. Export puts the text in
 * `syncController` and then opens the dialog; paste, import and copy work on that same field. A
 * nonzero level exports as 1, so a level above 1 comes back as 1.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <exception>
#include <vector>

#include "app/base64.h"
#include "app/my_home_page_state.h"
#include "store/errors.h"

namespace lirra {
namespace {

constexpr int kBitsPerByte = 8;

std::shared_ptr<SentenceModel> requireSentence(const tessel::Value& value, std::int64_t key) {
  auto record = value.as<SentenceModel>();
  if (!record) throw tessel::TypeError("Key " + std::to_string(key) + " holds a " + value.typeName() + ", not a SentenceModel.");
  return record;
}

}  // namespace

std::string MyHomePageState::exchangeText() const {
  const auto box = store_.box(boxName);
  std::vector<bool> marks;
  for (std::int64_t k = 0;; ++k) {
    const tessel::Value value = box->get(k);
    // Keys must run from 0 without a gap: the first missing one ends the export.
    if (value.isNull()) break;
    marks.push_back(requireSentence(value, k)->level() != 0);
  }
  const std::size_t n = marks.size();
  std::vector<std::uint8_t> bytes((n + kBitsPerByte - 1) / kBitsPerByte);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t count = std::min<std::size_t>(kBitsPerByte, n - kBitsPerByte * i);
    unsigned byte = 0;
    for (std::size_t j = 0; j < count; ++j) byte = (byte << 1) | (marks[kBitsPerByte * i + j] ? 1u : 0u);
    // A short last byte is filled with zeros from the right: with 10 marks ending in 1, 1, the
    // second byte is 11 shifted by 6, which is 0xC0.
    bytes[i] = static_cast<std::uint8_t>(byte << (kBitsPerByte - count));
  }
  return base64::encode(bytes);
}

async::Future<void> MyHomePageState::syncString() {
  syncController->setText(exchangeText());
  return _syncString();
}

async::Future<void> MyHomePageState::_syncString() {
  if (!openSyncDialog_) return async::Future<void>::ready();
  return openSyncDialog_();
}

void MyHomePageState::syncProcess(std::string_view text) {
  try {
    const auto bytes = base64::decodePasted(text);
    if (!bytes) return;
    const auto box = store_.box(boxName);
    std::int64_t k = 0;
    for (std::uint8_t byte : *bytes) {
      for (int bit = kBitsPerByte - 1; bit >= 0; --bit) {
        auto record = requireSentence(box->get(k), k);
        // A record skipped here still uses up its bit, so later bits stay lined up with their
        // keys.
        if (record->id() == k) storeRecord(box, withLevel(*record, (byte >> bit) & 1), true);
        ++k;
      }
    }
  } catch (const std::exception&) {
    // The first key without a record ends the import; the marks before it stay set.
  }
}

async::Future<void> MyHomePageState::syncClearAndPaste() {
  auto keepAlive = shared_from_this();
  std::optional<std::string> pasted = co_await device_->clipboardText();
  syncController->setText(pasted ? *pasted : std::string());
}

void MyHomePageState::syncImport() {
  syncProcess(syncController->text());
  rebuild();
}

async::Future<bool> MyHomePageState::syncCopyToClipboard() {
  auto keepAlive = shared_from_this();
  if (syncController->text().empty()) co_return true;
  co_await device_->setClipboardText(syncController->text());
  // False when the controller is no longer mounted after the clipboard write, so that the caller
  // does not pop.
  co_return mounted();
}

}  // namespace lirra
