#pragma once

#include "saveresult.h"

#include <QList>
#include <QString>

class Document;
class QWidget;

// The one box that tells of a failed save, for every editor, a publish, the raw data editor
// and generated files alike: which file, the system's reason, and that nothing was lost (the
// file on disk is as it was; the document stays open with its changes). heading names what
// was being saved ("Error saving scene!"); by default "The file could not be saved.".
void ShowSaveFailure(const SaveResult &result, const QString &heading = QString(),
                     QWidget *parent = nullptr);
// The same box for files that failed in one save of several (the rows of a table, the props
// of a pack): each file with its own reason.
void ShowSaveFailure(const QList<SaveResult> &failures, const QString &heading = QString(),
                     QWidget *parent = nullptr);

// The question asked before saving over files that changed on disk: true for Save.
bool AskSaveOverChangedFiles(const QStringList &paths, QWidget *parent = nullptr);

// From now on the undo and redo of a rename, a delete and a scene-name edit ask through boxes
// about the closed files changed since, and tell of a failure with ShowSaveFailure's box. Call
// once, after the application object exists.
void AskAboutRenameReplays();

// Marks a widget (and everything inside it) as a view of the document: the keys and the Undo
// History follow the document of the widget that has the focus.
void SetViewDocument(QWidget *view, Document *document);
// The document of the view the widget belongs to, looked for up to its window; null for a
// widget of no document (the Story Data tree, a box).
Document *ViewDocument(const QWidget *widget);
