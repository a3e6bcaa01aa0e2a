// The particle graph node, in a graph tag on a particle importer, run by the importer's
// evaluation through the reference host's graph.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "host/graph.h"
#include "tests/source/particles/importer_fixture.h"

namespace hyxel::testing {
namespace {

// The plug-in id under which the host's graph creates the node. AddGraph uses it for the
// importer's graph, and the group name test uses it again for a graph on an ordinary object.
constexpr std::int32_t kNode = 1026267;

// Sink inputs, each fed by one output of the node.
struct Feed {
  // The three numbers must agree with the node: `output` is one of its port ids, `input` is the id
  // that Received is later asked for, and `valueType` has to suit the output, or the connection
  // made in AddGraph fails its expectation.
  std::int32_t output;
  std::int32_t input;
  std::int32_t valueType;
};
// Eight of the seventeen outputs, in order particle, position, force, number of neighbors, age,
// density, mass and id. For example, density leaves the node at 8013 and is read back with
// Received<double>(6). Tests use the input numbers directly, so renumbering an entry means
// changing those calls too.
const Feed kFeeds[] = {
    {8001, 1, HX_VALUE_PARTICLE}, {8002, 2, HX_VALUE_VECTOR}, {8004, 3, HX_VALUE_VECTOR},
    {8007, 4, HX_VALUE_INT32},    {8010, 5, HX_VALUE_REAL},   {8013, 6, HX_VALUE_REAL},
    {8015, 7, HX_VALUE_REAL},     {8017, 8, HX_VALUE_INT32},
};

// Builds a small graph on an importer and reads back what came through it. AddGraph wires the node
// to a sink, EvaluateAt fills the particle group and runs the graph, and Received picks the sink's
// values by input. Once the particles exist, a test can change them or the node and call
// host.ExecuteGraph to run the graph by itself.
class ParticleNodeTest : public ImporterTest {
 public:
  // An importer showing `ids`, with a graph tag holding the node and a sink fed by kFeeds.
  host::Node* AddGraph(const std::vector<std::int64_t>& ids) {
    op = AddImporter(WriteFrame(0, Particles(ids)));
    tag = host.MakeTag(op, HX_TYPE_TAG_GRAPH, nullptr);
    graph = host::GraphOf(tag);
    // The node goes in before the sink. The copy test relies on this order when it takes the
    // second node of the copied graph as the sink.
    node = graph->AddNode(kNode);
    sink = graph->AddNode(HX_TYPE_GRAPH_SINK);
    for (const Feed& feed : kFeeds) {
      host::GraphPort* output = graph->FindPort(node, HX_PORT_OUTPUT, feed.output);
      // The particle and position outputs already exist when the node is created, and adding a
      // port a second time yields null. So an existing port is looked up first, and only the
      // others are added.
      if (output == nullptr) output = graph->AddPort(node, HX_PORT_OUTPUT, feed.output);
      host::GraphPort* input =
          graph->AddPort(sink, HX_PORT_INPUT, feed.input, HX_PORT_VISIBLE, feed.valueType);
      EXPECT_TRUE(graph->Connect(output, input)) << feed.output;
    }
    return node;
  }
  void SetGroupName(const std::string& name) {
    // The node reads its group name from text 1001 inside the container stored under 1000. With an
    // empty name it uses the group of the importer that carries the tag.
    node->data().GetContainer(1000, true)->SetText(1001, name);
  }
  // What the sink received on `input`, one value per calculation.
  template <class T>
  std::vector<T> Received(std::int32_t input) const {
    std::vector<T> values;
    for (const host::SinkRecord& record : graph->Records(sink)) {
      for (const auto& [id, value] : record.values) {
        if (id != input) continue;
        // A value of another type fails the test here and is then left out, so the returned list
        // can be shorter than the number of records.
        EXPECT_TRUE(std::holds_alternative<T>(value)) << "input " << input;
        if (const T* v = std::get_if<T>(&value)) values.push_back(*v);
      }
    }
    return values;
  }
  // Index of the first channel with this name, or -1 if there is none.
  std::int32_t Channel(const std::string& name) {
    for (std::size_t i = 0; i < system().channels().size(); ++i) {
      if (system().channels()[i].name == name) return static_cast<std::int32_t>(i);
    }
    return -1;
  }

