/*
 * Builds the store's message texts: FormatQdbText fills the first "%s" of a fixed text, and
 * FileErrorText maps an errno value to a message, several related codes sharing one text. Only the
 * first "%s" is replaced, and the inserted argument is not searched again.
 */
#include "store/qdb_error.h"

#include <cerrno>

namespace tess {

std::string FormatQdbText(std::string_view text, std::string_view argument) {
  std::string out(text);
  size_t mark = out.find("%s");
  if (mark != std::string::npos) out.replace(mark, 2, argument);
  return out;
}

std::string FileErrorText(int error_number, std::string_view file_name) {
  switch (error_number) {
    case 0:
      return {};
    case ENOSPC:
      return "The drive is full";
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
      return FormatQdbText("The file %s seems to be in use by another program", file_name);
    case EMFILE:
    case ENFILE:
      return "No more file handles are available";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return "The drive you are trying to access is not ready";
    case ENOENT:
      return FormatQdbText("Could not find the file %s", file_name);
    default:
      // Two blanks: the text has always been written so, and callers compare it whole.
      return "Unidentified problem -  " + std::to_string(error_number);
  }
}

}  // namespace tess
