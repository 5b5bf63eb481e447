/*
 * Tests BuildMessage by comparing the lines it produces for one merged recipient with lines
 * assembled by hand. The fixture fills a MessageInput with eight header values, a charset and a
 * text body. Build pairs it with one RecipientRecord through MergeInput and draws from a
 * CountingRandom, so the Message-ID and boundaries are known in advance. Each expected message is
 * put together with Concat from Header(), TextPart() and literal boundary lines. The tests cover
 * the multipart nesting levels, attachments, signatures, 8-bit bodies, line breaks in recipient
 * data, unsubscribe headers, non-ASCII names, empty fields and very long bodies.
 */
#include "compose/mime_builder.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compose/send_rewrite.h"
#include "support/test_support.h"

namespace tess {
namespace {

using Lines = std::vector<std::string>;

// Every group of 16 draws gives the same index: the Message-ID (16 draws) is all "0", the
// boundaries that follow "--=1111-bbbb-1111-bbbb", "--=2222-cccc-2222-cccc"...
class CountingRandom : public MimeRandom {
 public:
  // calls_ is post-incremented, so the first draw sees 0. For example, draw 35 with bound 10
  // returns (35 / 16) % 10 = 2.
  uint32_t Below(uint32_t bound) override { return (calls_++ / 16) % bound; }

 private:
  // Counts every draw made through this object. Build makes a new object each time, so each build
  // starts again from index 0.
  uint32_t calls_ = 0;
};

// Paired by position with the values of a RecipientRecord: {Name} merges the first value and
// {Email} the second.
const std::vector<std::string> kFieldNames = {"Name", "Email"};

// Flattens the parts in the order given, so an expected message can be written as header, entity
// headers and body pieces.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The lines of a quoted-printable body as the builder writes them.
Lines QpLines(const std::string& text) {
  Lines lines;
  std::string encoded = QuotedPrintable(text, true);
  size_t start = 0;
  for (size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(encoded.substr(start, end - start));
  }
  lines.push_back(encoded.substr(start));
  return lines;
}

// Each line counts two more bytes for the CRLF that joins it to the next. For example, {"ab", ""}
// gives 4 + 2 = 6, the figure BuildMessage is expected to return.
int64_t SizeOf(const Lines& lines) {
  int64_t size = 0;
  for (const std::string& line : lines) size += static_cast<int64_t>(line.size()) + 2;
  return size;
}

class MimeBuilderTest : public ::testing::Test {
 protected:
  MimeBuilderTest() {
    // Index 4 is the Date, as EmptyFieldsWriteNoLineAndMessageIdFallsBack shows. The " <>" and ""
    // entries write no header line, which is why Header() has seven lines and no line for them.
    input.HeaderValues = {
        "Zo\xC3\xA9 <zoe@example.org>",   "{Name} <{Email}>", " <>", "Caf\xC3\xA9",
        "Wed, 5 mar 2003 09:07:02 +0100", "normal",           "",    "1.0"};
    input.Charset = "ISO-8859-1";
    // The lone dot line comes out as "=2E" in TextPart. The trailing CRLF gives TextPart its final
    // empty line.
    input.TextBody = "Bonjour {Name}\r\n.\r\n";
  }

  // Every build is checked in two ways: the size BuildMessage returns must equal SizeOf, and no
  // line may keep a CR or LF, because the builder hands back lines without their line ends.
  Lines Build() {
    // A new counter per build means the same input always yields the same Message-ID and
    // boundaries, even when a test builds several times.
    CountingRandom random;
    MergeInput merge{&record, kFieldNames, globals};
    Lines lines;
    // The returned size is also kept in the fixture member so that a test can read it after Build.
    size = BuildMessage(input, merge, lines, random);
    EXPECT_EQ(size, SizeOf(lines));
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    return lines;
  }

  // The Message-ID local part is sixteen "0"s because the first sixteen draws all return 0.
  // idDomain defaults to example.org, the domain of both fixture addresses.
  Lines Header(const char* idDomain = "example.org") const {
    return {"From: =?ISO-8859-1?Q?Zo=E9?= <zoe@example.org>",
            "To: Anne <anne@example.org>",
            "Subject: =?ISO-8859-1?Q?Caf=E9?=",
            "Date: Wed, 5 mar 2003 09:07:02 +0100",
            std::string("Message-ID: <0000000000000000@") + idDomain + ">",
            "Importance: normal",
            "Mime-Version: 1.0"};
  }

