#include "schemapool.h"

#include "ruravor.pb.h"

const google::protobuf::DescriptorPool *SchemaPool()
{
    // Asking for one descriptor registers the whole file; later calls only check a flag.
    ruravor::ProjectDef::descriptor();
    return google::protobuf::DescriptorPool::generated_pool();
}
