// tessaline-langc SOURCE OUTPUT: compiles a language source (lang/*.lang) into the language
// store the program reads. Errors name the source line; the output is left alone on failure.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "platform/files.h"
#include "texts/language_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tessaline-langc SOURCE OUTPUT\n");
    return 2;
  }
  const std::string source_path = argv[1];
  const std::string output_path = argv[2];
  std::optional<std::string> source = tess::ReadWholeFile(source_path);
  if (!source) {
    std::fprintf(stderr, "%s: cannot read the file\n", source_path.c_str());
    return 1;
  }
  tess::LanguageSource parsed = tess::ParseLanguageSource(*source);
  for (const std::string& warning : parsed.warnings) {
    std::fprintf(stderr, "%s: warning: %s\n", source_path.c_str(), warning.c_str());
  }
  for (const std::string& error : parsed.errors) {
    std::fprintf(stderr, "%s: error: %s\n", source_path.c_str(), error.c_str());
  }
  if (!parsed.errors.empty()) return 1;
  try {
    tess::WriteLanguageStore(parsed, output_path);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", output_path.c_str(), error.what());
    return 1;
  }
  return 0;
}
