// Registering node plug-ins: an object or shader record allocates only instances of its
// kind's class, so its slots reach that class without a check at every call.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/host.h"
#include "plugin/host_api.h"
#include "plugin/plugin_registration.h"

namespace hyxel {
namespace {

// An object that answers its dimension with a radius of its own.
class SizedObject : public ObjectData {
 public:
  void GetDimension(HostObject, HostVector* center, HostVector* radius) override {
    *center = HostVector(1, 2, 3);
    *radius = HostVector(4, 5, 6);
  }
};

class SizedShader : public ShaderData {};

// A node of no particular kind.
class PlainNode : public NodeData {};

class PluginRegistrationTest : public ::testing::Test {
 protected:
  PluginRegistrationTest() { SetHostApi(host.table()); }
  ~PluginRegistrationTest() override { SetHostApi(nullptr); }

  bool Register(std::int32_t kind, std::int32_t id, NodeAllocator allocator) {
    NodePluginInfo plugin;
    plugin.kind = kind;
    plugin.id = id;
    plugin.name = "test " + std::to_string(id);
    plugin.allocator = allocator;
    return RegisterNodePlugin(plugin, nullptr);
  }

  bool ConsoleSays(const std::string& text) const {
    const auto& lines = host.consoleLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != line.npos; });
  }

  host::Host host;
};

TEST_F(PluginRegistrationTest, ObjectSlotsReachTheObjectTheRecordAllocated) {
  ASSERT_TRUE(Register(HX_PLUGIN_OBJECT, 1900001, AllocateNodeData<SizedObject>));
  host::Node* node = host.Alloc(1900001);
  ASSERT_NE(node, nullptr);
  HxVector center{0, 0, 0}, radius{0, 0, 0};
  node->plugin()->nodeClass->get_dimension(node->instance(), reinterpret_cast<HxNode*>(node),
                                           &center, &radius);
  EXPECT_EQ(center.z, 3);
  EXPECT_EQ(radius.x, 4);
}

TEST_F(PluginRegistrationTest, ARecordWhoseAllocatorMakesAnotherKindAllocatesNothing) {
  struct Case {
    std::int32_t kind;
    std::int32_t id;
    NodeAllocator allocator;
    bool allocates;
  };
  const Case cases[] = {
      {HX_PLUGIN_OBJECT, 1900011, AllocateNodeData<PlainNode>, false},
      {HX_PLUGIN_OBJECT, 1900012, AllocateNodeData<SizedShader>, false},
      {HX_PLUGIN_SHADER, 1900013, AllocateNodeData<SizedObject>, false},
      {HX_PLUGIN_SHADER, 1900014, AllocateNodeData<SizedShader>, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(Register(c.kind, c.id, c.allocator));
    EXPECT_EQ(host.Alloc(c.id) != nullptr, c.allocates);
  }
  EXPECT_TRUE(ConsoleSays("an instance of another kind"));
}

}  // namespace
}  // namespace hyxel
