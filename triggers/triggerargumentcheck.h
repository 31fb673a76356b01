#pragma once

#include <QStringList>

class SceneDocument;

// One line for every argument of the scene's triggers that holds no value, nested calls
// included: an argument never given one, an empty value, or "Nothing Selected". Each line
// names the trigger, the function and the argument. The triggers in the order the scene lists
// them, with the edits their trees hold; calls whose function the library lacks are left alone
// (they are reported on loading).
QStringList UnsetTriggerArguments(SceneDocument &scene);