  // The last three lines come from the fixture's text body with Anne merged in. Only the charset
  // parameter changes between tests.
  Lines TextPart(const char* charset = "ISO-8859-1") const {
    return {std::string("Content-Type: text/plain; charset=\"") + charset + "\"",
            "Content-Transfer-Encoding: quoted-printable",
            "",
            "Bonjour Anne",
            "=2E",
            ""};
  }

  // Holds the attachment files the tests write; File names a path inside it.
  testing_support::ScratchFolder folder;
  MessageInput input;
  RecipientRecord record = {"Anne", "anne@example.org"};
  TGlobalVars globals;
  int64_t size = 0;
};

// With no usable HTML and no attachments, the text part's own headers follow the message header
// directly, with no multipart level.
TEST_F(MimeBuilderTest, TextAloneContinuesTheHeader) {
  EXPECT_EQ(Build(), Concat({Header(), TextPart()}));

  // White space is no HTML version; neither is HTML that the caller asks to leave out.
  input.HtmlSource = " \r\n\t";
  EXPECT_EQ(Build(), Concat({Header(), TextPart()}));
  input.HtmlSource = "<p>x</p>";
  input.UseHtml = false;
  EXPECT_EQ(Build(), Concat({Header(), TextPart()}));
}

// gone.pdf does not exist and gets no part. The empty file still gets a part whose body is a
// single empty line. "aGk=" is the base64 of "hi".
TEST_F(MimeBuilderTest, TextWithAttachmentsSkipsMissingFiles) {
  const std::string notes = folder.File("notes.txt");
  const std::string empty = folder.File("empty.bin");
  testing_support::WriteFile(notes, "hi");
  testing_support::WriteFile(empty, "");
  input.Attachments = {folder.File("gone.pdf"), notes, empty};
  const std::string b1 = "--=1111-bbbb-1111-bbbb";
  EXPECT_EQ(Build(),
            Concat({Header(),
                    {"Content-Type: multipart/mixed; boundary=\"" + b1 + "\"", "",
                     "This is a multipart message in MIME format", "", "--" + b1},
                    TextPart(),
                    {"", "--" + b1, "Content-Type: application/octet-stream; name=\"notes.txt\"",
                     "Content-Transfer-Encoding: base64",
                     "Content-Disposition: attachment; filename=\"notes.txt\"", "", "aGk=", "",
                     "--" + b1, "Content-Type: application/octet-stream; name=\"empty.bin\"",
                     "Content-Transfer-Encoding: base64",
                     "Content-Disposition: attachment; filename=\"empty.bin\"", "", "",
                     "--" + b1 + "--", ""}}));

  // Only missing files: the mixed level stays, with the text part alone.
  input.Attachments = {folder.File("gone.pdf")};
  EXPECT_EQ(Build(), Concat({Header(),
                             {"Content-Type: multipart/mixed; boundary=\"" + b1 + "\"", "",
                              "This is a multipart message in MIME format", "", "--" + b1},
                             TextPart(),
                             {"", "--" + b1 + "--", ""}}));
}

// Nesting runs mixed (b1) around related (b2) around alternative (b3). Boundaries are handed out
// from the outermost level inwards.
TEST_F(MimeBuilderTest, HtmlWithObjectsAndAttachmentHasThreeLevels) {
  const std::string notes = folder.File("notes.txt");
  testing_support::WriteFile(notes, "hi");
  input.Charset = "UTF-8";
  input.Attachments = {notes};
  input.HtmlSource =
      "<html><body><p>\xC3\x89t\xC3\xA9 {Name}</p><img src=\"/pics/logo.png\">"
      "<img src=\"http://example.com/img/pic.gif?v=2\"></body></html>";
  input.Objects = {{"/pics/logo.png", "abc"}, {"http://example.com/img/pic.gif?v=2", "xyz"}};
  input.Embed = {"/pics/logo.png", "http://example.com/img/pic.gif?v=2"};

  // The expected HTML is the rewrite of the source with {Name} already merged and the same Embed
  // list. The builder's HTML part must therefore equal exactly that, encoded as quoted-printable.
  SendRewriteContext context{"", &input.Embed, ""};
  std::string html = RewriteHtmlForSending(
      "<html><body><p>\xC3\x89t\xC3\xA9 Anne</p><img src=\"/pics/logo.png\">"
      "<img src=\"http://example.com/img/pic.gif?v=2\"></body></html>",
      context);
  // These checks confirm the rewrite has turned the embedded source into a cid reference and the
  // non-ASCII text into character references, so the comparison below is meaningful.
  ASSERT_NE(html.find("\"cid:logo.png@tessaline\""), std::string::npos) << html;
  ASSERT_NE(html.find("&#201;t&#233; Anne"), std::string::npos) << html;

  const std::string b1 = "--=1111-bbbb-1111-bbbb", b2 = "--=2222-cccc-2222-cccc",
                    b3 = "--=3333-dddd-3333-dddd";
  Lines header = Header();
  // Switching to UTF-8 changes only the encoded words of From and Subject. The other header lines
  // stay as Header() writes them.
  header[0] = "From: =?UTF-8?Q?Zo=C3=A9?= <zoe@example.org>";
  header[2] = "Subject: =?UTF-8?Q?Caf=C3=A9?=";
  // Only /pics/logo.png gets a Content-ID. The remote image keeps its URL as Content-Location. Its
  // name ends in "gif?v=2", which ContentTypeFor does not know, so it is written as text/html.
  // "YWJj" and "eHl6" are the base64 of "abc" and "xyz".
  EXPECT_EQ(Build(),
            Concat({header,
                    {"Content-Type: multipart/mixed; boundary=\"" + b1 + "\"", "",
                     "This is a multipart message in MIME format", "", "--" + b1,
                     "Content-Type: multipart/related; type=\"multipart/alternative\";",
                     " boundary=\"" + b2 + "\"", "", "--" + b2,
                     "Content-Type: multipart/alternative; boundary=\"" + b3 + "\"", "", "--" + b3},
                    TextPart("UTF-8"),
                    {"", "--" + b3, "Content-Type: text/html; charset=\"UTF-8\"",
                     "Content-Transfer-Encoding: quoted-printable", ""},
                    QpLines(html),
                    {"",
                     "--" + b3 + "--",
                     "",
                     "",
                     "--" + b2,
                     "Content-Type: image/png; name=\"logo.png\"",
                     "Content-Transfer-Encoding: base64",
                     "Content-ID: <logo.png@tessaline>",
                     "Content-Location: logo.png@tessaline",
                     "",
                     "YWJj",
                     "",
                     "--" + b2,
                     "Content-Type: text/html; name=\"pic.gif\"",
                     "Content-Transfer-Encoding: base64",
                     "Content-Location: http://example.com/img/pic.gif?v=2",
                     "",
                     "eHl6",
                     "",
                     "--" + b2 + "--",
                     "",
                     "",
                     "--" + b1,
                     "Content-Type: application/octet-stream; name=\"notes.txt\"",
                     "Content-Transfer-Encoding: base64",
                     "Content-Disposition: attachment; filename=\"notes.txt\"",
                     "",
                     "aGk=",
                     "",
                     "--" + b1 + "--",
                     ""}}));
}

// Even with an empty text body, the alternative entity keeps a text/plain part. Its body is two
// empty lines, indexes 6 and 7.
TEST_F(MimeBuilderTest, HtmlAloneIsTheAlternativeEntity) {
  input.HtmlSource = "<p>x</p>";
  input.TextBody = "";
  Lines lines = Build();
  // Skips the seven header lines, so indexes below count from the first body line.
  Lines body(lines.begin() + static_cast<ptrdiff_t>(Header().size()), lines.end());
  const std::string b = "--=1111-bbbb-1111-bbbb";
  // Guarantees the slices taken from the start and end of body below are in range.
  ASSERT_GE(body.size(), 12u);
  EXPECT_EQ(Lines(body.begin(), body.begin() + 8),
            (Lines{"Content-Type: multipart/alternative; boundary=\"" + b + "\"", "", "--" + b,
                   "Content-Type: text/plain; charset=\"ISO-8859-1\"",
                   "Content-Transfer-Encoding: quoted-printable", "", "", ""}));
  EXPECT_EQ(body[8], "--" + b);
  EXPECT_EQ(Lines(body.end() - 3, body.end()), (Lines{"", "--" + b + "--", ""}));
}

TEST_F(MimeBuilderTest, SignaturesFollowTheBodies) {
  input.Charset = "UTF-8";
  // The signature below must still begin a new line even though the body does not end with one.
  input.TextBody = "Bonjour {Name}";  // no final line break
  input.TextSignature = "-- \r\nSent with {Name}";
  input.HtmlSource = "<p>Bonjour</p>";
  input.HtmlSignature = "<p>SIGNATURE</p>";
  auto joined = [](const Lines& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  };

  // Signature is false unless set, so neither signature may appear.
  std::string without = joined(Build());
  EXPECT_EQ(without.find("Sent with"), std::string::npos);
  EXPECT_EQ(without.find("SIGNATURE"), std::string::npos);

  input.Signature = true;
  std::string with = joined(Build());
  // The text signature starts a line of its own and is not merged.
  EXPECT_NE(with.find("\nBonjour Anne\n--=20\nSent with {Name}\n"), std::string::npos) << with;
  size_t signature = with.find("SIGNATURE");
  ASSERT_NE(signature, std::string::npos);
  EXPECT_LT(with.find("Bonjour</p>"), signature);
}

// With EightBit set, the text is converted from UTF-8 to ISO-8859-2 but not escaped. "=" stays as
// it is, the dot line stays ".", and both a lone LF and a lone CR start a new line.
TEST_F(MimeBuilderTest, EightBitBodiesAreLeftAsTheyAre) {
  input.EightBit = true;
  input.Charset = "ISO-8859-2";
  input.TextBody = "\xC5\x81\xC3\xB3\x64\xC5\xBA = {Name}\n.\rend";
  Lines lines = Build();
  Lines body(lines.begin() + static_cast<ptrdiff_t>(Header().size()), lines.end());
  EXPECT_EQ(body,
            (Lines{"Content-Type: text/plain; charset=\"ISO-8859-2\"",
                   "Content-Transfer-Encoding: 8bit", "", "\xA3\xF3\x64\xBC = Anne", ".", "end"}));

  // With an HTML part added, both parts stay 8-bit and none is quoted-printable.
  input.HtmlSource = "<p>x</p>";
  lines = Build();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Content-Transfer-Encoding: 8bit"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Content-Transfer-Encoding: quoted-printable"),
            lines.end());

