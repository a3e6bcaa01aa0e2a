// hyxel: inspect, check and play the simulator's caches from the command line.

#include <exception>
#include <iostream>

#include "tools/hyxel/command.h"

namespace hyxel::tool {

namespace {

std::vector<CommandSetup>& Commands() {
  static std::vector<CommandSetup> commands;
  return commands;
}

}  // namespace

void RegisterCommand(CommandSetup setup) {
  Commands().push_back(std::move(setup));
}

void SetUpCommands(CLI::App& app, int& exitCode) {
  for (const auto& setup : Commands()) setup(app, exitCode);
}

}  // namespace hyxel::tool

int main(int argc, char** argv) {
  using namespace hyxel::tool;
  CLI::App app{"hyxel: read, check and play Hyxel simulator caches"};
  app.require_subcommand(1);
  int exitCode = kExitOk;
  SetUpCommands(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitBadUsage;
  } catch (const std::exception& e) {
    std::cerr << "hyxel: " << e.what() << "\n";
    return kExitBadInput;
  }
  return exitCode;
}
