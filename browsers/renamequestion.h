#pragma once

#include <functional>

#include <QPair>
#include <QString>
#include <QStringList>

// The questions every rename and delete of a named thing asks, in the docks alike.

class QAction;
class QWidget;

// "Rename..." (F2, actionRename) and "Delete..." (Delete, actionDelete), added to the tree
// itself so that the keys act on its rows only while it has the focus.
QPair<QAction *, QAction *> AddRenameDeleteActions(QWidget *tree);

// Asks for a new name in a field that starts with current. refusal says why a name cannot be
// taken (empty when it can): a refused name is explained in the one refusal box
// (ContentWriteQuestion::refuseName) and asked for again, the typed name kept in the field to
// correct. An empty text for Cancel or an unchanged name.
QString AskNewName(const QString &prompt, const QString &current,
                   const std::function<QString(const QString &)> &refusal);

// Asks text, followed by the uses listed under usesHeading (nothing when there are none).
// Cancel is the default for a removal, and wherever there are uses. True for Yes.
bool ConfirmWithUses(const QString &title, const QString &text, const QString &usesHeading,
                     const QStringList &uses, bool removes = false);
