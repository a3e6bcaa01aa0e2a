/*
 * Lets a callback fill a temporary file through a checked writer, and commits that file only after
 * a successful flush.
 */
#include "tools/hyxel/converters/table_output.h"

#include "utilities/atomic_file.h"

namespace hyxel::tool {

bool WriteAtomically(const std::string& output, std::string& error,
                     const std::function<void(BinaryWriter&)>& write) {
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(output, error);
  if (file == nullptr) return false;
  bool written = false;
  {
    // The inner scope ends the writer before Commit takes over its file.
    BinaryWriter w(file->file());
    write(w);
    written = w.Flush();
    if (!written) error = output + ": " + w.error();
  }
  if (!written) return false;  // the temporary file goes with `file`
  return file->Commit(error);
}

}  // namespace hyxel::tool
