#pragma once

#include <google/protobuf/descriptor.h>

// The generated pool with the ruravor schema registered in it. The schema is registered when a
// message or enum of it is first used rather than at start, so look its types up by name here.
const google::protobuf::DescriptorPool *SchemaPool();
