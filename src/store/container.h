// The container file: "QDB" 0, an optional password section ("QPW" 0 and a 20-byte digest),
// the data section (32-bit length and bytes), "QIX" 0, the index section (32-bit length and
// bytes). Unpacking copies the sections into the working files; packing does the reverse.
// Sections of a protected container pass through one buffer of at most 512 KB and are
// enciphered or deciphered buffer by buffer; unprotected sections are copied by the kernel
// when it can (docs/formats/qdb.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "store/data_file.h"
#include "store/large_buffer.h"

namespace tess {

// The 21 bytes of a new, empty container.
std::string EmptyContainer();

struct UnpackedContainer {
  bool protected_by_password = false;
  std::string password;  // the one that opened it, when protected
  uint64_t data_size = 0;
  LargeBuffer index;  // the deciphered index section, as index_fd now holds it
};

// Copies the container's data section into data_fd and its index section into index_fd (both
// empty files open for reading and writing) and maps the index file. A protected container asks
// ask_password (the empty text when unset). Raises EQDBFileError for a file that cannot be read
// or is not a container, EQDBInvalidPW for a wrong password; messages name name.
UnpackedContainer UnpackContainer(const std::string& container_path, int data_fd, int index_fd,
                                  const std::function<std::string()>& ask_password,
                                  const std::string& name);

// Writes a container from the working files to out_fd (data is flushed first). password, when
// set and not empty, protects it. Raises EQDBFileError when reading or writing fails.
void PackContainer(int out_fd, DataFile& data, int index_fd, const std::string& password,
                   const std::string& name);

}  // namespace tess
