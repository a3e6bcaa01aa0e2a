#pragma once
// What running an exporter's dialog from the command line showed: whether it opened, the
// first gadget it refused, its status, the message boxes and the files it wrote.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace hyxel::tool {

struct ExportOutcome {
  bool opened = false;                // the dialog opened
  std::string refused;                // the first gadget the dialog did not take, if any
  std::string status;                 // the status text after Export
  std::vector<std::string> messages;  // message boxes shown
  std::vector<std::string> written;   // files created or replaced, in name order
  std::vector<std::string> sources;   // the entries of the source or object menu
};

// Modification stamps of the files in a folder, to tell afterwards which ones were written.
using FileStamps = std::map<std::string, std::filesystem::file_time_type>;
FileStamps StampFiles(const std::string& folder);
// The files of `folder` whose names begin with `prefix` and that are new or changed since
// `before`, in name order.
std::vector<std::string> ChangedFiles(const std::string& folder, const std::string& prefix,
                                      const FileStamps& before);

// The files a particle or mesh exporter writes: where, named how, and which frames.
struct FileSeriesOptions {
  std::string folder;
  std::string name;  // the file name prefix
  std::int32_t digits = 5;
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t step = 1;
};

// The gadgets of an exporter dialog that take a FileSeriesOptions.
struct FileSeriesGadgets {
  std::int32_t folder = 0;
  std::int32_t name = 0;
  std::int32_t digits = 0;
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t step = 0;
};

// The gadgets of a modal exporter dialog that a run reads and presses.
struct ModalExporter {
  std::int32_t command = 0;  // plug-in ID of the command
  std::int32_t menu = 0;     // the source or object menu
  std::int32_t exportButton = 0;
  std::int32_t status = 0;
  FileSeriesGadgets files;
};

// Records the first gadget a dialog did not take (`done` false), by what it was for.
using TakeGadget = std::function<void(bool done, const char* what)>;

// Enters `series` into the exporter's file gadgets.
void EnterFileSeries(host::Dialog& d, const TakeGadget& take, const FileSeriesGadgets& gadgets,
                     const FileSeriesOptions& series);

// Runs the exporter's command: its dialog opens, `fill` sets the gadgets, Export is pressed
// unless a gadget was refused (the user cancels then); answers what the dialog showed and the
// files of `series` that the run wrote.
ExportOutcome RunModalExport(host::Host& host, const ModalExporter& exporter,
                             const FileSeriesOptions& series,
                             const std::function<void(host::Dialog&, const TakeGadget&)>& fill);

}  // namespace hyxel::tool