  // A line longer than SMTP carries sends that part quoted-printable, the other one 8-bit.
  input.HtmlSource = "<p>" + std::string(3000, 'x') + "</p>";
  lines = Build();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Content-Transfer-Encoding: 8bit"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Content-Transfer-Encoding: quoted-printable"),
            1);
  // 998 is the SMTP limit on a line's characters, not counting CRLF.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 998u);
}

TEST_F(MimeBuilderTest, HeaderValuesStayOnOneLine) {
  // The CRLF in the merged name becomes a single space in the subject, giving "Hello Anne Bcc:
  // ...".
  record = {"Anne\r\nBcc: victim@example.org", "anne@example.org"};
  input.HeaderValues[3] = "Hello {Name}";
  input.ExtraHeaderLine = "X-Copy: yes";
  Lines lines = Build();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Subject: Hello Anne Bcc: victim@example.org"),
            lines.end());
  // The extra header line comes right after the seven standard header lines.
  EXPECT_EQ(lines[7], "X-Copy: yes");
  // The body may say what it likes; the header may not gain a line.
  for (auto line = lines.begin(); line != lines.end() && !line->empty(); ++line) {
    EXPECT_NE(line->rfind("Bcc:", 0), 0u) << *line;
  }
}

// The fields of a mailbox template merge into its name or its address, never both.
TEST_F(MimeBuilderTest, RecipientDataCannotChangeAnAddress) {
  struct Case {
    const char* name;
    const char* email;
    const char* to;
  } cases[] = {
      {"Dupont, Jean", "j@x.fr", "To: \"Dupont, Jean\" <j@x.fr>"},
      {"Jean Bcc: evil@evil.example", "j@x.fr", "To: \"Jean Bcc: evil@evil.example\" <j@x.fr>"},
      {"Eve <eve@evil.example>, \"M", "j@x.fr", "To: \"Eve <eve@evil.example>, \\\"M\" <j@x.fr>"},
      {"Anne", "j@x.fr>, <evil@evil.example", "To: Anne <j@x.frevil@evil.example>"},
  };
  for (const Case& c : cases) {
    record = {c.name, c.email};
    EXPECT_EQ(Build()[1], c.to) << c.name;
  }
}

