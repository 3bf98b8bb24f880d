/*
 * Turns JSON text into a tree of Json values and back. Parsing is recursive descent over one
 * string view: the methods share a cursor, each starts at the first character of its construct and
 * leaves the cursor just behind it, and the first error throws. Writing walks the tree and appends
 * to one output string. The two halves agree on numbers: the parser decides Integer or Real from
 * the spelling, and formatReal adds a mark that makes a Real parse as a Real again.
 */
#include "tools/tessel/json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "store/binary/utf8.h"

namespace tessel::tool {

// Each factory sets the type and its one matching field; the others keep their defaults. Overloads
// go by argument type: a string literal would convert to bool, not std::string, and a plain int is
// ambiguous, so callers pass the exact type.
Json Json::of(bool b) {
  Json j;
  j.type = Type::Bool;
  j.boolean = b;
  return j;
}

Json Json::of(std::int64_t i) {
  Json j;
  j.type = Type::Integer;
  j.integer = i;
  return j;
}

Json Json::of(double d) {
  Json j;
  j.type = Type::Real;
  j.real = d;
  return j;
}

Json Json::of(std::string s) {
  Json j;
  j.type = Type::String;
  j.string = std::move(s);
  return j;
}

Json Json::array(std::vector<Json> items) {
  Json j;
  j.type = Type::Array;
  j.items = std::move(items);
  return j;
}

Json Json::object(std::vector<std::pair<std::string, Json>> members) {
  Json j;
  j.type = Type::Object;
  j.members = std::move(members);
  return j;
}

// Scans in order, so the first of several members with the same name wins; the parser keeps
// duplicates. Other types have no members and give nullptr. The pointer is valid only while
// `members` is left unchanged.
const Json* Json::member(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

namespace {

// Keeps pos_ at or below text_.size(); consume relies on that, because substr throws
// std::out_of_range beyond the end.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Json parseDocument() {
    Json value = parseValue(0);
    skipSpace();
    // Refuses leftovers: "true false" stops here, as does "01", whose number ends after the 0.
    if (pos_ != text_.size()) fail("unexpected text after the value");
    return value;
  }

 private:
  // Bounds the recursion so that hostile nesting ends in an error, not an exhausted stack. The
  // outermost value has depth 0, so 513 nested arrays pass if the innermost is empty.
  static constexpr int kMaxDepth = 512;

  // Reports the cursor as it stands, which may already be past the culprit: behind the whole
  // number for a range error, behind the letter for an unknown escape.
  [[noreturn]] void fail(const std::string& what) const {
    throw JsonError("invalid JSON at byte " + std::to_string(pos_) + ": " + what);
  }

  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
  }

  // Moves the cursor only on a match. A remainder shorter than `word` just compares unequal,
  // because substr clamps. What follows is not checked: "nullx" consumes null and leaves the x for
  // the caller to refuse.
  bool consume(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  void expect(char c) {
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  Json parseValue(int depth) {
    if (depth > kMaxDepth) fail("nesting too deep");
    skipSpace();
    if (pos_ >= text_.size()) fail("unexpected end of text");
    const char c = text_[pos_];
    if (c == '{') return parseObject(depth);
    if (c == '[') return parseArray(depth);
    if (c == '"') return Json::of(parseString());
    if (consume("null")) return Json::null();
    if (consume("true")) return Json::of(true);
    if (consume("false")) return Json::of(false);
    if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
    fail("unexpected character");
  }

  Json parseObject(int depth) {
    ++pos_;
    std::vector<std::pair<std::string, Json>> members;
    skipSpace();
    // The empty object is settled here, because the loop insists on a name; that is also what
    // refuses the trailing comma in {"a":1,}.
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return Json::object(std::move(members));
    }
    for (;;) {
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a member name");
      std::string name = parseString();
      expect(':');
      Json value = parseValue(depth + 1);
      members.emplace_back(std::move(name), std::move(value));
      skipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      expect('}');
      return Json::object(std::move(members));
    }
  }

  Json parseArray(int depth) {
    ++pos_;
    std::vector<Json> items;
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return Json::array(std::move(items));
    }
    for (;;) {
      // After a comma a value is required, so "[1,]" fails on the ']' as an unexpected character.
      items.push_back(parseValue(depth + 1));
      skipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      expect(']');
      return Json::array(std::move(items));
    }
  }

