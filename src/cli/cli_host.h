// The Host of the command line: messages go to standard error, every message box is answered
// with OK, as in a batch run.
#pragma once

#include <iosfwd>

#include "app/host.h"

namespace tess {

class CliHost : public Host {
 public:
  explicit CliHost(std::ostream& err) : err_(err) {}
  int ShowMessage(const std::string& text, const std::string& title, int buttons,
                  bool* noMore) override;
  void ShowNotice(const std::string& text, const std::string& title) override;
  void HideNotice() override {}
  void Pump() override {}

 private:
  std::ostream& err_;
};

}  // namespace tess
