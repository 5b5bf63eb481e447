// Format: fills a pattern written the way the language texts write them ("%d", "%.5d",
// "%-10s", "%4.2f", "%0:s", "%%"), so that a text can be translated without touching the code.
//
// A specifier is "%" [index ":"] ["-"] [width] ["." precision] type, with width and precision
// either digits or "*" (taken from the next argument, which must be an integer). Types:
//   d  decimal integer; the precision is the minimum number of digits, padded with zeros
//   u  the same, the integer read as unsigned 64-bit
//   x  upper-case hexadecimal, the precision as for d
//   f  fixed point, precision 2 by default; e scientific; g shortest; n fixed with "," every
//      three digits. Integer arguments are converted. The decimal separator is always "."
//   s  text (numbers are written as %d or %g would); the precision is the maximum length
//      in bytes
//   %  "%" (after "%", nothing else in between)
// The width pads with spaces, on the left, or on the right after "-". An index selects the
// argument (from 0) and the following specifiers go on from there. Type letters compare
// without regard to case.
//
// Nothing here throws or fails. A specifier that cannot be honoured (unknown type, missing
// argument, a text given for a number, an unfinished specifier at the end) is copied to the
// result as it stands. Widths and precisions are capped at 1024.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tess {

class FormatArg {
 public:
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) FormatArg(T value)
      : value_(static_cast<int64_t>(value)) {}
  FormatArg(bool value) : value_(int64_t{value ? 1 : 0}) {}
  FormatArg(double value) : value_(value) {}
  FormatArg(std::string_view text) : value_(std::string(text)) {}
  FormatArg(const char* text) : value_(std::string(text ? text : "")) {}
  FormatArg(std::string text) : value_(std::move(text)) {}

  const std::variant<int64_t, double, std::string>& value() const { return value_; }

 private:
  std::variant<int64_t, double, std::string> value_;
};

std::string Format(std::string_view pattern, std::span<const FormatArg> args);
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);

}  // namespace tess
