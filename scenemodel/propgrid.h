#pragma once

#include "referencechecks.h"

#include <QString>

namespace ruravor {
class PropDef;
}

// The most cells a side of a prop view's grid may have on a map: a footprint wider than the
// largest map stands on none, and a stored side is read as it is, in any int.
constexpr int MaxPropGridSide = MaxMapSide;

// Why the definition's props cannot stand on a map for their grids (a side negative or past
// MaxPropGridSide), as a box says it after the definition's name; empty when they can.
QString PropGridFault(const ruravor::PropDef &definition);
