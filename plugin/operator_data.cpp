// The defaults of graph operators, and the operator slots of their class record: each call
// reaches the instance's operation, guarded.

#include <algorithm>
#include <cstring>

#include "plugin/host_api.h"
#include "plugin/host_graph.h"
#include "plugin/node_data.h"
#include "plugin/operator_slots.h"
#include "utilities/exception_guard.h"

namespace hyxel {

void GvOperatorData::ListPorts(HostNode, std::int32_t, HxPortList*) {}

bool GvOperatorData::DescribePort(HostNode, std::int32_t, std::int32_t, std::string&,
                                  std::int32_t&) {
  // With false, the DescribePort slot leaves the host's description untouched.
  return false;
}

bool GvOperatorData::CreateNode(HostNode node, bool createPorts) {
  // Creation goes back to the host, so an override that still wants the usual node has to make
  // this call itself.
  return DefaultCreateNode(node, createPorts);
}

std::int32_t GvOperatorData::FillPortMenu(HostNode, std::int32_t, HostContainer, HostContainer,
                                          std::int32_t) {
  return 0;
}

std::optional<std::string> GvOperatorData::GetText(HostNode, std::int32_t) {
  return std::nullopt;
}

bool GvOperatorData::QueryCalculation(HostNode, HxGraphQuery&) {
  return true;
}

bool GvOperatorData::StartCalculation(HostNode, HxGraphCalc*) {
  return true;
}

void GvOperatorData::EndCalculation(HostNode, HxGraphCalc*) {}

bool GvOperatorData::AddToCalculationTable(HostNode node, HxCalcTable* table) {
  // An override that does not make this call, or one like it, leaves the node out of the table.
  return AddToCalcTable(table, node);
}

bool GvOperatorData::Calculate(HostNode, HxGraphPort*, HxGraphRun*, HxGraphCalc*) {
  return true;
}

std::int32_t GvOperatorData::OperatorQuery(HostNode, std::int32_t) {
  // -1 also stands for a failed call in the Query slot, so both leave the question to the host.
  return -1;
}

namespace {

// An operator record allocates only GvOperatorData instances (checked once at allocation).
GvOperatorData* Operator(void* instance) {
  // Goes back through NodeData, the type the allocator returned, before narrowing to the operator
  // class.
  return static_cast<GvOperatorData*>(static_cast<NodeData*>(instance));
}

// Common path of the operator slots: converts the instance, runs `call` on it and answers
// `failure` when the instance is null or something throws. Each slot picks the `failure` that its
// host caller reads as no or as no answer. Nothing may leave this function as an exception, since
// noexcept would end the process.
template <class Result, class Call>
Result Reach(Result failure, void* instance, Call&& call) noexcept {
  return Guarded<Result>(failure, ReportToHostConsole, [&]() -> Result {
    GvOperatorData* op = Operator(instance);
    return op ? call(*op) : failure;
  });
}

void GetPorts(void* instance, HxNode* node, std::int32_t direction, HxPortList* list) {
  // Reach needs a result type, so slots without one use an int that is dropped.
  Reach<int>(0, instance, [&](GvOperatorData& op) {
    op.ListPorts(HostNode(node), direction, list);
    return 0;
  });
}

HxBool DescribePort(void* instance, HxNode* node, std::int32_t direction, std::int32_t id,
                    HxPortDescription* description) {
  return Reach<HxBool>(0, instance, [&](GvOperatorData& op) -> HxBool {
    if (description == nullptr) return 0;
    // The operator fills locals, so the host's record changes only after it has answered true.
    std::string name;
    std::int32_t valueType = HX_VALUE_NONE;
    if (!op.DescribePort(HostNode(node), direction, id, name, valueType)) return 0;
    // Keeps one byte of the fixed array for the terminator, so a longer name is cut rather than
    // written past the end.
    const std::size_t n = std::min(name.size(), sizeof description->name - 1);
    std::memcpy(description->name, name.data(), n);
    description->name[n] = '\0';
    description->value_type = valueType;
    return 1;
  });
}

HxBool CreateNode(void* instance, HxNode* node, HxBool createPorts) {
  return Reach<HxBool>(0, instance, [&](GvOperatorData& op) -> HxBool {
    return op.CreateNode(HostNode(node), createPorts != 0) ? 1 : 0;
  });
}

std::int32_t FillPortMenu(void* instance, HxNode* node, std::int32_t direction,
                          HxContainer* portIds, HxContainer* names, std::int32_t firstId) {
  return Reach<std::int32_t>(0, instance, [&](GvOperatorData& op) {
    return op.FillPortMenu(HostNode(node), direction, HostContainer(portIds), HostContainer(names),
                           firstId);
  });
}

std::int32_t OperatorText(void* instance, HxNode* node, std::int32_t which, char* buffer,
                          std::int32_t capacity) {
  // -1 means there is no text, which differs from an empty text, whose answer is 0.
  return Reach<std::int32_t>(-1, instance, [&](GvOperatorData& op) -> std::int32_t {
    const std::optional<std::string> text = op.GetText(HostNode(node), which);
    if (!text) return -1;
    // A null buffer or a capacity of 0 only asks for the length.
    if (buffer != nullptr && capacity > 0) {
      // The test above keeps `capacity - 1` from going negative before the cast to an unsigned
      // type. A text of 10 bytes with a capacity of 4 copies 3 bytes and a terminator.
      const std::size_t n = std::min(text->size(), static_cast<std::size_t>(capacity - 1));
      std::memcpy(buffer, text->data(), n);
      buffer[n] = '\0';
    }
    // Answers the full length, not the copied one: in that example 10, which tells the caller that
    // the buffer was too small.
    return static_cast<std::int32_t>(text->size());
  });
}

HxBool QueryCalculation(void* instance, HxNode* node, HxGraphQuery* query) {
  return Reach<HxBool>(0, instance, [&](GvOperatorData& op) -> HxBool {
    // QueryCalculation takes a reference, so a null query is replaced by this local; whatever the
    // operator writes into it is dropped.
    HxGraphQuery none{static_cast<std::int32_t>(sizeof(HxGraphQuery)), HX_GRAPH_ERROR_NONE};
    return op.QueryCalculation(HostNode(node), query ? *query : none) ? 1 : 0;
  });
}

HxBool StartCalculation(void* instance, HxNode* node, HxGraphCalc* calc) {
  return Reach<HxBool>(0, instance, [&](GvOperatorData& op) -> HxBool {
    return op.StartCalculation(HostNode(node), calc) ? 1 : 0;
  });
}

void EndCalculation(void* instance, HxNode* node, HxGraphCalc* calc) {
  Reach<int>(0, instance, [&](GvOperatorData& op) {
    op.EndCalculation(HostNode(node), calc);
    return 0;
  });
}

HxBool AddToTable(void* instance, HxNode* node, HxCalcTable* table) {
  return Reach<HxBool>(0, instance, [&](GvOperatorData& op) -> HxBool {
    return op.AddToCalculationTable(HostNode(node), table) ? 1 : 0;
  });
}

HxBool CalculateNode(void* instance, HxNode* node, HxGraphPort* port, HxGraphRun* run,
                     HxGraphCalc* calc) {
  return Reach<HxBool>(0, instance, [&](GvOperatorData& op) -> HxBool {
    // The pointers go through unchecked because a null port has a meaning of its own; an override
    // must test it before use.
    return op.Calculate(HostNode(node), port, run, calc) ? 1 : 0;
  });
}

std::int32_t Query(void* instance, HxNode* node, std::int32_t query) {
  // Answers are passed on unchanged, so an override should keep to 1, 0 and -1.
  return Reach<std::int32_t>(
      -1, instance, [&](GvOperatorData& op) { return op.OperatorQuery(HostNode(node), query); });
}

}  // namespace

// Sets only the operator slots and leaves `allocate` to RegisterNodePlugin, which pairs this call
// with the allocator that checks for GvOperatorData.
void FillOperatorSlots(HxNodeClass& record) {
  record.get_ports = GetPorts;
  record.describe_port = DescribePort;
  record.create_node = CreateNode;
  record.fill_port_menu = FillPortMenu;
  record.operator_text = OperatorText;
  record.query_calculation = QueryCalculation;
  record.start_calculation = StartCalculation;
  record.end_calculation = EndCalculation;
  record.add_to_table = AddToTable;
  record.calculate_node = CalculateNode;
  record.operator_query = Query;
}

}  // namespace hyxel
