/*
 * Takes the objects of a document as anchors, then calls the draw slot of each one that still
 * exists, still belongs to the document and has an instance, collecting the answers in tree order.
 */
#include "host/drawing.h"

#include "host/class_slots.h"
#include "host/document.h"
#include "host/node.h"
#include "host/registered_plugin.h"

namespace hyxel::host {

std::vector<DrawAnswer> DrawDocument(Document& document, View& view, std::int32_t pass) {
  std::vector<DrawAnswer> answers;
  std::vector<std::shared_ptr<NodeAnchor>> anchors;  // drawing may free objects
  for (Node* op : document.Objects()) anchors.push_back(op->anchor());
  for (const auto& anchor : anchors) {
    Node* op = anchor->node;
    if (op == nullptr || op->document() != &document || op->instance() == nullptr) continue;
    const HxNodeClass* cls = op->plugin()->nodeClass;
    auto draw = HX_CLASS_SLOT(cls, draw);
    if (draw == nullptr) continue;
    // Filled per object just before its call, so it reflects matrix changes made by earlier draws.
    HxDrawHelp help{static_cast<std::int32_t>(sizeof(HxDrawHelp)), op->GlobalMatrix()};
    const std::int32_t answer = draw(op->instance(), reinterpret_cast<HxNode*>(op), pass,
                                     reinterpret_cast<HxView*>(&view), &help);
    answers.push_back({op, answer});
  }
  return answers;
}

}  // namespace hyxel::host
