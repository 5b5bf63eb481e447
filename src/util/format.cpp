/*
 * Fills a pattern in one pass: literal runs are copied, and each "%" goes to OneSpecifier, which
 * parses the directive with DirectiveReader, converts the chosen argument with Convert and pads
 * it. One argument counter is shared by reference between Format, OneSpecifier and
 * DirectiveReader, so "*" values, indexes and plain specifiers all move the same position. A
 * specifier that cannot be converted is copied as written and leaves the counter where it was.
 */
#include "util/format.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>

namespace tess {

namespace {

constexpr int kMaxWidth = 1024;

struct Directive {
  bool left = false;
  int width = -1;
  int precision = -1;
  char type = 0;  // lower case
};

// Reads digits or "*"; -1 when neither is there.
class DirectiveReader {
 public:
  DirectiveReader(std::string_view pattern, size_t pos, std::span<const FormatArg> args,
                  size_t& next)
      : pattern_(pattern), pos_(pos), args_(args), next_(next) {}

  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= pattern_.size(); }
  char Peek() const { return AtEnd() ? '\0' : pattern_[pos_]; }
  void Skip() { ++pos_; }

  // nullopt when "*" names a missing or non-integer argument.
  std::optional<int> Number() {
    if (Peek() == '*') {
      ++pos_;
      if (next_ >= args_.size()) return std::nullopt;
      const auto* value = std::get_if<int64_t>(&args_[next_].value());
      if (!value) return std::nullopt;
      ++next_;
      // A negative "*" value clamps to -1, which reads as no width given; larger values stop at
      // kMaxWidth.
      return static_cast<int>(std::clamp<int64_t>(*value, -1, kMaxWidth));
    }
    int number = -1;
    while (Peek() >= '0' && Peek() <= '9') {
      // The cap is applied at each digit, so "%99999d" gets width 1024 without overflowing int.
      number = std::min((number < 0 ? 0 : number) * 10 + (Peek() - '0'), kMaxWidth);
      ++pos_;
    }
    return number;
  }

 private:
  std::string_view pattern_;
  size_t pos_;
  std::span<const FormatArg> args_;
  size_t& next_;
};

std::string Digits(uint64_t magnitude, int base) {
  if (magnitude == 0) return "0";
  char buffer[24];
  int at = sizeof buffer;
  while (magnitude > 0) {
    // Digits come out least significant first and fill the buffer from its end; 24 bytes hold the
    // 20 decimal digits of the largest uint64_t.
    buffer[--at] = "0123456789ABCDEF"[magnitude % base];
    magnitude /= base;
  }
  return std::string(buffer + at, buffer + sizeof buffer);
}

std::string Integer(int64_t value, const Directive& directive) {
  bool negative = directive.type == 'd' && value < 0;
  uint64_t magnitude = static_cast<uint64_t>(value);
  // Negating in unsigned arithmetic also handles INT64_MIN, whose magnitude does not fit in
  // int64_t. For "u" no sign is taken, so -1 prints as 18446744073709551615.
  if (negative) magnitude = 0 - magnitude;
  std::string digits = Digits(magnitude, directive.type == 'x' ? 16 : 10);
  if (directive.precision > static_cast<int>(digits.size())) {
    // Zeros go between the sign and the digits: -5 with "%.3d" gives "-005".
    digits.insert(0, directive.precision - digits.size(), '0');
  }
  return negative ? "-" + digits : digits;
}

std::string GroupThousands(const std::string& fixed) {
  size_t start = fixed.empty() || fixed[0] != '-' ? 0 : 1;
  size_t end = fixed.find('.');
  if (end == std::string::npos) end = fixed.size();
  std::string out = fixed.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    // A comma goes before each digit that leaves a multiple of three digits before the point:
    // "-1234.00" gives "-1,234.00".
    if (i > start && (end - i) % 3 == 0) out += ',';
    out += fixed[i];
  }
  out += fixed.substr(end);
  return out;
}

std::string Floating(double value, const Directive& directive) {
  char conversion = directive.type == 'n' ? 'f' : directive.type;
  // Defaults: 2 decimals for "f" and "n", 15 significant digits for "g"; "e" gets 14 on the next
  // line.
  int precision = directive.precision >= 0 ? directive.precision : (directive.type == 'g' ? 15 : 2);
  if (directive.type == 'e' && directive.precision < 0) precision = 14;
  char format[8] = {'%', '.', '*', conversion, '\0'};
  // The first call, with no buffer, measures the length; the second writes into a string one byte
  // longer for the terminator, which resize then drops.
  int size = std::snprintf(nullptr, 0, format, precision, value);
  if (size < 0) return {};
  std::string out(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, precision, value);
  out.resize(static_cast<size_t>(size));
  return directive.type == 'n' ? GroupThousands(out) : out;
}

