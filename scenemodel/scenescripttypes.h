#pragma once

#include <QMap>
#include <QString>

// The argument category of each script type name and value-getter function name ("Actor",
// "Get Map Item (Actor)", "Get Variable (int)"...): what the argument menus offer for a
// parameter of the type, and what a reference count, a rename or a team renumbering reads
// from a getter's arguments. Built once; names it lacks have no category.
const QMap<QString, int> &ScriptTypeCategories();
