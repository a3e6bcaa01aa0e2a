#pragma once
// A file written through a temporary file beside its target and renamed into place when
// committed, so that a failed or abandoned write never destroys the file that was there.

#include <cstdio>
#include <memory>
#include <string>

namespace hyxel {

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder; null with `error` set on failure,
  // naming the target (the temporary's name is internal) and the system's reason.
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
  AtomicFile(Key, std::string target, std::string temporary, std::FILE* file);

 private:
  std::string target_;
  std::string temporary_;
  std::FILE* file_;
};

}  // namespace hyxel
