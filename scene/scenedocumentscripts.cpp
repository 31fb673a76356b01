#include "ruravor.pb.h"
#include "scenedocument.h"

// Script reference counting and the faction remapping of scripts.

void SceneDocument::recountReferences(bool) { }

void SceneDocument::rebuildReferenceCounts(int, const QString &, const QString &) { }

void SceneDocument::parseTsFunctionForRefCounts(QStandardItem *, const QString &,
                                                const ruravor::TsFunction *)
{
}

void SceneDocument::parseTsBlockForRefCounts(QStandardItem *, const QString &,
                                             const ruravor::TsBlock *)
{
}

void SceneDocument::parseConversationForRefCounts(const QString &) { }

void SceneDocument::parseTsFunctionForRename(ruravor::TsFunction *, int, const QString &,
                                             const QString &)
{
}

void SceneDocument::parseTsBlockForRename(ruravor::TsBlock *, int, const QString &, const QString &)
{
}

void SceneDocument::parseConversationForRename(const QString &, int, const QString &,
                                               const QString &)
{
}

void SceneDocument::applySceneProperties(ScenePropertyDialog *) { }

void SceneDocument::remapFactionReferences(const TeamRelations &, const TeamRelations &) { }

void SceneDocument::remapConversationFactions(const QString &, const QMap<int, int> &) { }

void SceneDocument::remapBlockFactions(ruravor::TsBlock *, const QMap<int, int> &) { }

void SceneDocument::remapFunctionFactions(ruravor::TsFunction *, const QMap<int, int> &) { }