TEST_F(MimeBuilderTest, UnsubscribeLinesArePersonalised) {
  // Index 7 is the first line after the seven header lines. With no unsubscribe values, the body's
  // Content-Type is there.
  EXPECT_EQ(Build()[7], "Content-Type: text/plain; charset=\"ISO-8859-1\"");  // none by default

  input.UnsubscribeMail = "stop+{Name}@example.org";
  Lines lines = Build();
  EXPECT_EQ(lines[7], "List-Unsubscribe: <mailto:stop+Anne@example.org>");
  EXPECT_EQ(lines[8].rfind("Content-Type: ", 0), 0u);

  input.UnsubscribeWeb = "https://example.org/u?e={Email}";
  record = {"Anne Marie", "am@example.org"};
  lines = Build();
  // With both forms present, the value folds after the comma onto a continuation line. The blank
  // in the merged name is written as %20.
  EXPECT_EQ(lines[7], "List-Unsubscribe: <mailto:stop+Anne%20Marie@example.org>,");
  EXPECT_EQ(lines[8], " <https://example.org/u?e=am@example.org>");
  // The One-Click line follows only when the web address is https, as the next case shows.
  EXPECT_EQ(lines[9], "List-Unsubscribe-Post: List-Unsubscribe=One-Click");

  // One-click needs a secure address; the plain one is still listed.
  input.UnsubscribeMail = "";
  input.UnsubscribeWeb = "http://example.org/u";
  lines = Build();
  EXPECT_EQ(lines[7], "List-Unsubscribe: <http://example.org/u>");
  EXPECT_EQ(lines[8].rfind("Content-Type: ", 0), 0u);
}

