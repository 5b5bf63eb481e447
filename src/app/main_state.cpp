/*
 * Implements the one-byte flag set behind the main window's state and option bits. It also sorts
 * the first command-line argument into a project or a batch file.
 */
#include "app/main_state.h"

#include "platform/files.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

void TFlagByte::Set(int bit, bool on) {
  if (bit < 0 || bit > 7) return;
  const auto mask = static_cast<uint8_t>(1u << bit);
  // Clearing ANDs with the inverted mask: clearing bit 2 in 0b0110 gives 0b0010, and setting bit 0
  // in it gives 0b0111.
  bits_ = on ? static_cast<uint8_t>(bits_ | mask) : static_cast<uint8_t>(bits_ & ~mask);
}

bool TFlagByte::Has(int bit) const { return bit >= 0 && bit <= 7 && ((bits_ >> bit) & 1u) != 0; }

StartArgument ClassifyStartArgument(const std::vector<std::string>& args,
                                    const std::string& appFolder) {
  StartArgument result;
  // An empty first argument counts as no argument, so the result keeps kNone and an empty path.
  if (args.empty() || args.front().empty()) return result;
  result.path = ResolveInFolder(args.front(), appFolder);
  const std::string name = FileNameOf(result.path);
  // Only the last dot counts, so "a.b.MLG" ends in ".MLG" and is a project, while a name without a
  // dot is a batch file.
  const size_t dot = name.rfind('.');
  const bool is_project = dot != std::string::npos && SameTextNoCase(name.substr(dot), ".mlg");
  result.kind = is_project ? StartArgument::kProject : StartArgument::kBatchFile;
  return result;
}

}  // namespace tess