std::string NumberText(const FormatArg& arg) {
  if (const auto* integer = std::get_if<int64_t>(&arg.value())) return std::to_string(*integer);
  Directive general;
  general.type = 'g';
  return Floating(std::get<double>(arg.value()), general);
}

// nullopt when the argument does not suit the type.
std::optional<std::string> Convert(const FormatArg& arg, const Directive& directive) {
  const auto& value = arg.value();
  switch (directive.type) {
    case 'd':
    case 'u':
    case 'x':
      if (const auto* integer = std::get_if<int64_t>(&value)) return Integer(*integer, directive);
      return std::nullopt;
    case 'f':
    case 'e':
    case 'g':
    case 'n':
      if (const auto* real = std::get_if<double>(&value)) return Floating(*real, directive);
      if (const auto* integer = std::get_if<int64_t>(&value)) {
        return Floating(static_cast<double>(*integer), directive);
      }
      return std::nullopt;
    case 's': {
      std::string text = std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                                                                    : NumberText(arg);
      if (directive.precision >= 0 && text.size() > static_cast<size_t>(directive.precision)) {
        text.resize(static_cast<size_t>(directive.precision));
      }
      return text;
    }
    default:
      return std::nullopt;
  }
}

void Pad(std::string& out, const std::string& text, const Directive& directive) {
  // width stays -1 when none was given, which leaves fill at 0.
  size_t fill = directive.width > static_cast<int>(text.size()) ? directive.width - text.size() : 0;
  if (!directive.left) out.append(fill, ' ');
  out += text;
  if (directive.left) out.append(fill, ' ');
}

// Handles the specifier at pattern[start] == '%'; returns the position after it.
size_t OneSpecifier(std::string_view pattern, size_t start, std::span<const FormatArg> args,
                    size_t& next, std::string& out) {
  if (start + 1 < pattern.size() && pattern[start + 1] == '%') {
    out += '%';
    return start + 2;
  }
  size_t saved_next = next;
  DirectiveReader reader(pattern, start + 1, args, next);
  Directive directive;
  std::optional<int> first = reader.Number();
  // Digits followed by ":" were an index, not a width: "%1:5s" selects argument 1 and then reads 5
  // as the width.
  if (first && reader.Peek() == ':' && *first >= 0) {
    reader.Skip();
    next = static_cast<size_t>(*first);
    first = reader.Number();
  }
  // "-" is looked for only when no digits came first, so in "%5-d" the "-" is taken as the type,
  // "%5-" is copied as written and "d" follows as plain text.
  if (first && *first < 0 && reader.Peek() == '-') {
    directive.left = true;
    reader.Skip();
    first = reader.Number();
  }
  std::optional<int> precision = -1;
  if (first && reader.Peek() == '.') {
    reader.Skip();
    precision = reader.Number();
  }
  // A "*" without an integer argument, or a pattern that ends inside the specifier, leaves parsed
  // false.
  bool parsed = first && precision && !reader.AtEnd();
  if (parsed) {
    directive.width = *first;
    directive.precision = *precision;
    char type = reader.Peek();
    directive.type = static_cast<char>(type >= 'A' && type <= 'Z' ? type + 32 : type);
    reader.Skip();
  }
  std::optional<std::string> text;
  if (parsed && next < args.size()) text = Convert(args[next], directive);
  if (!text) {
    // Left as written; a failed index or "*" leaves the argument order as it was.
    next = saved_next;
    // Only the characters read so far are copied: with "%*d" and a text argument, "%*" is copied
    // and "d" stays as plain text after it.
    out.append(pattern.substr(start, reader.pos() - start));
    return reader.pos();
  }
  ++next;
  Pad(out, *text, directive);
  return reader.pos();
}

}  // namespace

std::string Format(std::string_view pattern, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(pattern.size());
  size_t next = 0;
  size_t pos = 0;
  while (pos < pattern.size()) {
    // A lone "%" at the end also reaches OneSpecifier, which copies it as "%".
    size_t percent = pattern.find('%', pos);
    if (percent == std::string_view::npos) {
      out.append(pattern.substr(pos));
      break;
    }
    out.append(pattern.substr(pos, percent - pos));
    pos = OneSpecifier(pattern, percent, args, next, out);
  }
  return out;
}

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  return Format(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace tess
