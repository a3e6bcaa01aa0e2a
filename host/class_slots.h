#pragma once
// Reading a slot of a class record that a plug-in registered: records grow at their end, so
// a slot exists only when the record's size covers it (an older library's record is shorter).

#include "plugin/host_interface.h"

// The slot `field` of the HxNodeClass `record`, or null when the record is too short for it.
#define HX_CLASS_SLOT(record, field) \
  ((record) != nullptr && HX_RECORD_HOLDS(record, HxNodeClass, field) ? (record)->field : nullptr)
