// The host's node graphs: value conversion, connections and what a freed node leaves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/graph.h"
#include "host/host.h"

namespace hyxel::host {
namespace {

// Checks how node graphs convert values, which connections they accept and what is left when a
// node is freed. Conversion is a plain table run through one function and needs no host. The
// connection tests share a fixture that starts a host with the plug-in library, puts a graph tag
// on an object and adds two nodes of this type, whose ports they then join. The library has to
// load before the nodes are made, so the fixture checks that first.
constexpr std::int32_t kParticleNode = 1026267;

TEST(GraphTest, ValuesConvertOnlyWhereTheyKeepTheirMeaning) {
  struct Case {
    GraphValue value;
    std::int32_t to;
    GraphValue expected;
  };
  // An empty result means that the value can't be converted. A real loses its fraction, so 2.9
  // becomes 2, but 1e12 exceeds the largest 32-bit integer, 2147483647, and NaN has no integer at
  // all, so both are refused. A particle converts to and from an integer but not to a real.
  const Case cases[] = {
      {std::int32_t{7}, HX_VALUE_REAL, 7.0},
      {2.9, HX_VALUE_INT32, std::int32_t{2}},
      {std::int32_t{4}, HX_VALUE_PARTICLE, GraphParticle{4}},
      {GraphParticle{4}, HX_VALUE_INT32, std::int32_t{4}},
      {HxVector{1, 2, 3}, HX_VALUE_VECTOR, HxVector{1, 2, 3}},
      {HxVector{1, 2, 3}, HX_VALUE_REAL, std::monostate{}},
      {1.0, HX_VALUE_VECTOR, std::monostate{}},
      {std::string("a"), HX_VALUE_INT32, std::monostate{}},
      {1e12, HX_VALUE_INT32, std::monostate{}},
      {std::numeric_limits<double>::quiet_NaN(), HX_VALUE_INT32, std::monostate{}},
      {GraphParticle{4}, HX_VALUE_REAL, std::monostate{}},
  };
  for (const Case& c : cases) {
    const GraphValue got = ConvertGraphValue(c.value, c.to);
    // This has to stop the test on a mismatch, because std::get below throws when the other value
    // holds a different type. Cases with an empty result are fully checked here and match none of
    // the branches.
    ASSERT_EQ(got.index(), c.expected.index()) << GraphValueType(c.value) << " to " << c.to;
    if (const auto* v = std::get_if<HxVector>(&got)) {
      const HxVector& e = std::get<HxVector>(c.expected);
      EXPECT_TRUE(v->x == e.x && v->y == e.y && v->z == e.z);
    } else if (const auto* i = std::get_if<std::int32_t>(&got)) {
      EXPECT_EQ(*i, std::get<std::int32_t>(c.expected));
    } else if (const auto* r = std::get_if<double>(&got)) {
      EXPECT_EQ(*r, std::get<double>(c.expected));
    } else if (const auto* p = std::get_if<GraphParticle>(&got)) {
      EXPECT_EQ(p->id, std::get<GraphParticle>(c.expected).id);
    }
  }
}

class GraphConnectionTest : public ::testing::Test {
 public:
  // The result is only stored, because gtest's ASSERT macros can't be used in a constructor. SetUp
  // checks it before anything else.
  GraphConnectionTest() { started = host.Start(HYXEL_PLUGIN_LIBRARY); }
  void SetUp() override {
    ASSERT_TRUE(started);
    op = host.Alloc(HX_TYPE_NULL);
    doc.InsertLast(op);
    graph = GraphOf(host.MakeTag(op, HX_TYPE_TAG_GRAPH, nullptr));
    ASSERT_NE(graph, nullptr);
    a = graph->AddNode(kParticleNode);
    b = graph->AddNode(kParticleNode);
    ASSERT_TRUE(a && b);
  }
  GraphPort* Out(Node* n) { return graph->FindPort(n, HX_PORT_OUTPUT, 8002); }
  // Adds the input the first time it is asked for and finds the same port afterwards, so repeated
  // calls for one node speak of one connection point.
  GraphPort* In(Node* n) {
    GraphPort* port = graph->FindPort(n, HX_PORT_INPUT, 8000);
    return port ? port : graph->AddPort(n, HX_PORT_INPUT, 8000);
  }

  // Must stay above the document, whose initialiser calls it: members are set up in the order of
  // their declaration.
  Host host;
  bool started = false;
  Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  Node* op = nullptr;
  Graph* graph = nullptr;
  Node* a = nullptr;
  Node* b = nullptr;
};

TEST_F(GraphConnectionTest, ConnectionsRunFromAnOutputToAnInputOfAnotherNodeWithoutLoops) {
  EXPECT_FALSE(graph->Connect(Out(a), In(a))) << "a node feeding itself";
  EXPECT_FALSE(graph->Connect(In(a), In(b))) << "from an input";
  EXPECT_FALSE(graph->Connect(Out(a), Out(b))) << "into an output";
  // This connection has to stand before the next check, which would lead from b back to a and
  // close the loop.
  ASSERT_TRUE(graph->Connect(Out(a), In(b)));
  EXPECT_FALSE(graph->Connect(Out(b), In(a))) << "a loop";
  EXPECT_EQ(graph->SourceOf(*In(b)), Out(a));

  // A second source replaces the first.
  ASSERT_TRUE(graph->Connect(graph->FindPort(a, HX_PORT_OUTPUT, 8001), In(b)));
  EXPECT_EQ(graph->SourceOf(*In(b))->id, 8001);
}

TEST_F(GraphConnectionTest, AFreedNodeLeavesTheGraphAndItsConnections) {
  ASSERT_TRUE(graph->Connect(Out(a), In(b)));
  // The node is freed through the host, not through the graph, so the graph has to learn of it and
  // drop both the node and its connection.
  host.Free(a);
  EXPECT_EQ(graph->Nodes(), std::vector<Node*>{b});
  EXPECT_EQ(graph->SourceOf(*In(b)), nullptr);
  host.ExecuteGraph(&graph->tag());  // b alone: it finds no group, and nothing breaks
  // The one error names b, the node that failed, so the run reported the problem and still came to
  // its end.
  ASSERT_EQ(graph->errors().size(), 1u);
  EXPECT_EQ(graph->errors()[0].node, b);
}

}  // namespace
}  // namespace hyxel::host
