/*
 * Tests the helpers that encode message content: quoted-printable bodies, base64 lines,
 * boundaries, charset conversion, header values, file name parameters, List-Unsubscribe values and
 * content types. Most tests are tables of input and expected output. The longer ones decode the
 * output back with DecodeWords or by joining filename sections, and check it against the input and
 * the line limits. ScriptedRandom fixes the numbers NewBoundary draws, and HasShape checks the
 * form of boundaries drawn from the default source.
 */
#include "compose/mime_encoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/text_encoding.h"

namespace tess {
namespace {

// Hands out a fixed list of numbers, then zeros.
class ScriptedRandom : public MimeRandom {
 public:
  explicit ScriptedRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
  // Keeps counting past the end of the list, so every later draw returns 0. Taking value % bound
  // means 25 with bound 26 gives 25, while 30 with bound 26 gives 4.
  uint32_t Below(uint32_t bound) override {
    uint32_t value = next_ < values_.size() ? values_[next_] : 0;
    ++next_;
    return value % bound;
  }

 private:
  std::vector<uint32_t> values_;
  // Index of the next draw; it is only compared with the list size and never used to read past it.
  size_t next_ = 0;
};

// Whether text matches shape, where "9" stands for a digit, "a" for a letter a-z, "x" for
// either, and any other character for itself.
bool HasShape(const std::string& text, const std::string& shape) {
  // A length mismatch fails at once, so a shape also fixes the exact length.
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9', letter = text[i] >= 'a' && text[i] <= 'z';
    bool fits = shape[i] == '9'   ? digit
                : shape[i] == 'a' ? letter
                : shape[i] == 'x' ? digit || letter
                                  : text[i] == shape[i];
    if (!fits) return false;
  }
  return true;
}

TEST(QuotedPrintableTest, EncodesAsBodiesAreSent) {
  struct Case {
    std::string text;
    bool softBreaks;
    std::string expected;
  };
  const std::string x75(75, 'x'), x76(76, 'x'), x100(100, 'x');
  // A bare LF becomes CRLF and a bare CR is dropped. A dot or "From " at the start of a line is
  // escaped; "Fromage" is not. Lines hold at most 76 characters including a soft break's "=". So
  // x100 splits after 75, while x76 fits. 73 "x" plus "=C3" makes 76 and fits. Adding "y" would
  // make 77, so the escape moves whole to the next line. With 80 dots, "=2E" plus 72 dots and "="
  // fill 76, and the next line again starts with "=2E" and holds the 6 dots left.
  const Case cases[] = {
      {"", true, ""},
      {"plain text, (ok)!", true, "plain text, (ok)!"},
      {"a=b", true, "a=3Db"},
      {"a\tb", true, "a=09b"},
      {"\x7F\x01", true, "=7F=01"},
      {"Caf\xC3\xA9", true, "Caf=C3=A9"},
      {"a\r\nb", true, "a\r\nb"},
      {"a\nb\n", true, "a\r\nb\r\n"},
      {"a\rb", true, "ab"},
      // A blank that ends a line is encoded, the last one only.
      {"trailing  \n", true, "trailing =20\r\n"},
      {"Ligne   ", true, "Ligne  =20"},
      {"tab\t\r\n", true, "tab=09\r\n"},
      {".", true, "=2E"},
      {"a\n.\nb", true, "a\r\n=2E\r\nb"},
      {".dot\r\n..", true, "=2Edot\r\n=2E."},
      {" .", true, " ."},
      {"From me\nFrom you", true, "=46rom me\r\n=46rom you"},
      {"Fromage", true, "Fromage"},
      // At most 76 characters on a line, the "=" of a soft break counted.
      {x100, true, x75 + "=\r\n" + std::string(25, 'x')},
      {x100, false, x100},
      {x76, true, x76},
      {x76 + "\n", true, x76 + "\r\n"},
      {x76 + "x", true, x75 + "=\r\nxx"},
      // An escape is never split, and does not pass the limit.
      {x75 + "\xC3\xA9", true, x75 + "=\r\n=C3=A9"},
      {std::string(73, 'x') + "\xC3", true, std::string(73, 'x') + "=C3"},
      {std::string(73, 'x') + "\xC3" + "y", true, std::string(73, 'x') + "=\r\n=C3y"},
      {x75 + " ", true, x75 + "=\r\n=20"},
      {x75 + "\n", true, x75 + "\r\n"},
      // The dot rule applies again after a soft break.
      {std::string(80, '.'), true, "=2E" + std::string(72, '.') + "=\r\n=2E" + "......"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedPrintable(c.text, c.softBreaks), c.expected) << c.text;
  }
}

TEST(QuotedPrintableTest, LongInputKeepsShortLines) {
  std::string text;
  // i * 7919 stays below 2^31 for i under 200000, and the stepping covers every byte value, CR and
  // LF included.
  for (int i = 0; i < 200000; ++i) text += static_cast<char>(i * 7919 % 256);
  std::string encoded = QuotedPrintable(text, true);
  size_t start = 0;
  // Using <= means the piece after the last CRLF is checked too; start then passes the end and the
  // loop stops.
  while (start <= encoded.size()) {
    size_t end = encoded.find("\r\n", start);
    if (end == std::string::npos) end = encoded.size();
    ASSERT_LE(end - start, 76u);
    ASSERT_EQ(encoded.substr(start, end - start).find_first_of("\r\n"), std::string::npos);
    start = end + 2;
  }
}

// 57 bytes make exactly 76 base64 characters, so one more byte starts a second line. "YWFh" is the
// encoding of "aaa".
TEST(Base64LinesTest, LinesOfFiftySevenBytes) {
  EXPECT_TRUE(Base64Lines("").empty());
  EXPECT_EQ(Base64Lines("a"), std::vector<std::string>{"YQ=="});
  EXPECT_EQ(Base64Lines("ab"), std::vector<std::string>{"YWI="});
  EXPECT_EQ(Base64Lines("abc"), std::vector<std::string>{"YWJj"});
  // These bytes encode to the two non-alphanumeric base64 characters, and four zero bytes need two
  // "=" of padding.
  EXPECT_EQ(Base64Lines("\xFB\xFF\xBF"), std::vector<std::string>{"+/+/"});
  EXPECT_EQ(Base64Lines(std::string("\0\0\0\0", 4)), (std::vector<std::string>{"AAAAAA=="}));

  std::string triple;
  for (int i = 0; i < 19; ++i) triple += "YWFh";
  EXPECT_EQ(Base64Lines(std::string(57, 'a')), std::vector<std::string>{triple});
  EXPECT_EQ(Base64Lines(std::string(58, 'a')), (std::vector<std::string>{triple, "YQ=="}));
  EXPECT_EQ(Base64Lines(std::string(114, 'a')), (std::vector<std::string>{triple, triple}));
}

TEST(NewBoundaryTest, DigitsAndLettersInFourGroups) {
  // The digit groups take each value % 10, and the letter groups map value % 26 to a-z from "a".
  // For example, 10, 16, 25 and 3 give "kqzd".
  ScriptedRandom script({4, 8, 2, 1, 10, 16, 25, 3, 0, 9, 3, 7, 12, 5, 19, 0});
  EXPECT_EQ(NewBoundary(script), "--=4821-kqzd-0937-mfta");

  const std::string shape = "--=9999-aaaa-9999-aaaa";
  std::string first = NewBoundary();
  std::string second = NewBoundary();
  EXPECT_TRUE(HasShape(first, shape)) << first;
  EXPECT_TRUE(HasShape(second, shape)) << second;
  EXPECT_NE(first, second);
  // NewUniquePart is 16 characters, each a digit or a lowercase letter.
  EXPECT_TRUE(HasShape(NewUniquePart(), std::string(16, 'x')));
}

TEST(ConvertFromUtf8Test, CharactersTheSetLacksBecomeQuestionMarks) {
  struct Case {
    std::string text;
    MessageCharset charset;
    std::string expected;
  };
  // A character the target charset lacks becomes one "?" whatever its UTF-8 length, so a four-byte
  // character also gives a single "?". Input that is not valid UTF-8 is first read as
  // Windows-1252. Then \x80 has no ISO-8859-1 byte and becomes "?".
  const Case cases[] = {
      {"plain", MessageCharset::Iso8859_1, "plain"},
      {"\xC3\x89t\xC3\xA9", MessageCharset::Iso8859_1, "\xC9t\xE9"},                    // Été
      {"\xCE\xA9 \xE2\x82\xAC", MessageCharset::Iso8859_1, "? ?"},                      // Ω €
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", MessageCharset::Iso8859_2, "\xA3\xF3\x64\xBC"},  // Łódź
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", MessageCharset::Iso8859_1, "?\xF3\x64?"},
      {"\xCB\x99\xC3\xA8", MessageCharset::Iso8859_2, "\xFF?"},  // ˙ è
      {"\xF0\x9F\x98\x80!", MessageCharset::Iso8859_2, "?!"},    // one "?" per character
      {"\xC3\xA9", MessageCharset::Utf8, "\xC3\xA9"},
      // Not UTF-8: read as Windows-1252.
      {"\xE9t\xE9", MessageCharset::Utf8, "\xC3\xA9t\xC3\xA9"},
      {"\xE9t\xE9 \x80", MessageCharset::Iso8859_1, "\xE9t\xE9 ?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertFromUtf8(c.text, c.charset), c.expected) << c.text;
  }
  EXPECT_EQ(CharsetOfName("iso-8859-2"), MessageCharset::Iso8859_2);
  // An unknown or empty charset name falls back to the UTF-8 label.
  EXPECT_EQ(CharsetLabel(CharsetOfName("windows-1252")), "UTF-8");
  EXPECT_EQ(CharsetLabel(CharsetOfName("")), "UTF-8");
}

TEST(EncodeHeaderValueTest, EncodedWordsOnlyWhereNeeded) {
  struct Case {
    const char* name;
    std::string value;
    const char* charset;
    std::string expected;
  };
  const Case cases[] = {
      {"Subject", "A = B? _x_", "ISO-8859-1", "A = B? _x_"},
      {"Subject", "Caf\xC3\xA9", "ISO-8859-1", "=?ISO-8859-1?Q?Caf=E9?="},
      {"Subject", "Caf\xC3\xA9", "UTF-8", "=?UTF-8?Q?Caf=C3=A9?="},
      {"Subject", "Caf\xC3\xA9", "", "=?UTF-8?Q?Caf=C3=A9?="},
      {"Subject", "Caf\xC3\xA9 au lait? 5=5_", "ISO-8859-1",
       "=?ISO-8859-1?Q?Caf=E9_au_lait=3F_5=3D5=5F?="},
      {"Subject", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "ISO-8859-2", "=?ISO-8859-2?Q?=A3=F3d=BC?="},
      {"Subject", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "ISO-8859-1", "=?ISO-8859-1?Q?=3F=F3d=3F?="},
      {"Subject", "a\tb", "UTF-8", "=?UTF-8?Q?a=09b?="},
      // Line breaks from recipient data never reach the header.
      {"Subject", "Hi\r\nBcc: x@example.org", "UTF-8", "Hi Bcc: x@example.org"},
      {"Subject", "Hi\n\nthere", "UTF-8", "Hi  there"},
      // Text that would read as an encoded word is encoded itself.
      {"Subject", "=?UTF-8?Q?x?=", "UTF-8", "=?UTF-8?Q?=3D=3FUTF-8=3FQ=3Fx=3F=3D?="},
      {"Subject", "Caf\xC3\xA9\nBcc: x", "UTF-8", "=?UTF-8?Q?Caf=C3=A9_Bcc:_x?="},
      {"From", "Zo\xC3\xA9 Dupont <zoe@example.org>", "ISO-8859-1",
       "=?ISO-8859-1?Q?Zo=E9_Dupont?= <zoe@example.org>"},
      {"reply-to", "\"Zo\xC3\xA9, D.\" <zoe@example.org>", "UTF-8",
       "=?UTF-8?Q?Zo=C3=A9=2C_D=2E?= <zoe@example.org>"},
      {"To", "Anne <ann\xC3\xA9@example.org>", "UTF-8", "Anne <ann\xC3\xA9@example.org>"},
      {"To", "ann\xC3\xA9@example.org", "UTF-8", "ann\xC3\xA9@example.org"},
      {"To", "Ren\xC3\xA9", "UTF-8", "=?UTF-8?Q?Ren=C3=A9?="},
      // Display names with specials are quoted-strings, so list data never adds an address.
      {"From", "Dupont, Jean <s@x.fr>", "UTF-8", "\"Dupont, Jean\" <s@x.fr>"},
      {"From", "\"Dupont, Jean\" <s@x.fr>", "UTF-8", "\"Dupont, Jean\" <s@x.fr>"},
      {"To", "Jean Bcc: evil@evil.example <j@x.fr>", "UTF-8",
       "\"Jean Bcc: evil@evil.example\" <j@x.fr>"},
      {"To", "Eve <eve@evil.example>, \"M <j@x.fr>", "UTF-8",
       "\"Eve <eve@evil.example>, \\\"M\" <j@x.fr>"},
      {"To", "back\\slash <j@x.fr>", "UTF-8", "\"back\\\\slash\" <j@x.fr>"},
      {"To", "O'Neil J. <j@x.fr>", "UTF-8", "\"O'Neil J.\" <j@x.fr>"},
      {"To", "=?UTF-8?Q?x?= <j@x.fr>", "UTF-8", "=?UTF-8?Q?=3D=3FUTF-8=3FQ=3Fx=3F=3D?= <j@x.fr>"},
      {"To", " <j@x.fr>", "UTF-8", "<j@x.fr>"},
      // The address loses what could close its brackets or add a second one.
      {"To", "Anne <a@b.org>, c@d.org>", "UTF-8", "Anne <a@b.orgc@d.org>"},
      {"To", "a@b.org, c@d.org", "UTF-8", "a@b.orgc@d.org"},
      {"To", "Anne <a@b.org\r\nBcc: c@d.org>", "UTF-8", "Anne <a@b.orgBccc@d.org>"},
      // A display name in a subject is ordinary text.
      {"Subject", "Zo\xC3\xA9 <x@y>", "UTF-8", "=?UTF-8?Q?Zo=C3=A9_<x@y>?="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeHeaderValue(c.name, c.value, c.charset), c.expected) << c.value;
  }
}

// The bytes of a folded run of Q encoded words, and every word checked on the way.
std::string DecodeWords(const std::string& header, size_t firstLineUsed, std::string& label) {
  std::string decoded;
  size_t start = 0;
  bool first = true;
  while (start < header.size()) {
    size_t end = header.find("\r\n ", start);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(start, end - start);
    EXPECT_LE(line.size() + (first ? firstLineUsed : 1), 76u) << line;
    EXPECT_LE(line.size(), 75u);
    // =?label?Q?payload?=
    size_t q = line.find("?Q?");
    bool wellFormed = line.rfind("=?", 0) == 0 && q != std::string::npos && line.size() >= q + 5 &&
                      line.substr(line.size() - 2) == "?=";
    EXPECT_TRUE(wellFormed) << line;
    if (!wellFormed) return decoded;
    label = line.substr(2, q - 2);
    const std::string payload = line.substr(q + 3, line.size() - q - 5);
    EXPECT_EQ(payload.find('?'), std::string::npos) << line;
    std::string word;
    for (size_t i = 0; i < payload.size(); ++i) {
      if (payload[i] == '_') {
        word += ' ';
      } else if (payload[i] == '=') {
        // Reads the two hex digits after "=" and skips them.
        word += static_cast<char>(std::stoi(payload.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        word += payload[i];
      }
    }
    if (label == "UTF-8") {
      // Each UTF-8 word must decode to valid UTF-8 on its own, so a multi-byte character is never
      // split between two words.
      EXPECT_TRUE(IsValidUtf8(word)) << "a character split between words";
    }
    decoded += word;
    // Skips CRLF and the blank of the fold. After the last line end equals the size, so start
    // passes it and the loop ends.
    start = end + 3;
    first = false;
  }
  return decoded;
}

TEST(EncodeHeaderValueTest, LongValuesFoldIntoSeveralWords) {
  std::string subject;
  // Forty repetitions give a value far too long for one encoded word, so it must fold.
  for (int i = 0; i < 40; ++i) subject += "d\xC3\xA9j\xC3\xA0 ";
  std::string encoded = EncodeHeaderValue("Subject", subject, "UTF-8");
  EXPECT_NE(encoded.find("\r\n "), std::string::npos);
  std::string label;
  EXPECT_EQ(DecodeWords(encoded, 9, label), subject);
  EXPECT_EQ(label, "UTF-8");

  encoded = EncodeHeaderValue("Subject", subject, "ISO-8859-1");
  EXPECT_EQ(DecodeWords(encoded, 9, label), ConvertFromUtf8(subject, MessageCharset::Iso8859_1));
  EXPECT_EQ(label, "ISO-8859-1");

  std::string name;
  for (int i = 0; i < 12; ++i) name += "Zo\xC3\xA9 ";
  encoded = EncodeHeaderValue("From", name + "<zoe@example.org>", "UTF-8");
  const std::string address = "<zoe@example.org>";
  ASSERT_GT(encoded.size(), address.size());
  EXPECT_EQ(encoded.substr(encoded.size() - address.size()), address);
  // The encoded words end one character before the address. That blank is dropped, and a fold just
  // before the address is removed too.
  std::string words = encoded.substr(0, encoded.size() - address.size() - 1);
  if (words.size() >= 2 && words.substr(words.size() - 2) == "\r\n") words.resize(words.size() - 2);
  // The decoded name lacks the last blank, the one that separated it from the address.
  EXPECT_EQ(DecodeWords(words, 6, label), name.substr(0, name.size() - 1));
}

TEST(EncodeHeaderValueTest, PlainValuesFoldOnlyPastTheLineLimit) {
  std::string subject;
  for (int i = 0; i < 300; ++i) subject += "word" + std::to_string(i) + " ";
  std::string folded = EncodeHeaderValue("Subject", subject, "UTF-8");
  // The first line already holds "Subject: ", 9 characters; continuation lines count from 0
  // because their blank is part of the text measured.
  size_t lineStart = 0, lineUsed = 9, lines = 1;
  for (size_t end; (end = folded.find("\r\n", lineStart)) != std::string::npos; ++lines) {
    EXPECT_LE(lineUsed + end - lineStart, 78u);
    EXPECT_EQ(folded[end + 2], ' ');  // a continuation line begins with its blank
    lineStart = end + 2;
    lineUsed = 0;
  }
  EXPECT_GT(lines, 2u);
  std::string unfolded;
  for (char c : folded) {
    if (c != '\r' && c != '\n') unfolded += c;
  }
  // Removing only CR and LF restores the value, so folds go in before existing blanks and add
  // nothing else.
  EXPECT_EQ(unfolded, subject);
  // 9 + 69 = 78 fits on one line. 9 + 70 = 79 does not, so the 70-character value is folded.
  EXPECT_EQ(EncodeHeaderValue("Subject", subject.substr(0, 69), "UTF-8"), subject.substr(0, 69));
  EXPECT_NE(EncodeHeaderValue("Subject", subject.substr(0, 70), "UTF-8"), subject.substr(0, 70));
}

// A word no line can hold goes out as encoded words, which may split anywhere.
TEST(EncodeHeaderValueTest, WordTooLongForALineIsEncoded) {
  const std::string word(1200, 'w');
  const std::string encoded = EncodeHeaderValue("Subject", "Hello " + word, "UTF-8");
  std::string label;
  EXPECT_EQ(DecodeWords(encoded, 9, label), "Hello " + word);
  const std::string fits(900, 'w');
  // A single 900-character word has no blank to fold at, yet it is still written plain, although
  // it passes 78 characters.
  EXPECT_EQ(EncodeHeaderValue("Subject", fits, "UTF-8"), fits);
}

TEST(FileNameParametersTest, AsciiQuotedOtherwiseEncoded) {
  struct Case {
    std::string fileName;
    std::string name;      // NameParameter
    std::string filename;  // FilenameParameter
  };
  // ASCII names are quoted with inner quotes backslash-escaped. Other names become a quoted Q
  // encoded word for name and percent-encoded UTF-8 for filename*. Names that are not UTF-8 are
  // read as Windows-1252 first, and CRLF becomes a blank.
  const Case cases[] = {
      {"notes.txt", "name=\"notes.txt\"", "filename=\"notes.txt\""},
      {"a \"b\".txt", "name=\"a \\\"b\\\".txt\"", "filename=\"a \\\"b\\\".txt\""},
      {"pi\xC3\xA8"
       "ce.pdf",
       "name=\"=?UTF-8?Q?pi=C3=A8ce=2Epdf?=\"", "filename*=UTF-8''pi%C3%A8ce.pdf"},
      // Not UTF-8: read as Windows-1252.
      {"pi\xE8"
       "ce.pdf",
       "name=\"=?UTF-8?Q?pi=C3=A8ce=2Epdf?=\"", "filename*=UTF-8''pi%C3%A8ce.pdf"},
      {"a\r\nb.txt", "name=\"a b.txt\"", "filename=\"a b.txt\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameParameter(c.fileName), c.name) << c.fileName;
    EXPECT_EQ(FilenameParameter(c.fileName), c.filename) << c.fileName;
  }
}

// A long name is split into numbered sections on lines of at most 78 characters, which put
// together give the whole name back.
TEST(FileNameParametersTest, LongNamesGoInSections) {
  std::string fileName;
  // Twenty repetitions make the percent-encoded name too long for one line, forcing several
  // sections.
  for (int i = 0; i < 20; ++i) fileName += "r\xC3\xA9sum\xC3\xA9 ";
  fileName += ".pdf";
  const std::string parameter = FilenameParameter(fileName);
  std::string joined;
  size_t start = 0;
  for (int section = 0; start < parameter.size(); ++section) {
    size_t end = parameter.find("\r\n", start);
    if (end == std::string::npos) end = parameter.size();
    std::string line = parameter.substr(start, end - start);
    EXPECT_LE(line.size(), 78u) << line;
    // A continuation line starts with a blank, and every section but the last ends with ";".
    if (section > 0) line.erase(0, 1);  // the blank of the continuation line
    if (!line.empty() && line.back() == ';') line.pop_back();
    // Sections are numbered from 0, and each uses the "*=" form because its value is
    // percent-encoded.
    const std::string head = "filename*" + std::to_string(section) + "*=";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    joined += line.substr(head.size());
    start = end + 2;
  }
  std::string decoded;
  ASSERT_EQ(joined.rfind("UTF-8''", 0), 0u);
  // The joined value starts with "UTF-8''", seven characters: the charset and an empty language.
  for (size_t i = 7; i < joined.size(); ++i) {
    if (joined[i] == '%') {
      decoded += static_cast<char>(std::stoi(joined.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += joined[i];
    }
  }
  EXPECT_EQ(decoded, fileName);
  const std::string name = NameParameter(fileName);
  EXPECT_EQ(name.rfind("name=\"=?UTF-8?Q?", 0), 0u);
  // The Q encoded name parameter folds as well when the name is long.
  EXPECT_NE(name.find("\r\n "), std::string::npos);
}

TEST(ListUnsubscribeValueTest, BothFormsPersonalisedAndSafe) {
  struct Case {
    const char* mail;
    const char* web;
    std::string expected;
  };
  // A bare address gains "mailto:" and an upper-case scheme is written in lower case. Each form
  // goes in angle brackets and the two are joined by ", ". Blanks, "<", ">" and "," are
  // percent-encoded, CR and LF are dropped, and non-ASCII bytes are percent-encoded. An existing
  // "%40" is kept as it is. A pair too long for one line folds after the comma.
  const Case cases[] = {
      {"", "", ""},
      {"stop@x.fr", "", "<mailto:stop@x.fr>"},
      {"mailto:stop@x.fr?subject=stop", "", "<mailto:stop@x.fr?subject=stop>"},
      {"MAILTO:stop@x.fr", "", "<mailto:stop@x.fr>"},
      {"", "https://x.fr/u?e=a@b.fr", "<https://x.fr/u?e=a@b.fr>"},
      {"stop@x.fr", "https://x.fr/u", "<mailto:stop@x.fr>, <https://x.fr/u>"},
      // Merged data can neither close the brackets nor add an address.
      {"stop+a b>,<evil@e.org@x.fr", "", "<mailto:stop+a%20b%3E%2C%3Cevil@e.org@x.fr>"},
      {"", "https://x.fr/u?n=Ren\xC3\xA9\r\n", "<https://x.fr/u?n=Ren%C3%A9>"},
      {"", "https://x.fr/u?e=a%40b", "<https://x.fr/u?e=a%40b>"},
      {"stop@x.fr", "https://exemple.fr/desinscription?adresse=jean.dupont@exemple.fr",
       "<mailto:stop@x.fr>,\r\n "
       "<https://exemple.fr/desinscription?adresse=jean.dupont@exemple.fr>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListUnsubscribeValue(c.mail, c.web), c.expected) << c.mail << " " << c.web;
  }
}

TEST(ContentTypeForTest, KnownExtensionsInAnyCase) {
  // Extensions match in any case and with a leading dot. "gif?v=2" is not a known extension, so it
  // gives "".
  EXPECT_EQ(ContentTypeFor("JPG"), "image/jpeg");
  EXPECT_EQ(ContentTypeFor(".png"), "image/png");
  EXPECT_EQ(ContentTypeFor("gif?v=2"), "");
  EXPECT_EQ(ContentTypeFor(""), "");
}

}  // namespace
}  // namespace tess
