// Writes the fuzzer's seed containers into the folder given as the only argument.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "store/qdb.h"

namespace {

// Three records, one with a 309-byte body of repeated bytes, plus one bool, one int and one text
// setting.
void Fill(tess::TQDB& store) {
  store.AddRecord("alice@example.org", "Alice");
  store.AddRecord("Bob@example.org", "Bob Smith, 12 rue des Lilas");
  store.AddRecord("carol@example.org", std::string(300, 'c') + "abcabcabc");
  store.WriteSettingBool("QDBCaseSensitive", false);
  store.WriteSettingInt("count", 3);
  store.WriteSettingText("title", "June mailing");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  try {
    {
      tess::TQDB store;
      store.SetFileName(folder + "empty.qdb");
    }
    {
      tess::TQDB store;
      store.SetFileName(folder + "plain.qdb");
      Fill(store);
      store.SeekKey("alice@example.org");
      store.DeleteRecord();  // leaves dead space
    }
    {
      tess::TQDB store;
      store.SetFileName(folder + "compressed.qdb");
      store.SetCompression(true);
      Fill(store);
    }
    {
      tess::TQDB store;
      store.SetFileName(folder + "protected.qdb");
      // The container fuzzer answers password prompts with this same word.
      store.SetPassword("fuzz");
      Fill(store);
    }
    {
      tess::TQDB store;
      store.SetFileName(folder + "casesensitive.qdb");
      store.SetCaseSensitive(true);
      Fill(store);
      store.AddRecord("ALICE@example.org", "upper");
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
