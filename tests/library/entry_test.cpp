// The library's entry, its answers and the eleven registrations.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "tests/library/library_copy.h"

namespace hyxel::host {
namespace {

using testing::kPluginLibrary;
using testing::LibraryCopy;

// Exercises the built plug-in library from outside: its exported symbol, the answers of its entry
// to raw actions, and what a full start registers in the host. Tests of missing or broken
// resources first take a LibraryCopy and damage that, so the build's own folder stays as it is,
// then start on the copy. Two tests go through the shell instead, where RunCommand returns the
// text and exit status of a tool. MessageId packs a number into the pointer argument that the
// entry's message action takes.
void* MessageId(std::intptr_t id) {
  return reinterpret_cast<void*>(id);
}

// Runs a shell command; answers its output (standard error included) and exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {output, -1};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // pclose waits for the command and returns a wait status, not the exit code. WEXITSTATUS has a
  // meaning only when WIFEXITED holds, so any other ending answers -1.
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(PluginLibraryTest, ExportsOnlyItsEntry) {
  std::istringstream lines(
      RunCommand(std::string(HYXEL_NM) + " -D --defined-only " + kPluginLibrary).first);
  std::set<std::string> symbols;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A defined symbol is listed as address, kind and name. Lines with fewer than three fields are
    // passed over, so an empty listing leaves the set empty and fails the comparison.
    if (fields >> address >> kind >> name) symbols.insert(name);
  }
  EXPECT_EQ(symbols, std::set<std::string>{"c4d_main"});
}

TEST(EntryTest, AnswersEveryAction) {
  Host host;
  // Open and not Start, because the steps below make the entry calls themselves, the first of them
  // before any init.
  ASSERT_TRUE(host.Open(kPluginLibrary)) << host.errors().front();
  HxHostInterface old = *host.table();
  old.version = 14999;
  // The steps count on no resources being found here, which makes the resource message and the
  // init step fail further down. It is a writable array because the steps carry plain void
  // pointers.
  char folder[] = "/nowhere";
  auto* table = const_cast<HxHostInterface*>(host.table());
  // Actions outside the entry's table.
  constexpr std::int32_t kActionAfterQuery = HX_ACTION_QUERY + 1;
  constexpr std::int32_t kActionZero = 0;
  struct Step {
    const char* what;
    std::int32_t action;
    void* first;
    void* second;
    void* third;
    std::int32_t answer;
  };
  // The steps share one library state, so their order matters. Two refused inits do not count; the
  // next two answer done and raise the counter to 2, the second despite its old table and missing
  // folder. Two ends bring it back to 0, and message 0, handled in between, is unhandled again.
  const Step steps[] = {
      {"query before init", HX_ACTION_QUERY, nullptr, nullptr, nullptr, HX_ENTRY_QUERY_ANSWER},
      {"message before init", HX_ACTION_MESSAGE, MessageId(0), nullptr, nullptr,
       HX_ENTRY_UNHANDLED},
      {"too old an interface", HX_ACTION_SYSTEM_INIT, &old, nullptr, folder,
       HX_ENTRY_OLD_INTERFACE},
      {"no library folder", HX_ACTION_SYSTEM_INIT, table, nullptr, nullptr, HX_ENTRY_OLD_INTERFACE},
      {"system init", HX_ACTION_SYSTEM_INIT, table, nullptr, folder, HX_ENTRY_DONE},
      {"a second system init only counts", HX_ACTION_SYSTEM_INIT, &old, nullptr, nullptr,
       HX_ENTRY_DONE},
      {"message 0", HX_ACTION_MESSAGE, MessageId(0), nullptr, nullptr, HX_ENTRY_DONE},
      {"message 42", HX_ACTION_MESSAGE, MessageId(42), nullptr, nullptr, HX_ENTRY_UNHANDLED},
      {"resource from a folder without one", HX_ACTION_MESSAGE, MessageId(1), nullptr, nullptr,
       HX_ENTRY_UNHANDLED},
      {"start-up message", HX_ACTION_MESSAGE, MessageId(1000), nullptr, nullptr,
       HX_ENTRY_UNHANDLED},
      {"init stops at the first icon it cannot load", HX_ACTION_INIT, nullptr, nullptr, nullptr,
       HX_ENTRY_FAILED},
      {"query", HX_ACTION_QUERY, nullptr, nullptr, nullptr, HX_ENTRY_QUERY_ANSWER},
      {"an action after the query", kActionAfterQuery, nullptr, nullptr, nullptr,
       HX_ENTRY_UNHANDLED},
      {"action 0", kActionZero, nullptr, nullptr, nullptr, HX_ENTRY_UNHANDLED},
      {"end, counter 1", HX_ACTION_END, nullptr, nullptr, nullptr, HX_ENTRY_DONE},
      {"end, counter 0", HX_ACTION_END, nullptr, nullptr, nullptr, HX_ENTRY_DONE},
      {"message after the end", HX_ACTION_MESSAGE, MessageId(0), nullptr, nullptr,
       HX_ENTRY_UNHANDLED},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(host.CallMain(step.action, step.first, step.second, step.third), step.answer)
        << step.what;
  }
  // Init gave up at its first icon, so nothing was registered, and the banner appears once
  // although system init was called four times.
  EXPECT_TRUE(host.plugins().empty());
  EXPECT_EQ(host.consoleLines(), std::vector<std::string>{"== Tarvani Hyxel plug-in v2.4.2 =="});
}

TEST(EntryTest, StartRegistersTheElevenPluginsInOrder) {
  Host host;
  ASSERT_TRUE(host.Start(kPluginLibrary)) << host.errors().front();
  EXPECT_EQ(host.answers().systemInit, HX_ENTRY_DONE);
  EXPECT_EQ(host.answers().loadResource, HX_ENTRY_DONE);
  EXPECT_EQ(host.answers().init, HX_ENTRY_DONE);
  EXPECT_EQ(host.answers().started, HX_ENTRY_UNHANDLED);  // the start-up message answers false
  EXPECT_EQ(host.consoleLines(), std::vector<std::string>{"== Tarvani Hyxel plug-in v2.4.2 =="});

  struct Expected {
    std::int32_t id;
    std::int32_t kind;
    std::int32_t info;
    const char* name;
    const char* description;
    const char* icon;
  };
  // Rows stand in the order of registration, since the loop below pairs them with the host's list
  // by index. An empty icon name means the plug-in must have no icon.
  const Expected expected[] = {
      {1026261, HX_PLUGIN_OBJECT, 4, "HX Particle Importer", "HX_Particle_Importer",
       "HX_Particle_Importer.png"},
      {1026262, HX_PLUGIN_COMMAND, 0, "HX Particle Exporter", "", "HX_Particle_Exporter.png"},
      {1026267, HX_PLUGIN_OPERATOR, 0x10, "HX Particle Node", "HX_Particle_Node",
       "HX_Particle_Importer.png"},
      {1026263, HX_PLUGIN_COMMAND, 0, "HX SD Importer", "", "HX_SD_Importer.png"},
      {1026265, HX_PLUGIN_OBJECT, 268435457, "HX SD Animation", "HX_SD_Anim", "HX_SD_Importer.png"},
      {1028472, HX_PLUGIN_OBJECT, 268435460, "HX SD Reader", "HX_SD_Reader", "HX_SD_Importer.png"},
      {1026264, HX_PLUGIN_COMMAND, 0, "HX SD Exporter", "", "HX_SD_Exporter.png"},
      {1026266, HX_PLUGIN_OBJECT, 4, "HX Mesh Importer", "HX_Mesh_Importer",
       "HX_Mesh_Importer.png"},
      {1026928, HX_PLUGIN_COMMAND, 0, "HX Mesh Exporter", "", "HX_Mesh_Exporter.png"},
      {1031575, HX_PLUGIN_MATERIAL, 0, "Materials/HX Melt Material", "HX_MeltMaterial", ""},
      {1031723, HX_PLUGIN_SHADER, 0, "HX Particle Shader", "HX_ParticleShader", ""},
  };
  ASSERT_EQ(host.plugins().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const RegisteredPlugin& plugin = *host.plugins()[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(plugin.id, e.id);
    EXPECT_EQ(plugin.kind, e.kind);
    EXPECT_EQ(plugin.info, e.info);
    EXPECT_EQ(plugin.name, e.name);
    EXPECT_EQ(plugin.description, e.description);
    EXPECT_EQ(plugin.diskLevel, 0);
    // Both sides must agree: a plug-in has parameters exactly when it names a description, so the
    // commands have neither.
    EXPECT_EQ(!plugin.description.empty(), !plugin.parameters.empty());
    if (*e.icon != '\0') {
      ASSERT_NE(plugin.icon, nullptr);
      EXPECT_EQ(std::filesystem::path(plugin.icon->path).filename(), e.icon);
      EXPECT_GT(plugin.icon->width, 0);
    } else {
      EXPECT_EQ(plugin.icon, nullptr);
    }
    EXPECT_EQ(plugin.kind == HX_PLUGIN_COMMAND, plugin.commandInstance != nullptr);
  }
  const RegisteredPlugin* node = host.FindPlugin(1026267);
  EXPECT_EQ(node->operatorClass, 1001111);
  EXPECT_EQ(node->operatorGroup, 1001117);
  EXPECT_EQ(node->owner, 0);
}

TEST(EntryTest, TheHostMakesEveryNodePluginThroughItsAllocator) {
  Host host;
  ASSERT_TRUE(host.Start(kPluginLibrary));
  Document& document = host.NewDocument();
  for (const auto& plugin : host.plugins()) {
    SCOPED_TRACE(plugin->id);
    Node* node = host.Alloc(plugin->id);
    if (plugin->kind == HX_PLUGIN_COMMAND) {
      EXPECT_EQ(node, nullptr);
      // A command with a modal dialog answers how the user closed it: here without a
      // script, so the dialog is closed at once and the command answers false.
      const bool hasModalDialog =
          plugin->id == 1026262 || plugin->id == 1026263 || plugin->id == 1026928;
      EXPECT_EQ(host.ExecuteCommand(plugin->id), !hasModalDialog);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->instance(), nullptr);
    EXPECT_EQ(node->type(), plugin->id);
    EXPECT_TRUE(host.SendMessage(node, HX_MSG_PARAMETERS_CHANGED));
    if (plugin->kind == HX_PLUGIN_OBJECT) {
      // The object stays in the document for the Execute call below. Its copy is not inserted, so
      // the test frees it, as it does the other kinds of node.
      document.InsertLast(node);
      Node* copy = host.Copy(node);
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(copy->instance(), node->instance());
      host.Free(copy);
    } else {
      host.Free(node);
    }
  }
  EXPECT_TRUE(document.Execute());
  // Of the eleven plug-ins four are objects: 1026261, 1026265, 1028472 and 1026266.
  EXPECT_EQ(document.Objects().size(), 4u);
}

TEST(EntryTest, AMissingNameStringLeavesThatPluginOut) {
  LibraryCopy copy;
  const auto strings = copy.res() / "strings.txt";
  std::ifstream in(strings);
  std::string kept, line;
  while (std::getline(in, line)) {
    // rfind with position 0 tests only the start of the line, so this drops the name of 1026267.
    // The space in the pattern keeps longer numbers with the same beginning from matching.
    if (line.rfind("1026267 ", 0) != 0) kept += line + "\n";
  }
  // The same file is rewritten next, so reading must be over; the temporary stream then flushes
  // and closes at the end of its statement, before the host starts.
  in.close();
  std::ofstream(strings) << kept;

  Host host;
  ASSERT_TRUE(host.Start(copy.library()));
  EXPECT_EQ(host.plugins().size(), 10u);
  EXPECT_EQ(host.FindPlugin(1026267), nullptr);
  // 1031723 is last in the order of registration, so finding it shows that the start went on past
  // the missing name.
  EXPECT_NE(host.FindPlugin(1031723), nullptr);
}

TEST(EntryTest, AMissingIconStopsTheStartAfterThePluginsBeforeIt) {
  LibraryCopy copy;
  const auto icon = copy.res() / "HX_Mesh_Importer.png";
  std::filesystem::remove(icon);

  Host host;
  EXPECT_FALSE(host.Start(copy.library()));
  EXPECT_EQ(host.answers().init, HX_ENTRY_FAILED);
  std::vector<std::int32_t> ids;
  for (const auto& plugin : host.plugins()) ids.push_back(plugin->id);
  // The mesh importer, 1026266, is eighth in the order and the one that uses this icon. The seven
  // before it stay registered even though Start fails, and the three after it are never reached.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1026261, 1026262, 1026267, 1026263, 1026265, 1028472,
                                            1026264}));
  ASSERT_FALSE(host.errors().empty());
  EXPECT_NE(host.errors().front().find(icon.string()), std::string::npos) << host.errors().front();
}

