// THTMLPARSER: the flat HTML tokenizer through which every reading and rewriting of a page goes.
//
// The tokenizer cuts a text into tokens (start tags with their parameters, end tags, text runs,
// comments and the text inside STYLE elements). It builds no tree and checks no nesting. Each
// token is handed, the moment it is complete, to the OnHtmlItem callback, which may change the
// token's parameters, Rebuild it and append its Html to OutputText; a callback that appends every
// token's Html unchanged reproduces the document.
//
// Reproduction: every input byte goes into the Html of exactly one token. After a pass, the
// concatenated Html of Items followed by Current().Html gives back the input; Current().Html then
// holds only what no token could claim: the white space after the last tag or comment, possibly
// followed by one "<" that opened a tag with nothing in it yet. So a document rebuilt from Html
// loses the line breaks after its closing tag (and such a final "<"); white space after a final
// text run belongs to that run.
//
// Any byte sequence is tokenized; nothing fails on content. Text is handled as bytes: tests for
// white space and quotes look at ASCII bytes, tag and parameter names compare ASCII
// case-insensitively.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

enum class THTMLItemType : uint8_t { Tag, EndTag, Text, Space, Comment, Break, Style };
// "Tag", "EndTag", "Text", "Space", "Comment", "Break" or "Style". Space and Break are never
// produced; they keep the values callers store.
std::string_view ItemTypeName(THTMLItemType type);

// The tag identifiers, in table order: the value is the row of the tag's name.
// clang-format off
enum class THTMLTag : uint8_t {
  HTML, BODY, HEAD, TITLE, BASE, META, STYLE, LINK, ADDRESS, BLOCKQUOTE,
  DIV, SPAN, P, H1, H2, H3, H4, H5, H6, PRE,
  XMP, DIR, DL, DT, DD, MENU, OL, UL, LI, B,
  BASEFONT, BIG, BLINK, CITE, I, CODE, EM, FONT, KBD, PLAINTEXT,
  S, SMALL, STRIKE, STRONG, SUB, SUP, TT, U, VAR, A,
  IMG, AREA, MAP, TABLE, CAPTION, TD, TR, TH, FORM, INPUT,
  SELECT, OPTION, TEXTAREA, ISINDEX, FRAME, FRAMESET, NOFRAME, IFRAME, LAYER, ILAYER,
  NOLAYER, SCRIPT, NOSCRIPT, SERVER, BR, CENTER, HR, NOBR, WBR, APPLET,
  PARAM, EMBED, NOEMBED, OBJECT, BGSOUND, SBVAR, UNKNOWN
};
// clang-format on

// The upper-case table name ("IMG"); "UNKNOWN" for UNKNOWN and for a value outside the table.
std::string_view TagName(THTMLTag tag);
// The identifier of a tag name, ASCII case ignored; UNKNOWN when the name is not in the table
// (the name "UNKNOWN" itself also gives UNKNOWN, which is never treated as a known tag).
THTMLTag LookupTag(std::string_view name);

// Decodes a text run or a parameter value. First every byte with a code below 20 becomes a
// space. Then, left to right, "&quot;", "&amp;", "&lt;", "&gt;" and the 96 Latin-1 names of
// HTML 4 ("&nbsp;" ... "&yuml;", names compared case-sensitively) become their character, the
// Latin-1 ones written in UTF-8; a replacement is never decoded again ("&amp;lt;" gives "&lt;").
// Numeric references, other names and a lone "&" stay as written.
std::string DecodeEntities(std::string_view text);

// One tag parameter: Name as written (case kept), Value without its quotes, entities decoded.
struct TTAGPARAM {
  std::string Name;
  std::string Value;
  bool operator==(const TTAGPARAM&) const = default;
};

// The ordered parameters of a tag. Names may repeat; every lookup by name ignores ASCII case and
// takes the first match.
class TTAGPARAMLIST {
 public:
  // Appends, even when a parameter of that name exists.
  void AddParam(std::string_view name, std::string_view value);
  // Sets the value of the first parameter of that name; adds nothing when there is none.
  void SetParam(std::string_view name, std::string_view value);
  // Removes the first parameter of that name, if any.
  void DeleteParam(std::string_view name);
  // The value of the first parameter of that name; "" when there is none.
  std::string GetParam(std::string_view name) const;
  bool HasParam(std::string_view name) const;
  // "" for an index outside the list.
  std::string ParamName(int index) const;
  std::string ParamValue(int index) const;
  int Count() const { return static_cast<int>(params_.size()); }
  // Clears, then appends copies of all of other's parameters in order.
  void Assign(const TTAGPARAMLIST& other);
  void Clear() { params_.clear(); }

