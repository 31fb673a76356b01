# Drops the generated file's static registration of its descriptors, which parses the whole
# schema before main() (about a third of a command's start). The descriptors are registered
# on first use instead (every descriptor() and reflection call does it); lookups by name go
# through SchemaPool(). Run as: cmake -DSOURCE=<file.pb.cc> -P lazyregistration.cmake
file(READ "${SOURCE}" text)
set(runner "PROTOBUF_ATTRIBUTE_INIT_PRIORITY2 static ::_pbi::AddDescriptorsRunner dynamic_init_dummy_ruravor_2eproto(&descriptor_table_ruravor_2eproto);")
string(FIND "${text}" "${runner}" at)
if(at EQUAL -1)
    message(WARNING "${SOURCE}: no static registration found; the descriptors are registered at start")
    return()
endif()
string(REPLACE "${runner}" "" text "${text}")
file(WRITE "${SOURCE}" "${text}")
