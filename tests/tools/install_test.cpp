// hyxel as a user meets it: installed with `cmake --install`, finding its plug-in library
// from its own folder, from --library or from HYXEL_PLUGIN_LIBRARY; its version and its
// list of commands.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using testing::RunHyxel;
using testing::TempDir;

// Installs the build into a temporary folder and drives the installed program through a shell,
// then checks the version and command list through RunHyxel. The install test is one chain:
// install, run from an unrelated folder, copy the library folder away, delete the original, and
// try the other ways of naming a library. Each step needs the files the previous one left, so the
// order matters. BinaryDir names the build folder for `cmake --install`, with the current folder
// as the fallback.
std::string BinaryDir() {
  const char* binary = std::getenv("HYXEL_BINARY_DIR");
  return binary != nullptr ? binary : ".";
}

// Runs a shell command line, capturing stdout and stderr together.
testing::HyxelRun Shell(const std::string& line) {
  TempDir dir;
  const std::string out = dir.File("out");
  // The redirection belongs to the last command of the line, so the command under test has to come
  // last, and after a leading `cd` the output path must still be valid.
  const int status = std::system((line + " >" + out + " 2>&1").c_str());
  // A program ended by a signal has no exit code and becomes -1. The err field stays empty because
  // both streams are in out.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::ReadText(out), ""};
}

TEST(InstallTest, AnInstalledHyxelFindsItsLibraryAndPlaysTheDemo) {
  TempDir prefix;
  const auto install =
      Shell("cmake --install " + BinaryDir() + " --prefix " + prefix.path().string());
  ASSERT_EQ(install.exitCode, 0) << install.out;
  const std::string hyxel = prefix.File("bin/hyxel");
  ASSERT_TRUE(std::filesystem::exists(prefix.File("lib/hyxel/libhyxel_plugin.so")));
  ASSERT_TRUE(std::filesystem::is_directory(prefix.File("lib/hyxel/res")));

  // Run from an unrelated folder, as a user would.
  TempDir elsewhere;
  const std::string in = "cd " + elsewhere.path().string() + " && ";
  const auto plugins = Shell(in + hyxel + " plugins");
  EXPECT_EQ(plugins.exitCode, 0) << plugins.out;
  EXPECT_NE(plugins.out.find("library: " + prefix.File("lib/hyxel/libhyxel_plugin.so")),
            std::string::npos)
      << plugins.out;
  EXPECT_NE(plugins.out.find("plugins: 11 entries"), std::string::npos) << plugins.out;
  const auto demo = Shell(in + hyxel + " demo --out frames");
  EXPECT_EQ(demo.exitCode, 0) << demo.out;
  EXPECT_NE(demo.out.find("the frames are in frames\n"), std::string::npos) << demo.out;
#ifdef HYXEL_TEST_VDB
  // The .vdb writer is in the module installed beside the plug-in library, loaded only then.
  ASSERT_TRUE(std::filesystem::exists(prefix.File("lib/hyxel/libhyxel_writers.so")));
  const auto vdb = Shell(in + hyxel + " convert frames/splash_00003.bin splash.vdb");
  EXPECT_EQ(vdb.exitCode, 0) << vdb.out;
  EXPECT_GT(std::filesystem::file_size(elsewhere.File("splash.vdb")), 0u);
#endif
  // The health plot is drawn by the installed Python package.
  EXPECT_NE(demo.out.find("health plot of the sequence (hyxel stats --plot): "
                          "frames/splash_health.png"),
            std::string::npos)
      << demo.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere.File("frames/splash_health.png")));

  // A relative --library is taken from the current folder; the variable sets the default.
  std::filesystem::copy(prefix.File("lib/hyxel"), elsewhere.File("copy"),
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(prefix.File("lib"));
  const auto missing = Shell(in + hyxel + " plugins");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("no plug-in library beside the program"), std::string::npos)
      << missing.out;
#ifdef HYXEL_TEST_VDB
  const auto noModule = Shell(in + hyxel + " convert frames/splash_00003.bin gone.vdb");
  EXPECT_EQ(noModule.exitCode, 1);
  EXPECT_NE(noModule.out.find("gone.vdb: the writer module is not beside the program (looked for"),
            std::string::npos)
      << noModule.out;
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("gone.vdb")));
#endif
  const std::string copied = elsewhere.File("copy/libhyxel_plugin.so");
  struct Case {
    std::string line;
    int exitCode;
    std::string seen;
  };
  const Case cases[] = {
      {hyxel + " plugins --library copy/libhyxel_plugin.so", 0, "library: " + copied},
      {"cd copy && " + hyxel + " plugins --library libhyxel_plugin.so", 0, "library: " + copied},
      {"HYXEL_PLUGIN_LIBRARY=copy/libhyxel_plugin.so " + hyxel + " plugins", 0,
       "library: " + copied},
      {"HYXEL_PLUGIN_LIBRARY=nothing.so " + hyxel + " demo --out f", 1,
       "nothing.so (from HYXEL_PLUGIN_LIBRARY): no such plug-in library"},
      {hyxel + " import --library nothing.so x.bin", 1,
       "nothing.so (from --library): no such plug-in library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto run = Shell(in + c.line);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    EXPECT_NE(run.out.find(c.seen), std::string::npos) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("f")));  // refused before writing
}

TEST(InstallTest, VersionAndTheListOfCommands) {
  const auto version = RunHyxel("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "hyxel 2.4.2\n");
  const auto bare = RunHyxel("");
  EXPECT_EQ(bare.exitCode, 2);
  for (const char* command :
       {"info", "dump", "check", "stats", "convert", "import", "demo", "plugins"}) {
    EXPECT_NE(bare.out.find("\n  " + std::string(command) + " "), std::string::npos) << command;
  }
  EXPECT_NE(bare.out.find("Run 'hyxel COMMAND --help'"), std::string::npos) << bare.out;
}

}  // namespace
}  // namespace hyxel
