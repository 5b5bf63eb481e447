// Reading single values of the settings trees (the program's registry) where a caller only
// needs a text or to know that a value is there. Errors count as missing values.
#pragma once

#include <string>
#include <string_view>

namespace tess {

enum class RegistryRoot { CurrentUser, LocalMachine };

// The string value name of key; "" when the key or value is missing or holds another type.
std::string RegistryReadString(RegistryRoot root, std::string_view key, std::string_view name);
// Whether key exists and holds a value called name (of any type).
bool RegistryValueExists(RegistryRoot root, std::string_view key, std::string_view name);

}  // namespace tess
