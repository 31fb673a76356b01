#pragma once

#include <functional>

#include <QString>

enum class SceneNameKind;

// The one rule for a new name of each kind, which every field that takes one (a rename's
// question, a row edited in place, the rename service) asks. Each gives why the name cannot be
// taken, empty when it can; taken says whether another thing of the kind has the name already.
namespace NameRule {

using Taken = std::function<bool(const QString &)>;

// "variable", "event", "goal", "tag", "team", "dimension".
QString kindText(SceneNameKind kind);

// A scene's variable holds letters, digits, "_" and "-" (what its scripts and the story's
// variables take); the other scene names are one line of any text.
QString sceneName(SceneNameKind kind, const QString &name, const Taken &taken);

// A story variable: as a scene's variable, unique among the story's.
QString storyVariable(const QString &name, const Taken &taken);

// The new identifier of the content file at path: usable as a file name, in a writable pack,
// and used by nothing else that would build to the same output.
QString file(const QString &path, const QString &identifier);

} // namespace NameRule