// File and object names hold non-ASCII UTF-8 and a blank. Every line of the message must still be
// ASCII.
TEST_F(MimeBuilderTest, AccentedNamesOfObjectsAndAttachments) {
  const std::string piece = folder.File(
      "pi\xC3\xA8"
      "ce jointe.pdf");
  const std::string logo = "/pics/logo \xC3\xA9t\xC3\xA9.png";
  testing_support::WriteFile(piece, "%PDF");
  input.Charset = "UTF-8";
  input.Attachments = {piece};
  input.HtmlSource = "<p><img src=\"" + logo + "\"></p>";
  input.Objects = {{logo, "abc"}};
  input.Embed = {logo};
  Lines lines = Build();
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // The name parameter is a Q encoded word in which the blank becomes "_" and the dot "=2E". The
  // Content-ID instead writes each blank or non-ASCII byte as "_" followed by its hex value.
  EXPECT_TRUE(has("Content-Type: image/png; name=\"=?UTF-8?Q?logo_=C3=A9t=C3=A9=2Epng?=\""));
  EXPECT_TRUE(has("Content-ID: <logo_20_C3_A9t_C3_A9.png@tessaline>"));
  // Non-ASCII attachment names use the filename* form with percent-encoded UTF-8.
  EXPECT_TRUE(has("Content-Disposition: attachment; filename*=UTF-8''pi%C3%A8ce%20jointe.pdf"));
  std::string all;
  for (const std::string& line : lines) all += line;
  // Lines are joined so the search spans the HTML body. Its "=" appears as "=3D" because the HTML
  // part is quoted-printable.
  EXPECT_NE(all.find("src=3D\"cid:logo_20_C3_A9t_C3_A9.png@tessaline\""), std::string::npos);
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 128;
    })) << line;
  }
}

TEST_F(MimeBuilderTest, EmptyFieldsWriteNoLineAndMessageIdFallsBack) {
  // The From and To values " <>" and the empty subject write no line. With Date first, lines[0] is
  // Date and the Message-ID follows.
  input.HeaderValues = {" <>", " <>", "", "", "{$DATE}", "normal", "", "1.0"};
  input.SmtpSender = "bounce@lists.example.net";
  Lines lines = Build();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Date: ", 0), 0u);
  EXPECT_EQ(lines[0].find("{$DATE}"), std::string::npos) << lines[0];
  // With no usable From address, the Message-ID domain comes from the SMTP sender's domain.
  EXPECT_EQ(lines[1], "Message-ID: <0000000000000000@lists.example.net>");
  EXPECT_EQ(lines[2], "Importance: normal");

  input.SmtpSender = "";
  input.HeaderValues[4] = "";
  // With no SMTP sender either, the domain falls back to localhost. With Date also empty, the
  // Message-ID is the first line.
  EXPECT_EQ(Build()[0], "Message-ID: <0000000000000000@localhost>");

  // Every build draws a new identifier.
  MergeInput merge{nullptr, kFieldNames, globals};
  Lines first, second;
  BuildMessage(input, merge, first);
  BuildMessage(input, merge, second);
  EXPECT_NE(first[0], second[0]);
}

TEST_F(MimeBuilderTest, LongHostileBodyKeepsShortLines) {
  std::string text(3'000'000, 'x');
  // Every 997th character becomes byte i % 256, so CR, LF, NUL and "=" all occur, starting with
  // NUL at index 0.
  for (size_t i = 0; i < text.size(); i += 997) text[i] = static_cast<char>(i % 256);
  input.TextBody = text;
  // A million unmatched "{" in front of the text tests merging on a long run with no closing
  // brace.
  input.HtmlSource = "<p>" + std::string(1'000'000, '{') + text;
  Lines lines = Build();
  for (const std::string& line : lines) ASSERT_LE(line.size(), 998u);
}

}  // namespace
}  // namespace tess
