#pragma once

#include <functional>

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ruravor {
class CharacterRoster;
class TsBlock;
} // namespace ruravor

// The scene's roster overrides to hand back, new and owned by the caller, never null: one entry
// per listed id, in order. An id the stored roster has keeps its stored entry (the first one not
// yet taken), with the conditions of prerequisites when its block was edited (editedIds). Any
// other id gets a new entry: its hireable pack (unset when it has none), the cost -1 and the
// conditions of prerequisites, or none. The stored confirmation blocks stay.
ruravor::CharacterRoster *
overridesReadBack(const ruravor::CharacterRoster &stored, const QStringList &ids,
                  const QMap<QString, ruravor::TsBlock *> &prerequisites,
                  const QSet<QString> &editedIds,
                  const std::function<QString(const QString &)> &packOfHireable);