  // All five stay null until AddGraph has run, so each test calls it before using them.
  host::Node* op = nullptr;
  host::Node* tag = nullptr;
  host::Graph* graph = nullptr;
  host::Node* node = nullptr;
  host::Node* sink = nullptr;
};

TEST_F(ParticleNodeTest, OffersSeventeenOutputsAndItsTexts) {
  AddGraph({1});
  const std::vector<std::int32_t> expected = {8001, 8002, 8003, 8004, 8005, 8006, 8007, 8008, 8009,
                                              8010, 8011, 8012, 8013, 8014, 8015, 8016, 8017};
  EXPECT_EQ(graph->ListedPorts(node, HX_PORT_OUTPUT), expected);
  EXPECT_TRUE(graph->ListedPorts(node, HX_PORT_INPUT).empty());

  // The menu numbers its entries from the given base plus one: with 100, Particle is 101 and Id,
  // the seventeenth, is 117.
  const auto menu = graph->PortMenu(node, HX_PORT_OUTPUT, 100);
  ASSERT_EQ(menu.size(), 17u);
  const std::vector<std::string> names = {"Particle",
                                          "Position",
                                          "Velocity",
                                          "Force",
                                          "Vorticity",
                                          "Normal",
                                          "Number of Neighbors",
                                          "Texture",
                                          "Info bit",
                                          "Age",
                                          "Isolation time",
                                          "Viscosity",
                                          "Density",
                                          "Pressure",
                                          "Mass",
                                          "Temperature",
                                          "Id"};
  for (std::size_t k = 0; k < menu.size(); ++k) {
    EXPECT_EQ(menu[k].menuId, 101 + static_cast<std::int32_t>(k));
    EXPECT_EQ(menu[k].portId, expected[k]);
    EXPECT_EQ(menu[k].name, names[k]);
  }
  EXPECT_TRUE(graph->PortMenu(node, HX_PORT_INPUT).empty());

  // Creation made the particle and position outputs; the rest come from the menu.
  const auto outputs = graph->Ports(node, HX_PORT_OUTPUT);
  ASSERT_GE(outputs.size(), 2u);
  EXPECT_EQ(outputs[0]->id, 8001);
  EXPECT_EQ(outputs[0]->valueType, HX_VALUE_PARTICLE);
  EXPECT_TRUE(outputs[0]->visible);
  EXPECT_EQ(outputs[1]->name, "Position");
  // Here the entry number counts from 1 without a base, so 14 is Pressure, port 8014. kFeeds does
  // not use that output, so it is not on the node yet.
  host::GraphPort* pressure = graph->AddPortFromMenu(node, HX_PORT_OUTPUT, 14);
  ASSERT_NE(pressure, nullptr);
  EXPECT_EQ(pressure->id, 8014);
  EXPECT_EQ(pressure->valueType, HX_VALUE_REAL);
  EXPECT_EQ(graph->AddPort(node, HX_PORT_OUTPUT, 8014), nullptr) << "a port twice";
  EXPECT_EQ(graph->AddPort(node, HX_PORT_OUTPUT, 8100), nullptr) << "a port it does not have";
  // The group name input can be added by its id although neither the input list nor the input menu
  // offers it.
  host::GraphPort* group = graph->AddPort(node, HX_PORT_INPUT, 8000);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "TP Group");
  EXPECT_EQ(group->valueType, HX_VALUE_TEXT);
  EXPECT_FALSE(graph->RemovePort(node, HX_PORT_OUTPUT, 8014)) << "its ports stay";

