/*
 * Implements LineReader over a stdio stream opened in binary mode. Fill loads the one heap buffer
 * again only once every byte in it has been used. NextRawLine gathers bytes up to the next LF
 * across as many loads as a line needs. ReadLine and SkipLine both go through NextRawLine, so the
 * byte order mark check and the line count work the same for either. Close resets the file and all
 * position state, which lets one reader be opened again on another file.
 */
#include "util/line_reader.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/text_encoding.h"

namespace tess {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader() : buffer_(new char[kBufferSize]) {}

LineReader::LineReader(const std::string& path) : LineReader() { Open(path); }

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  // The reader keeps its own 16 KB buffer; a second one inside the stream would only copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

void LineReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  position_ = end_ = 0;
  at_file_start_ = true;
  lines_read_ = 0;
}

bool LineReader::Fill() {
  if (position_ < end_) return true;
  if (!file_) return false;
  position_ = end_ = 0;
  for (;;) {
    size_t got = std::fread(buffer_.get(), 1, kBufferSize, file_);
    if (got > 0) {
      end_ = got;
      return true;
    }
    if (!std::ferror(file_)) return false;
    // An interrupted read is tried again after clearing the stream's error flag, which ferror
    // would otherwise go on reporting.
    if (errno == EINTR) {
      std::clearerr(file_);
      continue;
    }
    throw std::system_error(errno, std::generic_category(), "reading a text file");
  }
}

bool LineReader::NextRawLine(std::string* raw) {
  if (raw) raw->clear();
  bool any = false;
  bool last_was_cr = false;  // for a CR that ends one buffer before the LF that starts the next
  while (Fill()) {
    any = true;
    const char* start = buffer_.get() + position_;
    const size_t available = end_ - position_;
    const void* lf = std::memchr(start, '\n', available);
    const size_t taken = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : available;
    if (raw) raw->append(start, taken);
    // Only a non-empty piece updates the flag: when a buffer starts with the LF, the CR seen at
    // the end of the previous buffer still counts.
    if (taken > 0) last_was_cr = start[taken - 1] == '\r';
    position_ += taken;
    if (lf) {
      ++position_;
      if (raw && last_was_cr) raw->pop_back();
      break;
    }
  }
  if (!any) return false;
  // Only the first line of a file is checked for the mark; SkipLine passes no string, so skipping
  // that line just clears the flag.
  if (at_file_start_) {
    at_file_start_ = false;
    if (raw && raw->compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) raw->erase(0, kUtf8Bom.size());
  }
  ++lines_read_;
  return true;
}

bool LineReader::ReadLine(std::string& line) {
  if (!NextRawLine(&line)) return false;
  MakeUtf8(line);
  return true;
}

bool LineReader::SkipLine() { return NextRawLine(nullptr); }

}  // namespace tess
