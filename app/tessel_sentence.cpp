/*
 * Holds the record's checked getters: each one goes through required, so a field nobody has set
 * stops the caller instead of passing for an empty string or a zero.
 */
#include "app/tessel_sentence.h"

#include <stdexcept>

namespace lirra {

namespace {

// Returns a reference into the optional itself, so what name(), value() and pronounce() hand out
// lives no longer than the record. The name serves only the error text.
template <class T>
const T& required(const std::optional<T>& field, const char* name) {
  if (!field) throw std::logic_error(std::string("SentenceModel field '") + name + "' has not been set.");
  return *field;
}

}  // namespace

SentenceModel::SentenceModel(std::int64_t id, std::string name, std::string value, std::int64_t level,
                             std::string pronounce)
    : id_(id), name_(std::move(name)), value_(std::move(value)), level_(level), pronounce_(std::move(pronounce)) {}

std::int64_t SentenceModel::id() const { return required(id_, "id"); }
const std::string& SentenceModel::name() const { return required(name_, "name"); }
const std::string& SentenceModel::value() const { return required(value_, "value"); }
std::int64_t SentenceModel::level() const { return required(level_, "level"); }
const std::string& SentenceModel::pronounce() const { return required(pronounce_, "pronounce"); }

}  // namespace lirra
