// hyxel plugins: load the plug-in library through the reference host and list what
// registered.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "host/host.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/plugin_library_path.h"

namespace hyxel::tool {

namespace {

// Starts the reference host with the plug-in library found and turns its list of registered
// plug-ins into one document, printed as JSON or text. The library path has to be resolved first,
// and a failure there or in the host's start ends the command before anything goes to standard
// output. The parsed options live in a shared object that the command's callback holds until it
// runs.
struct PluginsArguments {
  std::string library;
  bool json = false;
};

// Keeps the last part of the path, so res/icons/mesh.tif gives mesh.tif and the listing does not
// depend on the folder the icon lies in.
std::string IconFile(const host::Bitmap& icon) {
  return std::filesystem::path(icon.path).filename().string();
}

int ListPlugins(const PluginsArguments& args) {
  std::string error;
  const std::string library = FindPluginLibrary(args.library, error);
  if (library.empty()) {
    std::cerr << "hyxel: plugins: " << error << "\n";
    return kExitBadInput;
  }
  host::Host host;
  if (!host.Start(library)) {
    for (const std::string& error : host.errors()) std::cerr << "hyxel: " << error << "\n";
    return kExitBadInput;
  }
  Json plugins = Json::array();
  for (const auto& plugin : host.plugins()) {
    // A plug-in without an icon still gets the icon key, with an empty string, so the entries all
    // have the same shape.
    plugins.push_back({{"id", plugin->id},
                       {"kind", host::PluginKindName(plugin->kind)},
                       {"name", plugin->name},
                       {"description", plugin->description},
                       {"icon", plugin->icon ? IconFile(*plugin->icon) : std::string()}});
  }
  const Json document = {{"library", library}, {"plugins", plugins}};
  if (args.json) {
    PrintJson(document, std::cout);
  } else {
    PrintAsText(document, std::cout);
  }
  return kExitOk;
}

void SetUpPlugins(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<PluginsArguments>();
  CLI::App* command =
      app.add_subcommand("plugins", "Load the plug-in library in the reference host and list it");
  command->add_option("--library", args->library, HYXEL_PLUGIN_LIBRARY_HELP);
  command->add_flag("--json", args->json, "Print one JSON object");
  command->callback([args, &exitCode] { exitCode = ListPlugins(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(plugins, SetUpPlugins);

}  // namespace hyxel::tool
