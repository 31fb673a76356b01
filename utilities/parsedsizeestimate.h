#pragma once

#include <QByteArray>

namespace google::protobuf {
class Descriptor;
}

// An upper estimate of the memory that parsing the binary encoding into a message of the type
// would take, from one pass over the wire format guided by the type's fields: every message
// it would create, every repeated element, string and unknown field. A few bytes of input can
// stand for a whole message (an empty sub-message is two), so this is what bounds a hostile
// file before the parser allocates anything. Counting stops once the estimate passes limit.
// Answers -1 for input the pass cannot follow (the parser itself will refuse it).
qint64 EstimateParsedSize(const QByteArray &bytes, const google::protobuf::Descriptor *type,
                          qint64 limit, int maxDepth);
