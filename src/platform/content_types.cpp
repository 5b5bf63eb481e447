/*
 * Maps a file extension to a content type by looking it up in two tables: the system's mime.types,
 * parsed on first use, and a built-in list used when that file is absent or lacks the extension.
 * Both tables are function-local statics, built once and then only read.
 */
#include "platform/content_types.h"

#include <sstream>

#include "platform/files.h"

namespace tess {

namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    // Only ASCII letters are lowered, byte by byte, so the bytes of UTF-8 letters pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// Used when /etc/mime.types is absent (minimal systems have no media-types package).
const ContentTypeTable& BuiltInTypes() {
  static const ContentTypeTable types = {
      {"bmp", "image/bmp"},      {"css", "text/css"},        {"gif", "image/gif"},
      {"htm", "text/html"},      {"html", "text/html"},      {"ico", "image/vnd.microsoft.icon"},
      {"jpe", "image/jpeg"},     {"jpeg", "image/jpeg"},     {"jpg", "image/jpeg"},
      {"js", "text/javascript"}, {"mid", "audio/midi"},      {"midi", "audio/midi"},
      {"mp3", "audio/mpeg"},     {"ogg", "audio/ogg"},       {"pdf", "application/pdf"},
      {"png", "image/png"},      {"svg", "image/svg+xml"},   {"tif", "image/tiff"},
      {"tiff", "image/tiff"},    {"txt", "text/plain"},      {"wav", "audio/x-wav"},
      {"webp", "image/webp"},    {"xml", "application/xml"}, {"zip", "application/zip"},
  };
  return types;
}

const ContentTypeTable& SystemTypes() {
  static const ContentTypeTable types =
      ParseMimeTypes(ReadWholeFile("/etc/mime.types").value_or(""));
  return types;
}

}  // namespace

ContentTypeTable ParseMimeTypes(std::string_view mime_types_text) {
  ContentTypeTable table;
  std::istringstream lines{std::string(mime_types_text)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(line);
    std::string type, extension;
    words >> type;
    while (words >> extension) table.emplace(LowerAscii(extension), type);
  }
  return table;
}

std::string ContentTypeOfExtension(std::string_view extension) {
  std::string key = LowerAscii(std::string(extension));
  if (!key.empty() && key.front() == '.') key.erase(0, 1);
  if (key.empty()) return {};
  for (const ContentTypeTable* table : {&SystemTypes(), &BuiltInTypes()}) {
    if (auto found = table->find(key); found != table->end()) return found->second;
  }
  return {};
}

}  // namespace tess
