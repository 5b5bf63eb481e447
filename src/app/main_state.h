// The main window's state flags and option bits, and the rule that reads its command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

// Bits of MainState. Bits 5 and 7 carry no meaning.
enum MainStateFlag : int {
  msStarted = 0,         // the start message was handled
  msAbortRequested = 1,  // the sending loop stops
  msPaused = 2,          // the sending loop waits
  msSending = 3,         // a session runs: the main pages stay where they are
  msAdsInserted = 4,     // the signature block was placed in the HTML body being built
  msTestSession = 6,     // the session is a test
};

// Bits of SetupOptions, kept in the settings as "Setup".
enum SetupOption : int {
  soAutoSave = 0,   // a pending change is saved without asking when the project closes
  soSignature = 1,  // the product's signature block ends every message
  soTazuCopy = 2,   // after a real session one copy goes to the publisher's copy address
  soEightBit = 3,   // bodies are sent as 8bit instead of quoted-printable
};

// The options before the settings are read: signature and publisher copy.
inline constexpr uint8_t kDefaultSetupOptions = 6;

// Eight one-bit flags in one byte. A bit number outside 0..7 is ignored when setting and reads
// as false.
class TFlagByte {
 public:
  explicit TFlagByte(uint8_t bits = 0) : bits_(bits) {}
  void Set(int bit, bool on);
  bool Has(int bit) const;
  uint8_t bits() const { return bits_; }
  void Assign(uint8_t bits) { bits_ = bits; }

 private:
  uint8_t bits_;
};

// What the program's first command-line argument asks for.
struct StartArgument {
  enum Kind { kNone, kProject, kBatchFile };
  Kind kind = kNone;
  std::string path;  // absolute
};

// The first argument, made absolute against appFolder (not the current folder), is a project
// when its extension is ".mlg" in any case, and a batch file otherwise. No argument: kNone.
StartArgument ClassifyStartArgument(const std::vector<std::string>& args,
                                    const std::string& appFolder);

}  // namespace tess
