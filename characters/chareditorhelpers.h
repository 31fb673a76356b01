#pragma once

#include <QString>
#include <QtGlobal>

namespace google::protobuf {
class EnumDescriptor;
}

// Helpers that the character editor's source files share.
namespace chareditorhelpers {

// The value named prefix + text, or -1 when none is.
int enumNumber(const google::protobuf::EnumDescriptor *type, const QString &prefix,
               const QString &text);

// Stored statistics may hold any int32: sums over them are made wide and brought back into range.
int clampedInt(qint64 value);
int clampedSum(int a, int b);

} // namespace chareditorhelpers
