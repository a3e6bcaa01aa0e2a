#pragma once
// The plug-in side's access to the host: the interface table taken at system init and the
// library's own folder. Everything in the wrapper reaches the host through HostApi().

#include <string>

#include "plugin/host_interface.h"

namespace hyxel {

// The table handed to the entry; null before system init and after the end.
const HxHostInterface* HostApi();
void SetHostApi(const HxHostInterface* table);

// Prints a line on the host's console (nothing before system init): where a guarded call
// reports the exception it caught.
void ReportToHostConsole(const char* line);

// The folder the library was loaded from (icons and resources live in its "res" folder).
const std::string& LibraryFolder();
void SetLibraryFolder(std::string folder);

// Reads a text through a host call that copies into a buffer and answers the full length,
// calling again with a larger buffer when the first one was too small.
template <class Call>
std::string ReadHostText(Call call) {
  char buffer[512];
  const int length = call(buffer, static_cast<int>(sizeof buffer));
  if (length <= 0) return {};
  if (length < static_cast<int>(sizeof buffer)) return std::string(buffer, length);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int again = call(text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(again < length ? (again > 0 ? again : 0) : length));
  return text;
}

}  // namespace hyxel
