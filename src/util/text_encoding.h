// Text that comes from outside the program (recipients files, imports, style files) is UTF-8
// when it is valid UTF-8, and otherwise taken to be Windows-1252, the encoding such files had
// before UTF-8 became the norm, and converted.
#pragma once

#include <string>
#include <string_view>

namespace tess {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 to UTF-8. 0x80-0x9F follow the code page's table (0x80 is U+20AC); its five
// unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D become the control characters of the same
// number, and every other byte is the Latin-1 character of the same number.
std::string Cp1252ToUtf8(std::string_view bytes);

// bytes itself when it is valid UTF-8, else Cp1252ToUtf8(bytes).
std::string TextToUtf8(std::string_view bytes);
// In place: leaves valid UTF-8 alone (no copy), converts anything else.
void MakeUtf8(std::string& text);

// Appends the UTF-8 form of a code point (which must be at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace tess
