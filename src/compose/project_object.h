// One object the HTML version of a message refers to (an image, a sound, a style sheet...),
// kept with its bytes so that the message can carry it.
#pragma once

#include <string>

namespace tess {

struct ProjectObject {
  std::string name;   // the reference: an absolute local path or a web address
  std::string bytes;  // the content; empty while it could not be loaded
};

}  // namespace tess
