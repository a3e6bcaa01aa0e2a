#pragma once
// A file written through a temporary file beside its target and renamed into place when
// committed, so that a failed or abandoned write never destroys the file that was there.
// A target that is a symbolic link is written through: the file it names is replaced and
// the link stays. A target that is a folder, device, FIFO or socket is refused.

#include <cstdio>
#include <memory>
#include <string>

namespace hyxel {

class AtomicFile {
 public:
  // Creates the temporary file in the folder of the file the target names; null with
  // `error` set on failure, naming the target (the temporary's name is internal) and the
  // system's reason, or "not a regular file" for a device, FIFO or socket.
  static std::unique_ptr<AtomicFile> Create(const std::string& target, std::string& error);

  ~AtomicFile();  // removes the temporary file unless it was committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  std::FILE* file() const { return file_; }
  const std::string& target() const { return target_; }

  // Closes the temporary file (checking the close) and renames it over the target.
  // On failure the target is untouched, the temporary file is removed and `error` says why.
  bool Commit(std::string& error);
  // Closes and removes the temporary file; the target is untouched.
  void Abandon();

 private:
  struct Key {};  // only Create makes instances

 public:
  AtomicFile(Key, std::string target, std::string destination, std::string temporary,
             std::FILE* file);

 private:
  std::string target_;
  std::string destination_;  // the file renamed over: the target, or what its links name
  std::string temporary_;
  std::FILE* file_;
};

}  // namespace hyxel