  // Checks the JSON grammar by hand before converting, since strtod and strtoll accept more, such
  // as a leading '+' or zeros. The spelling decides the type: 10 is an Integer, 10.0 and 1E2 are
  // Reals, and -0 becomes the Integer 0 while -0.0 keeps its sign.
  Json parseNumber() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail("expected a digit");
    if (text_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    }
    bool real = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      real = true;
      ++pos_;
      if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail("expected a digit after '.'");
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      real = true;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail("expected a digit in the exponent");
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    }
    // The view need not end in a NUL, which the C conversions require, hence the copy.
    const std::string number(text_.substr(start, pos_ - start));
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good integer.
    errno = 0;
    if (real) {
      const double d = std::strtod(number.c_str(), nullptr);
      // Tests the value rather than errno, since strtod may also report ERANGE for tiny results
      // such as 5e-324, which are accepted.
      if (std::isinf(d)) fail("number out of range");
      return Json::of(d);
    }
    const long long i = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE) fail("integer out of the 64-bit range");
    return Json::of(static_cast<std::int64_t>(i));
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  unsigned hex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
      else fail("bad hex digit in \\u escape");
    }
    return v;
  }

  // Copies one UTF-8 sequence, rejecting overlong forms, surrogates and values past U+10FFFF.
  void copyUtf8(std::string& out) {
    // The lead byte gives the sequence length and the top bits. C0 and C1 could only begin
    // overlong forms, F5 and up only values past U+10FFFF, so they fall to the error branch. For
    // C3 A9, 3 shifted by 6 and joined with 0x29 gives 0xE9.
    const auto b0 = static_cast<unsigned char>(text_[pos_]);
    int extra;
    unsigned cp;
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++pos_;
      return;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      extra = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      extra = 2;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      extra = 3;
      cp = b0 & 0x07;
    } else {
      fail("malformed UTF-8");
    }
    if (pos_ + 1 + static_cast<std::size_t>(extra) > text_.size()) fail("malformed UTF-8");
    for (int i = 1; i <= extra; ++i) {
      const auto b = static_cast<unsigned char>(text_[pos_ + static_cast<std::size_t>(i)]);
      if ((b & 0xC0) != 0x80) fail("malformed UTF-8");
      cp = (cp << 6) | (b & 0x3F);
    }
    // Catches what the lead byte cannot show: E0 80 80 decodes to 0, below the 0x800 that needs
    // three bytes, and ED A0 80 to the surrogate 0xD800.
    const unsigned minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("malformed UTF-8");
    out.append(text_.substr(pos_, 1 + static_cast<std::size_t>(extra)));
    pos_ += 1 + static_cast<std::size_t>(extra);
  }

  std::string parseString() {
    ++pos_;
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      // The cast matters where char is signed: bytes of 0x80 and up would compare as negative and
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
      if (c != '\\') {
        copyUtf8(out);
        continue;
      }
      ++pos_;
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone low surrogate");
          // A high surrogate needs a second escape straight after it. For D83D DE00 the sum is
          // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!consume("\\u")) fail("lone high surrogate");
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("bad surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          tessel::utf8::append(out, cp);
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }

  // Not owned: the text must outlive the parser. The resulting Json holds its own copies.
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Escapes quotes, backslashes and bytes below 0x20; the rest, UTF-8 included, is copied without
// validation.
void writeString(std::string& out, const std::string& s) {
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// If formatReal throws for a nested value, `out` is left half written; toJson's string is local,
// so its caller sees just the exception.
void write(std::string& out, const Json& v) {
  switch (v.type) {
    case Json::Type::Null: out += "null"; break;
    case Json::Type::Bool: out += v.boolean ? "true" : "false"; break;
    case Json::Type::Integer: out += std::to_string(v.integer); break;
    case Json::Type::Real: out += formatReal(v.real); break;
    case Json::Type::String: writeString(out, v.string); break;
    case Json::Type::Array:
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out += ',';
        write(out, v.items[i]);
      }
      out += ']';
      break;
    case Json::Type::Object:
      out += '{';
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i > 0) out += ',';
        writeString(out, v.members[i].first);
        out += ':';
        write(out, v.members[i].second);
      }
      out += '}';
      break;
  }
}

}  // namespace

Json parseJson(std::string_view text) { return Parser(text).parseDocument(); }

std::string toJson(const Json& value) {
  std::string out;
  write(out, value);
  return out;
}

std::string formatReal(double d) {
  // Has to come first: NaN equals nothing, so the loop below would never accept it.
  if (!std::isfinite(d)) throw JsonError("a non-finite number has no JSON form");
  char buf[40];
  // Tries rising precision and stops at the first text that reads back equal: one digit for 0.1,
  // sixteen for a third. Seventeen significant digits are enough for every finite double.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  std::string text(buf);
  // %g prints 1.0 as "1", which would parse as an Integer; the suffix makes it "1.0". Text with an
  // exponent, such as 1e+21, is already a Real.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace tessel::tool