TEST(EntryTest, BrokenResourcesStopTheStartNamingTheFile) {
  struct Case {
    const char* what;
    void (*spoil)(const std::filesystem::path& res);
    const char* named;
  };
  const Case cases[] = {
      {"no resource folder", [](const auto& res) { std::filesystem::remove_all(res); }, "res"},
      {"a bad strings line",
       [](const auto& res) { std::ofstream(res / "strings.txt", std::ios::app) << "name only\n"; },
       "strings.txt line 13"},
      {"a missing description",
       [](const auto& res) { std::filesystem::remove(res / "description/HX_SD_Reader.txt"); },
       "HX_SD_Reader.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryCopy copy;
    c.spoil(copy.res());
    Host host;
    EXPECT_FALSE(host.Start(copy.library()));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_NE(host.errors().front().find(c.named), std::string::npos) << host.errors().front();
  }
}

TEST(PluginsCommandTest, ListsWhatRegisteredOrNamesTheFileThatStoppedIt) {
  const auto [listing, listed] = RunCommand(std::string(HYXEL_TOOL) + " plugins");
  EXPECT_EQ(listed, 0) << listing;
  EXPECT_NE(listing.find("plugins: 11 entries"), std::string::npos) << listing;
  EXPECT_NE(listing.find("id=1026266 kind=object name=HX Mesh Importer "
                         "description=HX_Mesh_Importer icon=HX_Mesh_Importer.png"),
            std::string::npos)
      << listing;

  LibraryCopy copy;
  const auto icon = copy.res() / "HX_Mesh_Importer.png";
  std::filesystem::remove(icon);
  const auto [missing, failed] =
      RunCommand(std::string(HYXEL_TOOL) + " plugins --library " + copy.library());
  EXPECT_EQ(failed, 1);
  EXPECT_NE(missing.find(icon.string() + ": icon did not load"), std::string::npos) << missing;

  // A text file given as the library exists but is no shared object, so the tool must refuse it
  // and name it.
  const auto [broken, refused] = RunCommand(std::string(HYXEL_TOOL) + " plugins --library " +
                                            (copy.res() / "strings.txt").string());
  EXPECT_EQ(refused, 1);
  EXPECT_NE(broken.find("strings.txt: cannot be loaded"), std::string::npos) << broken;
}

}  // namespace
}  // namespace hyxel::host
