#pragma once
// The sub-commands of `hyxel`. Each lives in its own file under commands/ and registers
// itself with HYXEL_REGISTER_COMMAND; main() only parses and dispatches.

#include <CLI/CLI.hpp>
#include <functional>

namespace hyxel::tool {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitBadUsage = 2;

// Adds a sub-command to `app`; the callback it installs stores its exit code in `exitCode`.
using CommandSetup = std::function<void(CLI::App& app, int& exitCode)>;

void RegisterCommand(CommandSetup setup);
void SetUpCommands(CLI::App& app, int& exitCode);

struct CommandRegistrar {
  explicit CommandRegistrar(CommandSetup setup) { RegisterCommand(std::move(setup)); }
};

}  // namespace hyxel::tool

#define HYXEL_REGISTER_COMMAND(name, setup) \
  static const ::hyxel::tool::CommandRegistrar hyxelCommandRegistrar_##name(setup)
