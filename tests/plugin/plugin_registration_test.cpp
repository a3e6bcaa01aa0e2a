// Registering node plug-ins: an object, shader, operator or material record allocates only
// instances of its kind's class, so its slots reach that class without a check at every call.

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
  // All six numbers differ, so a test can tell the center from the radius and one axis from
  // another.
  void GetDimension(HostObject, HostVector* center, HostVector* radius) override {
    *center = HostVector(1, 2, 3);
    *radius = HostVector(4, 5, 6);
  }
};

// Overrides nothing; it gives the tests an instance of the shader kind to allocate.
class SizedShader : public ShaderData {};

// A material that asks for no further calculation, and an operator with an answer of its own.
class FinalMaterial : public MaterialData {
 public:
  bool CalcFurther(HostNode, HxMaterialSample&) override { return false; }
};

// Adds 40 to the query, so an answer shows both that this override ran and that the argument
// arrived.
class AnsweringOperator : public GvOperatorData {
 public:
  std::int32_t OperatorQuery(HostNode, std::int32_t query) override { return query + 40; }
};

// A node of no particular kind.
class PlainNode : public NodeData {};

// Gives each test a fresh host, so plug-ins registered and console lines printed by one test are
// not seen by the next.
class PluginRegistrationTest : public ::testing::Test {
 protected:
  PluginRegistrationTest() { SetHostApi(host.table()); }
  ~PluginRegistrationTest() override { SetHostApi(nullptr); }

  // Builds a record from the three things the tests vary and passes on the registration's own
  // result. The name is made from the id, which keeps records apart in messages.
  bool Register(std::int32_t kind, std::int32_t id, NodeAllocator allocator) {
    NodePluginInfo plugin;
    plugin.kind = kind;
    plugin.id = id;
    plugin.name = "test " + std::to_string(id);
    plugin.allocator = allocator;
    return RegisterNodePlugin(plugin, nullptr);
  }

  // Looks for the text inside any console line printed so far, so the rest of the message may
  // change without breaking a test.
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
  // Calls the slot as the host would, with the instance, the raw node and plain vectors. The
  // result is right only if the slot turns the instance back into a SizedObject and calls its
  // override.
  node->plugin()->nodeClass->get_dimension(node->instance(), reinterpret_cast<HxNode*>(node),
                                           &center, &radius);
  EXPECT_EQ(center.z, 3);
  EXPECT_EQ(radius.x, 4);
}

TEST_F(PluginRegistrationTest, MaterialAndOperatorSlotsReachTheInstanceTheRecordAllocated) {
  ASSERT_TRUE(Register(HX_PLUGIN_MATERIAL, 1900002, AllocateNodeData<FinalMaterial>));
  ASSERT_TRUE(Register(HX_PLUGIN_OPERATOR, 1900003, AllocateNodeData<AnsweringOperator>));
  host::Node* material = host.Alloc(1900002);
  host::Node* op = host.Alloc(1900003);
  ASSERT_NE(material, nullptr);
  ASSERT_NE(op, nullptr);
  HxMaterialSample sample{};
  // The default material answers 1 (calculate further); this one answers 0.
  EXPECT_EQ(material->plugin()->nodeClass->calculate_further(
                material->instance(), reinterpret_cast<HxNode*>(material), &sample),
            0);
  // The query is 2, so the override answers 2 + 40 = 42.
  EXPECT_EQ(
      op->plugin()->nodeClass->operator_query(op->instance(), reinterpret_cast<HxNode*>(op), 2),
      42);
  // Frees the nodes while the wrapper's table is still installed; the fixture clears it
  // afterwards.
  host.Free(material);
  host.Free(op);
}

TEST_F(PluginRegistrationTest, ARecordWhoseAllocatorMakesAnotherKindAllocatesNothing) {
  struct Case {
    std::int32_t kind;
    std::int32_t id;
    NodeAllocator allocator;
    bool allocates;
  };
  // Shader, operator and material each have a matching row besides the wrong ones, so a check that
  // refused everything would fail too. The matching object is covered by the slot test above. Some
  // wrong rows use a plain node and others a valid class of a different kind, since both have to
  // be refused.
  const Case cases[] = {
      {HX_PLUGIN_OBJECT, 1900011, AllocateNodeData<PlainNode>, false},
      {HX_PLUGIN_OBJECT, 1900012, AllocateNodeData<SizedShader>, false},
      {HX_PLUGIN_SHADER, 1900013, AllocateNodeData<SizedObject>, false},
      {HX_PLUGIN_SHADER, 1900014, AllocateNodeData<SizedShader>, true},
      {HX_PLUGIN_OPERATOR, 1900015, AllocateNodeData<PlainNode>, false},
      {HX_PLUGIN_OPERATOR, 1900016, AllocateNodeData<FinalMaterial>, false},
      {HX_PLUGIN_OPERATOR, 1900017, AllocateNodeData<AnsweringOperator>, true},
      {HX_PLUGIN_MATERIAL, 1900018, AllocateNodeData<AnsweringOperator>, false},
      {HX_PLUGIN_MATERIAL, 1900019, AllocateNodeData<SizedShader>, false},
      {HX_PLUGIN_MATERIAL, 1900020, AllocateNodeData<FinalMaterial>, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Registration succeeds even for a wrong allocator: what it makes is judged when a node is
    // requested, and the mismatch then shows as a null node.
    ASSERT_TRUE(Register(c.kind, c.id, c.allocator));
    EXPECT_EQ(host.Alloc(c.id) != nullptr, c.allocates);
  }
  // The console keeps its lines across the loop, so this holds once one of the refusals has been
  // reported.
  EXPECT_TRUE(ConsoleSays("an instance of another kind"));
}

}  // namespace
}  // namespace hyxel
