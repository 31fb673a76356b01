#pragma once

#include <QString>

class SceneDocument;

// A prop definition's rename where the scene's map props and actors name it, as one step named
// text that changes them in place, each keeping its number and what it draws (the names follow
// as ContentIndex::replaceReferences gives them to their files). Returns how many names it
// changed; none makes no step.
int RenameScenePropDefinition(SceneDocument &scene, const QString &text,
                              const QString &oldIdentifier, const QString &newIdentifier,
                              const QString &packId, bool unqualified);
