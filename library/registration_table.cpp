// The registration of the eleven plug-ins, in their fixed order.

#include "library/registration_table.h"

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/host_api.h"
#include "plugin/plugin_registration.h"
#include "plugin/plugin_resource.h"
#include "source/meshes/hxmeltmaterial.h"
#include "source/meshes/hxmeshexporter.h"
#include "source/meshes/hxmeshimporter.h"
#include "source/particles/hxparticleexporter.h"
#include "source/particles/hxparticleimporter.h"
#include "source/particles/hxparticlenode.h"
#include "source/particles/hxparticleshader.h"
#include "source/sd/hxsdanim.h"
#include "source/sd/hxsdexporter.h"
#include "source/sd/hxsdimporter.h"
#include "source/sd/hxsdreader.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

constexpr std::int32_t kDiskLevel = 0;
constexpr std::int32_t kOperatorClass = 1001111;
constexpr std::int32_t kOperatorGroup = 1001117;
constexpr std::int32_t kMaterialCategoryName = 1003;

using CommandFactory = std::unique_ptr<CommandData> (*)();

// Gives the table a plain function pointer for each command class, so that an instance is made
// only when its entry is registered.
template <class T>
std::unique_ptr<CommandData> MakeCommand() {
  return std::make_unique<T>();
}

// One row of the table. `kind` decides which of the last two fields is used: `command` for
// HX_PLUGIN_COMMAND, `allocator` for the other kinds; the unused one is null. `id` is also the
// number under which the plug-in's name string is looked up.
struct PluginEntry {
  std::int32_t kind;
  std::int32_t id;
  std::int32_t info;
  const char* description;  // null: none
  const char* icon;         // null: registered without an icon
  NodeAllocator allocator;  // node plug-ins
  CommandFactory command;   // commands
};

// Rows are filled by position, so a new field in PluginEntry must be added to each row in the same
// place.
const PluginEntry kPlugins[] = {
    {HX_PLUGIN_OBJECT, 1026261, 4, "HX_Particle_Importer", "HX_Particle_Importer.png",
     AllocateNodeData<HXParticleImporter>, nullptr},
    {HX_PLUGIN_COMMAND, 1026262, 0, nullptr, "HX_Particle_Exporter.png", nullptr,
     MakeCommand<HXParticleExporter>},
    {HX_PLUGIN_OPERATOR, 1026267, 0x10, "HX_Particle_Node", "HX_Particle_Importer.png",
     AllocateNodeData<HXParticleNode>, nullptr},
    {HX_PLUGIN_COMMAND, 1026263, 0, nullptr, "HX_SD_Importer.png", nullptr,
     MakeCommand<HXSDImporter>},
    {HX_PLUGIN_OBJECT, 1026265, 268435457, "HX_SD_Anim", "HX_SD_Importer.png",
     AllocateNodeData<HXSDAnim>, nullptr},
    {HX_PLUGIN_OBJECT, 1028472, 268435460, "HX_SD_Reader", "HX_SD_Importer.png",
     AllocateNodeData<HXSDReader>, nullptr},
    {HX_PLUGIN_COMMAND, 1026264, 0, nullptr, "HX_SD_Exporter.png", nullptr,
     MakeCommand<HXSDExporter>},
    {HX_PLUGIN_OBJECT, 1026266, 4, "HX_Mesh_Importer", "HX_Mesh_Importer.png",
     AllocateNodeData<HXMeshImporter>, nullptr},
    {HX_PLUGIN_COMMAND, 1026928, 0, nullptr, "HX_Mesh_Exporter.png", nullptr,
     MakeCommand<HXMeshExporter>},
    {HX_PLUGIN_MATERIAL, 1031575, 0, "HX_MeltMaterial", nullptr, AllocateNodeData<HXMeltMaterial>,
     nullptr},
    {HX_PLUGIN_SHADER, 1031723, 0, "HX_ParticleShader", nullptr, AllocateNodeData<HXParticleShader>,
     nullptr},
};

// Asks the host for its own text, so it needs the host table to be set.
std::string MaterialCategoryPrefix() {
  return ReadHostText([](char* buffer, int capacity) {
    return HostApi()->registration->default_name(kMaterialCategoryName, buffer, capacity);
  });
}

// The library's folder, then "res", then the icon file.
std::string IconPath(const char* file) {
  constexpr std::size_t kNoLimit = std::string::npos;
  // JoinPath takes the part to append first and the folder second. A join that fails gives an
  // empty text here instead of stopping.
  const std::string resources = JoinPath("res", LibraryFolder(), kNoLimit).value_or("");
  return JoinPath(file, resources, kNoLimit).value_or("");
}

// Loads the icon, then the name, then hands the entry to the command or the node registration. The
// order matters: an icon that can't be loaded fails the start even for an entry that has no name.
bool Register(const PluginEntry& entry) {
  // Stays null for an entry without an icon, and the registration calls then receive a null
  // bitmap.
  std::unique_ptr<HostBitmap> icon;
  if (entry.icon != nullptr) {
    icon = std::make_unique<HostBitmap>();
    if (!icon->Load(IconPath(entry.icon))) return false;  // the bitmap goes with `icon`
  }
  std::string name = LoadPluginString(entry.id);
  if (name.empty()) return true;  // no name: left out, and the start goes on
  if (entry.kind == HX_PLUGIN_COMMAND) {
    // The command object is created only at this point, so an entry that was left out or failed
    // earlier never constructs one. Ownership moves into the call.
    return RegisterCommandPlugin(entry.id, name, entry.info, icon.get(), "", entry.command());
  }
  // The prefix is added after the test for an empty name; added earlier, it would make a missing
  // name look present.
  if (entry.kind == HX_PLUGIN_MATERIAL) name = MaterialCategoryPrefix() + name;
  NodePluginInfo plugin;
  plugin.kind = entry.kind;
  plugin.id = entry.id;
  plugin.name = name;
  plugin.info = entry.info;
  plugin.allocator = entry.allocator;
  // The description field is text, so a null from the table becomes an empty string.
  plugin.description = entry.description ? entry.description : "";
  plugin.diskLevel = kDiskLevel;
  // Other kinds keep the defaults of NodePluginInfo for these three fields.
  if (entry.kind == HX_PLUGIN_OPERATOR) {
    plugin.operatorClass = kOperatorClass;
    plugin.operatorGroup = kOperatorGroup;
    plugin.owner = 0;
  }
  return RegisterNodePlugin(plugin, icon.get());
}

}  // namespace

bool RegisterAllPlugins() {
  for (const PluginEntry& entry : kPlugins) {
    // Entries registered before the failing one are not taken back here; the caller only learns
    // that the start failed.
    if (!Register(entry)) return false;
  }
  return true;
}

}  // namespace hyxel
