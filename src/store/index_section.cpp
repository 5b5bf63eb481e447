/*
 * Writes the count of both lists, then every settings entry and every record entry from last key
 * to first, each as its key bytes and a 13-byte block of a zero byte, offset, size and flags; once
 * one write fails, no further entries are written.
 */
#include "store/index_section.h"

#include "store/file_io.h"

namespace tess {

bool WriteIndexSection(int fd, const KeyIndex& settings, const KeyIndex& records) {
  BufferedFileWriter out(fd);
  bool ok = out.WriteInt32(static_cast<int32_t>(settings.size() + records.size()));
  auto write_entry = [&out, &ok](const IndexEntry& entry) {
    if (!ok) return;
    char fields[13];
    fields[0] = '\0';
    PutInt32(fields + 1, static_cast<int32_t>(entry.offset));
    PutInt32(fields + 5, static_cast<int32_t>(entry.size));
    PutInt32(fields + 9, static_cast<int32_t>(entry.flags));
    ok = out.Write(entry.key, entry.key_length) && out.Write(fields, sizeof fields);
  };
  settings.ForEachDescending(write_entry);
  records.ForEachDescending(write_entry);
  return ok && out.Flush();
}

}  // namespace tess
