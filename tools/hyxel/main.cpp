// hyxel: inspect, check and play the simulator's caches from the command line.

#include <algorithm>
#include <exception>
#include <iostream>

#include "tools/hyxel/command.h"

namespace hyxel::tool {

namespace {

// The list is a local static, built on the first call. RegisterCommand therefore also works from
// the initializer of a static object in another source file, whatever order those run in.
std::vector<CommandSetup>& Commands() {
  static std::vector<CommandSetup> commands;
  return commands;
}

}  // namespace

void RegisterCommand(CommandSetup setup) {
  Commands().push_back(std::move(setup));
}

void SetUpCommands(CLI::App& app, int& exitCode) {
  // Setups run in the order of registration, and each gets the same exitCode, the variable that
  // main returns after a parse without exceptions.
  for (const auto& setup : Commands()) setup(app, exitCode);
}

}  // namespace hyxel::tool

namespace {

// What `hyxel` alone prints: the commands and where to read more.
void PrintCommands(const CLI::App& app) {
  std::cout << app.get_description() << "\n\nUsage: hyxel COMMAND [OPTIONS]\n\nCommands:\n";
  std::size_t width = 0;
  // An empty filter makes get_subcommands list every command of the app; without an argument, as
  // in main, it lists those found on the command line.
  for (const CLI::App* command : app.get_subcommands({})) {
    width = std::max(width, command->get_name().size());
  }
  for (const CLI::App* command : app.get_subcommands({})) {
    std::cout << "  " << command->get_name()
              << std::string(width - command->get_name().size() + 2, ' ')
              << command->get_description() << "\n";
  }
  std::cout << "\nRun 'hyxel COMMAND --help' for the options of a command.\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hyxel::tool;
  CLI::App app{"hyxel: read, check, convert and play Hyxel simulator caches"};
  // Zero commands must pass the parser, or `hyxel` alone would end as a parse error and never
  // reach PrintCommands.
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", "hyxel " HYXEL_VERSION);
  int exitCode = kExitOk;
  SetUpCommands(app, exitCode);
  try {
    app.parse(argc, argv);
    if (app.get_subcommands().empty()) {
      PrintCommands(app);
      return kExitBadUsage;
    }
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version; exit prints their text and returns 0, which has
    // to stay a success.
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitBadUsage;
  } catch (const std::exception& e) {
    std::cerr << "hyxel: " << e.what() << "\n";
    return kExitBadInput;
  }
  return exitCode;
}