  EXPECT_EQ(graph->Text(node, HX_OPERATOR_TITLE), "HX Node (HX_fluid)");
  EXPECT_EQ(graph->Text(node, HX_OPERATOR_TEXT), "Hyxel Particle Node Text");
  EXPECT_EQ(graph->Text(node, HX_OPERATOR_DETAILED_TEXT), "Hyxel Particle Node Detailed Text");
  const std::int32_t queries[] = {HX_OPERATOR_QUERY_SETUP_OK, HX_OPERATOR_QUERY_ITERATOR,
                                  HX_OPERATOR_QUERY_OUTPUT_MENU, HX_OPERATOR_QUERY_ADD_PORTS,
                                  HX_OPERATOR_QUERY_UNCONNECTED};
  for (std::int32_t query : queries) EXPECT_TRUE(graph->Query(node, query)) << query;
}

TEST_F(ParticleNodeTest, EachParticleReachesTheSinkWithItsStoredValues) {
  AddGraph({3, 5, 9});
  EvaluateAt(0);
  EXPECT_TRUE(graph->errors().empty());
  const std::vector<std::int32_t> ids = GroupIds();
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_EQ(graph->Records(sink).size(), 3u) << "one calculation per particle";

  // The sink must see the particles in the group's order, because the loop below pairs the k-th
  // value of every input with ids[k].
  std::vector<std::int32_t> particles;
  for (const host::GraphParticle& p : Received<host::GraphParticle>(1)) particles.push_back(p.id);
  EXPECT_EQ(particles, ids);
  const auto positions = Received<HxVector>(2);
  const auto forces = Received<HxVector>(3);
  const auto neighbors = Received<std::int32_t>(4);
  const auto ages = Received<double>(5);
  const auto densities = Received<double>(6);
  const auto masses = Received<double>(7);
  const auto fileIds = Received<std::int32_t>(8);
  ASSERT_EQ(positions.size(), 3u);
  const std::int64_t fileId[] = {3, 5, 9};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto particle = system().Find(ids[k]);
    ASSERT_TRUE(particle);
    const double f = static_cast<double>(fileId[k]);
    // Zero tolerance: the node has to pass on the host's position unchanged.
    ExpectNear(positions[k], particle->position, 0.0);
    // The fixture derives the stored values from the file id. Id 3 has force {5, 6, 7}, 9
    // neighbors, density 14 and mass 16.
    ExpectNear(forces[k], {f + 2, f + 3, f + 4});
    EXPECT_EQ(neighbors[k], fileId[k] + 6);
    EXPECT_DOUBLE_EQ(ages[k], static_cast<double>(particle->age.numerator) /
                                  static_cast<double>(particle->age.denominator));
    EXPECT_DOUBLE_EQ(densities[k], f + 11);
    EXPECT_DOUBLE_EQ(masses[k], particle->mass);
    EXPECT_DOUBLE_EQ(masses[k], f + 13);
    EXPECT_EQ(fileIds[k], fileId[k]);
  }
}

TEST_F(ParticleNodeTest, ChannelsAreFoundByNameBehindChannelsOfOthers) {
  // Channels another tool made first: the importer's come after them.
  ASSERT_EQ(system().AddChannel(HX_VALUE_VECTOR, "wind"), 0);
  ASSERT_EQ(system().AddChannel(HX_VALUE_REAL, "heat"), 1);
  AddGraph({4});
  EvaluateAt(0);
  ASSERT_GT(Channel("force"), 1);
  const std::int32_t id = GroupIds().at(0);
  // Channel 0 is where force sits when the importer's channels come first. A node reading by fixed
  // index would deliver {7, 7, 7} instead of the force of id 4, {6, 7, 8}.
  HxVector wind{7, 7, 7};
  system().SetChannelValue(id, 0, &wind, HX_CHANNEL_VALUE_VECTOR);
  host.ExecuteGraph(tag);
  // One value, although the graph has now run twice: the sink's records cover the latest run only.
  ASSERT_EQ(Received<HxVector>(3).size(), 1u);
  ExpectNear(Received<HxVector>(3)[0], {6, 7, 8});
  EXPECT_DOUBLE_EQ(Received<double>(6).at(0), 15.0);
  EXPECT_EQ(Received<std::int32_t>(4).at(0), 10);
}

