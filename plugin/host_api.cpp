// The interface table and the library folder kept from system init.

#include "plugin/host_api.h"

namespace hyxel {

namespace {

const HxHostInterface* table = nullptr;

std::string& Folder() {
  static std::string folder;
  return folder;
}

}  // namespace

const HxHostInterface* HostApi() {
  return table;
}

void SetHostApi(const HxHostInterface* hostTable) {
  table = hostTable;
}

void ReportToHostConsole(const char* line) {
  if (table != nullptr) table->console->print_line(line);
}

const std::string& LibraryFolder() {
  return Folder();
}

void SetLibraryFolder(std::string folder) {
  Folder() = std::move(folder);
}

}  // namespace hyxel
