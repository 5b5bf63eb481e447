/*
 * Reads single values from the two settings trees and turns any exception thrown while reading
 * into an empty text or false, so these calls never pass an error on.
 */
#include "util/registry.h"

#include "platform/ini_file.h"

namespace tess {

namespace {

IniFile& TreeOf(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? LocalMachineSettings() : CurrentUserSettings();
}

}  // namespace

std::string RegistryReadString(RegistryRoot root, std::string_view key, std::string_view name) {
  try {
    return TreeOf(root).ReadString(key, name).value_or(std::string());
  } catch (...) {
    return {};
  }
}

bool RegistryValueExists(RegistryRoot root, std::string_view key, std::string_view name) {
  try {
    return TreeOf(root).KeyExists(key, name);
  } catch (...) {
    return false;
  }
}

}  // namespace tess