  const std::vector<TTAGPARAM>& Params() const { return params_; }
  bool operator==(const TTAGPARAMLIST&) const = default;

 private:
  std::vector<TTAGPARAM>::iterator Find(std::string_view name);
  std::vector<TTAGPARAM>::const_iterator Find(std::string_view name) const;

  std::vector<TTAGPARAM> params_;
};

// One token.
class THTMLITEM {
 public:
  THTMLItemType ItemType = THTMLItemType::Text;
  // Tag and EndTag: the bytes between "<" and ">" exactly as written ('img src="a.gif"', "/b").
  // Text and Style: the run with white space collapsed and entities decoded. Comment: "!" (empty
  // for the end of a comment whose start an earlier keepState call already handed out as text).
  std::string Text;
  // UNKNOWN for every token that is not a tag of a known name.
  THTMLTag TagId = THTMLTag::UNKNOWN;
  // Only a Tag of a known name carries parameters; the list is empty on every other token.
  TTAGPARAMLIST Params;
  // The source bytes of the token: from the byte after the previous token up to and including
  // its last byte, so white space standing between two tags belongs to the following token.
  // After Rebuild, the rebuilt tag instead.
  std::string Html;

  THTMLITEM Clone() const { return *this; }
  void Assign(const THTMLITEM& other) { *this = other; }
  // For a Tag only (other kinds are left alone): Html becomes "<" + TagName(TagId), then for each
  // parameter ' name="value"', then ">". Nothing is escaped: a value holding a double quote
  // gives broken markup, and decoded entities stay decoded. A Tag of no known name is written
  // as "<UNKNOWN...>", so callers rebuild only tags they recognised.
  void Rebuild();

  bool operator==(const THTMLITEM&) const = default;
};

using THTMLITEMLIST = std::vector<THTMLITEM>;

class THTMLPARSER {
 public:
  // Called with the tokenizer and Current() for every completed token; may be empty. Changes to
  // the item reach nothing but what the callback itself writes (Items already holds the copy).
  std::function<void(THTMLPARSER& sender, THTMLITEM& item)> OnHtmlItem;
  // Whether SetFileName parses the file at once.
  bool AutoParse = true;
  // Copies of every completed token in source order, kept until the next Reset.
  THTMLITEMLIST Items;
  // Written only by callbacks; cleared by Reset.
  std::string OutputText;
  // A free slot for callbacks; the tokenizer never reads or writes it.
  int UserFlag = 0;

  THTMLPARSER() { Reset(); }

  // Back to the text state with no pending token: clears Items, OutputText, Current() and the
  // pending-space and inside-style flags.
  void Reset();
  // Tokenizes text. An empty text returns false and changes nothing (Items and OutputText stay).
  // Otherwise resets unless keepState (then the scanner state, Items and OutputText carry on from
  // the previous call), feeds every byte, flushes the pending text and returns true. The flush
  // hands out an unfinished tag or comment as a Text token ("<b" gives Text "b", Html "<b"); the
  // scanner state stays as it was, for a later keepState call.
  bool Parse(std::string_view text, bool keepState = false);
  // Tokenizes a whole memory stream after a Reset, fed in blocks of 1,024 bytes, then flushes.
  // Always true, even for an empty stream (which leaves Items empty).
  bool ParseStream(std::string_view bytes);
  // Tokenizes the file named by FileName() as ParseStream does; false, with nothing changed,
  // when that names no regular file. A file that exists but cannot be read throws
  // std::system_error.
  bool ParseFile();
  // Resets, stores the name, then parses the file when AutoParse is set and the file exists.
  void SetFileName(const std::string& name);
  const std::string& FileName() const { return file_name_; }
  // The token being built; the callback receives this object.
  THTMLITEM& Current() { return current_; }
  const THTMLITEM& Current() const { return current_; }
  bool InsideStyle() const { return inside_style_; }

 private:
  enum class State : uint8_t { Text, InTag, InComment };

  void Feed(std::string_view bytes);
  bool CommentEndsHere() const;
  void PushCommentByte(char c);
  void FlushText();
  void AnalyseTag();
  void Complete();

  State state_ = State::Text;
  bool pending_space_ = false;
  bool inside_style_ = false;
  // While in a comment: the first two bytes after "<!", then a window on the last two bytes
  // seen (holding one byte after the first push, two from the second on).
  char comment_start_[2] = {};
  uint8_t comment_start_size_ = 0;
  char comment_end_[2] = {};
  uint8_t comment_end_size_ = 0;
  THTMLITEM current_;
  std::string file_name_;
};

}  // namespace tess
