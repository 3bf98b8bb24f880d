#pragma once
// A small JSON reader and writer for the tessel tool.
//
// Numbers keep the distinction the tool's value mapping needs: a number written without a
// fraction or exponent is an Integer (a signed 64-bit value; anything larger is an error), any
// other number is a Real. Reals are written in the shortest form that reads back to the same
// double, always with a "." or an exponent so they read back as Reals. Object members keep
// their order. Text is UTF-8; \u escapes, surrogate pairs included, are decoded strictly.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel::tool {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Json {
  enum class Type { Null, Bool, Integer, Real, String, Array, Object };

  Type type = Type::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0;
  std::string string;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  static Json null() { return {}; }
  static Json of(bool b);
  static Json of(std::int64_t i);
  static Json of(double d);
  static Json of(std::string s);
  static Json array(std::vector<Json> items);
  static Json object(std::vector<std::pair<std::string, Json>> members);

  // The member of an object with that name, or nullptr.
  const Json* member(std::string_view name) const;
};

// Parses exactly one JSON value (surrounding white space allowed). Throws JsonError naming the
// byte position of the problem.
Json parseJson(std::string_view text);

// Compact JSON text. A non-finite Real cannot be written and throws JsonError.
std::string toJson(const Json& value);

// The shortest decimal text that reads back as `d`, with a "." or an exponent.
std::string formatReal(double d);

}  // namespace tessel::tool
