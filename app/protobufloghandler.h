#pragma once

#include <google/protobuf/stubs/logging.h>
#include <string>

// Reports the protocol-buffer library's messages against the content file most recently
// loaded: every message to the debug output; errors also to standard error and, unless a
// command-line action runs, in a message box.
void ProtobufLogHandler(google::protobuf::LogLevel level, const char *filename, int line,
                        const std::string &message);
