// The content type that the system registers for a file extension.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tess {

using ContentTypeTable = std::map<std::string, std::string, std::less<>>;

// extension with or without its leading "." and in any case ("JPG", ".jpg"). The answer comes
// from /etc/mime.types (read once), else from a small built-in table of the common types of
// mail objects; the empty text when neither knows the extension.
std::string ContentTypeOfExtension(std::string_view extension);

// The table of a mime.types text: lower-case extension without its dot -> type. Comment lines
// begin with "#"; the first line that lists an extension wins.
ContentTypeTable ParseMimeTypes(std::string_view mime_types_text);

}  // namespace tess
