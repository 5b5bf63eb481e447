// Feeds arbitrary bytes to TQDB as a container file. Any input must end in an EQDBError or a
// valid store; a store that opened must survive being walked, changed, compacted and closed,
// and the container it writes must open again with the same records.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "store/qdb.h"

namespace {

// The password the protected seed containers were written with.
constexpr char kPassword[] = "fuzz";

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/qdbfuzz-XXXXXX"
                                                                    : "/tmp/qdbfuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    std::string path = pattern + "/";
    // The working files go beside the inputs, on the same (memory) file system.
    setenv("TMPDIR", path.c_str(), 1);
    tess::ComputeFolders();
    return path;
  }();
  return folder;
}

void ClearFolder() {
  for (const auto& item : std::filesystem::directory_iterator(Folder())) {
    std::filesystem::remove(item.path());
  }
}

void Walk(tess::TQDB& store) {
  for (int i = 0; i < store.RecordCount(); ++i) {
    store.MoveTo(i);
    try {
      std::string body = store.ReadRecord();
      if (store.RecordSize() != static_cast<int64_t>(body.size())) abort();
    } catch (const tess::EQDBError&) {
      // A damaged body fails alone; the walk goes on.
    }
  }
  for (const std::string& key : store.SettingKeys()) {
    try {
      (void)store.ReadSettingBody(key);
      (void)store.ReadSettingInt(key);
      (void)store.ReadSettingBool(key);
      (void)store.ReadSettingText(key);
    } catch (const tess::EQDBError&) {
    }
  }
}

void Exercise(const std::string& path, bool with_password) {
  int records = -1;
  std::string written;
  {
    tess::TQDB store;
    if (with_password) store.OnDemandPassword = [] { return std::string(kPassword); };
    try {
      store.SetFileName(path);
    } catch (const tess::EQDBError&) {
      return;
    }
    try {
      Walk(store);
      if (store.RecordCount() > 0) {
        store.MoveFirst();
        store.SearchFrom("<a>");
      }
      store.WriteText("fuzz@example.org", "added by the fuzzer");
      store.WriteSettingInt("fuzz", 1);
      store.Compact();
      Walk(store);
      records = store.RecordCount();
      store.Close();
      written = store.WrittenFileName();
    } catch (const tess::EQDBError&) {
      return;
    }
  }
  // What the store wrote, it must read back.
  tess::TQDB again;
  again.OnDemandPassword = [] { return std::string(kPassword); };
  again.SetFileName(written);
  if (again.RecordCount() != records) abort();
  Walk(again);
  again.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "input.qdb";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!tess::WriteFileAtomically(path, bytes)) abort();
  Exercise(path, false);
  if (size >= 8 && std::memcmp(data + 4, "QPW\0", 4) == 0) {
    ClearFolder();
    if (!tess::WriteFileAtomically(path, bytes)) abort();
    Exercise(path, true);
  }
  ClearFolder();
  return 0;
}
