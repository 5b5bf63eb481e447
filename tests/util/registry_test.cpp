/*
 * Checks reads from the user and machine settings trees, which here are INI files: the user tree
 * under XDG_CONFIG_HOME and the machine tree in a file named by a second environment variable.
 * SetUp points both at a scratch folder and TearDown puts the earlier variables back, and each
 * then calls ResetSettingsTrees so the trees are built again from the variables as they now stand.
 */
#include "util/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {
namespace {

// Points both settings trees at files in a scratch folder for the length of a test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("XDG_CONFIG_HOME", saved_config_);
    Save("TESSALINE_SYSTEM_SETTINGS", saved_system_);
    setenv("XDG_CONFIG_HOME", scratch_.path().c_str(), 1);
    // Values carry a type prefix; "Count" is an integer, so it exists but reads as no string.
    testing_support::WriteFile(scratch_.File("system.ini"),
                               "[Software\\Vendor\\Product]\nProgramFilesDir=str:/opt/tess\n"
                               "Count=int:3\n");
    setenv("TESSALINE_SYSTEM_SETTINGS", scratch_.File("system.ini").c_str(), 1);
    ResetSettingsTrees();
  }
  void TearDown() override {
    Restore("XDG_CONFIG_HOME", saved_config_);
    Restore("TESSALINE_SYSTEM_SETTINGS", saved_system_);
    ResetSettingsTrees();
  }

  // An unset variable leaves the slot empty, which makes Restore unset it again rather than set it
  // to an empty value.
  static void Save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  testing_support::ScratchFolder scratch_;
  std::optional<std::string> saved_config_, saved_system_;
};

TEST_F(RegistryTest, ReadsStringsFromEitherRoot) {
  ASSERT_TRUE(
      CurrentUserSettings().WriteString("Software\\Tazu Software\\Tessaline", "Language", "fr"));
  // The key's leading backslash and the value name's case make no difference to the lookup.
  EXPECT_EQ(RegistryReadString(RegistryRoot::CurrentUser, "\\Software\\Tazu Software\\Tessaline",
                               "language"),
            "fr");
  EXPECT_EQ(RegistryReadString(RegistryRoot::LocalMachine, "Software\\Vendor\\Product",
                               "ProgramFilesDir"),
            "/opt/tess");
  // The machine tree does not hold the user's values, nor the other way round.
  EXPECT_EQ(RegistryReadString(RegistryRoot::LocalMachine, "Software\\Tazu Software\\Tessaline",
                               "Language"),
            "");
  EXPECT_EQ(
      RegistryReadString(RegistryRoot::CurrentUser, "Software\\Vendor\\Product", "ProgramFilesDir"),
      "");
}

TEST_F(RegistryTest, MissingOrNonStringValuesGiveEmptyAndFalse) {
  EXPECT_EQ(RegistryReadString(RegistryRoot::LocalMachine, "Software\\Vendor\\Product", "Count"),
            "");
  // Existence does not depend on the type, unlike RegistryReadString, which gives "" for the
  // integer.
  EXPECT_TRUE(
      RegistryValueExists(RegistryRoot::LocalMachine, "Software\\Vendor\\Product", "Count"));
  EXPECT_FALSE(
      RegistryValueExists(RegistryRoot::LocalMachine, "Software\\Vendor\\Product", "Missing"));
  EXPECT_FALSE(RegistryValueExists(RegistryRoot::CurrentUser, "Software\\Nowhere", "Count"));
  EXPECT_EQ(RegistryReadString(RegistryRoot::CurrentUser, "Software\\Nowhere", "Count"), "");
}

}  // namespace
}  // namespace tess