TEST_F(ParticleNodeTest, AnAgeWithoutDenominatorReadsZero) {
  AddGraph({2});
  EvaluateAt(0);
  // Dividing 5 by 0 would give infinity, so the node has to treat a zero denominator separately.
  // Only the graph runs afterwards, which leaves this age in place for it to read.
  system().SetAge(GroupIds().at(0), HxTime{5, 0});
  host.ExecuteGraph(tag);
  EXPECT_EQ(Received<double>(5), std::vector<double>{0.0});
}

TEST_F(ParticleNodeTest, TheGroupNameChoosesTheGroupAndAMissingOneStopsTheGraph) {
  AddGraph({1, 2});
  host::Node* water = AddImporter(WriteFrame(0, Particles({10, 11, 12}), "water_"));
  // Renamed before the evaluation, so that the particle group made there is called Water.
  water->SetName("Water");
  EvaluateAt(0);
  ASSERT_EQ(GroupIds("Water").size(), 3u);

  SetGroupName("Water");
  host.ExecuteGraph(tag);
  std::vector<std::int32_t> read;
  for (const host::GraphParticle& p : Received<host::GraphParticle>(1)) read.push_back(p.id);
  EXPECT_EQ(read, GroupIds("Water"));

  SetGroupName("Missing");
  host.ExecuteGraph(tag);
  // One error for the whole run, not one per particle. The three records of the Water run are gone
  // as well.
  ASSERT_EQ(graph->errors().size(), 1u);
  EXPECT_EQ(graph->errors()[0].node, node);
  EXPECT_EQ(graph->errors()[0].error, HX_GRAPH_ERROR_NO_DATA);
  EXPECT_TRUE(graph->Records(sink).empty()) << "the sink never runs";

  // Without a name, a graph on an object that is not a plug-in object finds no group, not
  // even a group that has no name.
  SetGroupName("");
  host::Node* unnamed = host.AllocHostNode(HX_TYPE_PARTICLE_GROUP);
  host.InsertLast(unnamed, &system().hook());
  // The nameless group gets a particle, so a lookup with an empty name would have something to
  // deliver and the test would notice.
  system().SetGroup(system().AllocateOne(), unnamed);
  host::Node* null = host.Alloc(HX_TYPE_NULL);
  // This is the name of the first importer's group, which still holds particles. A node that fell
  // back on the name of any object would find it and report no error.
  null->SetName("HX_fluid");
  doc.InsertLast(null);
  host::Node* plainTag = host.MakeTag(null, HX_TYPE_TAG_GRAPH, nullptr);
  host::Graph* plain = host::GraphOf(plainTag);
  host::Node* plainNode = plain->AddNode(kNode);
  host.ExecuteGraph(plainTag);
  ASSERT_EQ(plain->errors().size(), 1u);
  EXPECT_EQ(plain->errors()[0].node, plainNode);
  EXPECT_EQ(plain->errors()[0].error, HX_GRAPH_ERROR_NO_DATA);
}

TEST_F(ParticleNodeTest, ACopiedImporterCarriesItsGraph) {
  AddGraph({1, 2});
  EvaluateAt(0);
  host::Node* copy = host.Copy(op);
  ASSERT_NE(copy, nullptr);
  host::Node* copiedTag = copy->TagOfType(HX_TYPE_TAG_GRAPH);
  ASSERT_NE(copiedTag, nullptr);
  host::Graph* copied = host::GraphOf(copiedTag);
  const std::vector<host::Node*> nodes = copied->Nodes();
  ASSERT_EQ(nodes.size(), 2u);
  doc.InsertLast(copy);  // the copy reads the group of its own name, HX_fluid
  host.ExecuteGraph(copiedTag);
  // Two records show that the connections were copied along with the nodes, since the sink is fed
  // only through them.
  EXPECT_EQ(copied->Records(nodes[1]).size(), 2u);
  EXPECT_EQ(graph->Records(sink).size(), 2u) << "the original keeps its own";
  host.Free(copy);
}

}  // namespace
}  // namespace hyxel::testing
