#pragma once

#include "contentindex.h"
#include "saveresult.h"

#include <QList>
#include <QString>
#include <QStringList>

class Document;
class QWidget;

// What the document controller asks and tells the user, as boxes parented to parent (or
// DialogParent()). A test puts in its own answers.
class DocumentQuestions
{
public:
    enum class CloseAnswer { Save, Discard, Cancel };
    enum class ReloadAnswer { Reload, KeepMine, Cancel };

    virtual ~DocumentQuestions();

    // A save refused (a read-only pack, an identifier that cannot name a file).
    virtual void refuse(const QString &title, const QString &text, QWidget *parent);
    // The document belongs to another pack: the save makes a copy in the pack saved into.
    virtual bool askCopyIntoPack(const Document &document, QWidget *parent);
    // Files of the document changed, were made or were deleted on disk since it read them:
    // true to save over them (Cancel by default).
    virtual bool askSaveOverChanged(const QStringList &paths, QWidget *parent);
    // The save would replace other content (Cancel by default): true for Replace.
    virtual bool askReplace(const QString &what, const QList<ContentIndexEntry> &conflicts,
                            const QString &title, QWidget *parent);
    // A save as over a file the packs do not list: true to replace it.
    virtual bool askOverwrite(const QString &path, QWidget *parent);
    // A rename onto an identifier in use, which a rename never replaces.
    virtual void refuseRename(const QString &identifier, const QList<ContentIndexEntry> &conflicts,
                              QWidget *parent);
    // Save, Discard or Cancel before a modified document closes.
    virtual CloseAnswer askClose(const Document &document, QWidget *parent);
    // The file changed on disk and the document holds unsaved changes: read the file (Undo
    // brings the changes back), keep them, or neither for now (Cancel by default).
    virtual ReloadAnswer askReload(const Document &document, QWidget *parent);
    // The one failed-save box: the file, the system's reason, and that nothing was lost.
    virtual void tellSaveFailure(const SaveResult &result, const QString &heading, QWidget *parent);
};
