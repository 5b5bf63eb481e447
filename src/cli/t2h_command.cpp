/*
 * Implements "t2h", which turns a text file into styled HTML. Convert reads the file, rejects one
 * over 1 GiB and reads an optional style file. It then gives the converter the text as UTF-8 with
 * CR LF line ends and no byte order mark, along with the unsubscribe phrases loaded through a
 * Workspace. Each --mark is validated as it is parsed (MarkProblem) and parsed again when applied.
 * Character positions become byte offsets before MarkText, then the HTML is generated and written
 * to out or atomically to a file.
 */
#include "cli/t2h_command.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <system_error>

#include "app/workspace.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "content/style_file.h"
#include "content/text_to_html.h"
#include "platform/files.h"
#include "util/text_encoding.h"
#include "util/text_tools.h"

namespace tess {

namespace {

// The UTF-8 byte order mark, removed from the start of the converted text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Positions are ints: with CR added before every LF a text stays well below their limit.
constexpr size_t kLargestText = size_t{1} << 30;

struct Mark {
  // Both start and length count code points, not bytes.
  int start = 0;  // in characters, from 1
  int length = 0;
  std::string style;
};

struct Options {
  std::string text_file;
  std::string style_file;
  std::string output;
  std::vector<std::string> marks;  // START:LENGTH:STYLE, checked
};

// "0", "-3", "12x" and "" all give nullopt, as does a number too large for int; "12" gives 12.
std::optional<int> PositiveNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// The style a mark names: one of the text styles as spelled in the table, or kNoStyle.
std::optional<std::string> MarkStyle(std::string_view name) {
  // kNoStyle and "none" both clear the styles, compared without case.
  if (SameTextNoCase(name, kNoStyle) || SameTextNoCase(name, "none")) {
    return std::string(kNoStyle);
  }
  const int index = StyleIndex(name);
  // Structural styles cannot be given by hand.
  if (index < 0 || IsStructuralStyle(name)) return std::nullopt;
  // Returns the table's spelling of the style, not the one the user typed.
  return std::string(kStyles[static_cast<size_t>(index)].name);
}

// "3:4:none" gives {3, 4, kNoStyle}, while "1:2" fails for lack of a second colon. Everything
// after the second colon is the style name.
std::optional<Mark> ParseMark(std::string_view word) {
  const size_t colon1 = word.find(':');
  if (colon1 == std::string_view::npos) return std::nullopt;
  const size_t colon2 = word.find(':', colon1 + 1);
  if (colon2 == std::string_view::npos) return std::nullopt;
  const std::optional<int> start = PositiveNumber(word.substr(0, colon1));
  const std::optional<int> length = PositiveNumber(word.substr(colon1 + 1, colon2 - colon1 - 1));
  const std::optional<std::string> style = MarkStyle(word.substr(colon2 + 1));
  if (!start || !length || !style) return std::nullopt;
  return Mark{*start, *length, *style};
}

// The check of a --mark value, as written.
std::string MarkProblem(const std::string& word) {
  // An empty string tells the option check that the word is accepted.
  return ParseMark(word) ? ""
                         : "must be START:LENGTH:STYLE (from 1; a text style or none), not " + word;
}

// The file as the converter sees it: UTF-8 with CR LF line ends.
std::string ConverterText(const std::string& bytes) {
  // The text becomes UTF-8 first, so the byte order mark is looked for in the converted bytes.
  std::string text = TextToUtf8(bytes);
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only an LF without a CR before it gets one, so "a\nb" gives "a\r\nb", existing CR LF pairs
    // stay as they are, and a lone CR is kept.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result.push_back('\r');
    result.push_back(text[i]);
  }
  return result;
}

// Byte offsets of the characters of text, plus one past the end.
std::vector<size_t> CharacterOffsets(std::string_view text) {
  std::vector<size_t> offsets;
  for (size_t i = 0; i < text.size(); ++i) {
    // Records the offset of every byte that is not a UTF-8 continuation byte (10xxxxxx), one per
    // code point: the two bytes of "é" give one offset.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) offsets.push_back(i);
  }
  // The end offset lets a mark reach exactly to the last character.
  offsets.push_back(text.size());
  return offsets;
}

bool ApplyMarks(TextToHtml& converter, const std::vector<std::string>& words, std::ostream& err) {
  if (words.empty()) return true;
  const std::vector<size_t> offsets = CharacterOffsets(converter.Text());
  const size_t characters = offsets.size() - 1;
  for (const std::string& word : words) {
    // The --mark check in DefineT2hCommand refuses every word ParseMark rejects, so only parsed
    // marks arrive here.
    const Mark mark = *ParseMark(word);
    const size_t first = static_cast<size_t>(mark.start) - 1;
    // For "héllo" the offsets are {0,1,3,4,5,6}. Mark 2:2 gives first 1 and end 3, so MarkText(2,
    // 3) covers the 3 bytes of "él", starting at byte 2 counted from 1.
    const size_t end = first + static_cast<size_t>(mark.length);
    // end equal to characters is allowed: the mark then ends on the last character.
    if (end > characters) {
      err << "tessaline-cli t2h: --mark " << mark.start << ":" << mark.length
          << " reaches past the text's " << characters << " characters\n";
      return false;
    }
    converter.MarkText(static_cast<int>(offsets[first] + 1),
                       static_cast<int>(offsets[end] - offsets[first]), mark.style);
  }
  return true;
}

// The texts of the unsubscribe keys in the language store; a key the store lacks gives nothing
// (its lookup would give the key itself).
std::vector<std::string> UnsubscribePhrases(std::ostream& err) {
  // A whole workspace is built only to load the language store that holds these texts.
  CliHost host(err);
  Workspace workspace(host);
  workspace.LoadEnvironment();
  std::vector<std::string> phrases;
  for (const char* key : {"qsUnsubscribe", "qsDontReceive", "qsUnsubscription"}) {
    phrases.push_back(workspace.texts().HasString(key) ? workspace.Lookup(key) : "");
  }
  return phrases;
}

std::optional<StyleSections> ReadStyle(const std::string& path, std::ostream& err) {
  // No style file means empty sections.
  if (path.empty()) return StyleSections{};
  if (!FileExists(path)) {
    err << "tessaline-cli t2h: no such style file: " << path << "\n";
    return std::nullopt;
  }
  try {
    return LoadStyleFile(path);
  } catch (const std::system_error& error) {
    err << "tessaline-cli t2h: " << error.what() << "\n";
    return std::nullopt;
  }
}

bool WriteOutput(const Options& options, const std::string& html, std::ostream& out,
                 std::ostream& err) {
  if (options.output.empty()) {
    out << html;
    return true;
  }
  if (WriteFileAtomically(options.output, html)) return true;
  err << "tessaline-cli t2h: cannot write " << options.output << "\n";
  return false;
}

int Convert(const Options& options, std::ostream& out, std::ostream& err) {
  const std::optional<std::string> bytes =
      FileExists(options.text_file) ? ReadWholeFile(options.text_file) : std::nullopt;
  if (!bytes) {
    err << "tessaline-cli t2h: cannot read " << options.text_file << "\n";
    return kExitFailed;
  }
  // Checked before conversion, which can only lengthen the text by adding CRs.
  if (bytes->size() > kLargestText) {
    err << "tessaline-cli t2h: " << options.text_file << " is too large (1 GiB at most)\n";
    return kExitFailed;
  }
  std::optional<StyleSections> sections = ReadStyle(options.style_file, err);
  if (!sections) return kExitFailed;

  TextToHtml converter;
  // The phrases are looked up before the text is set; they are passed with it to the converter.
  converter.SetText(ConverterText(*bytes), UnsubscribePhrases(err));
  converter.SetSections(std::move(*sections));
  // A mark reaching past the text gives the usage exit code, after its message went to err.
  if (!ApplyMarks(converter, options.marks, err)) return kExitUsage;
  converter.Generate();
  return WriteOutput(options, converter.Html(), out, err) ? kExitDone : kExitFailed;
}

}  // namespace

void DefineT2hCommand(CommandTree& tree) {
  CLI::App& command = tree.Add(
      tree.Root(), "t2h",
      "Converts a plain text to styled HTML: links, rules, the title, ps and unsubscribe lines "
      "detected; each mark styles the characters START to START+LENGTH-1 (code points from 1, "
      "CR LF counting as two) with STYLE: title, Subtitle, Highlight, Signature, Post-scriptum, "
      "Unsubscribe, or Aucun/none to remove the styles there.");
  Options& options = tree.Keep<Options>();
  AddArgument(command, "TEXT.txt", options.text_file, "the text file (UTF-8 or Windows-1252)");
  AddValue(command, "--style", options.style_file, "FILE.sty",
           "the converter style (default: the built-in templates)");
  AddValues(command, "--mark", options.marks, "START:LENGTH:STYLE",
            "style a part of the text; the marks apply in order")
      ->check(CLI::Validator([](std::string& word) { return MarkProblem(word); }, ""));
  AddValue(command, "-o", options.output, "OUT.html",
           "write the HTML to OUT.html (replaced "
           "atomically), not to the output");
  tree.SetAction(command, [&tree, &options] { return Convert(options, tree.out, tree.err); });
}

}  // namespace tess
