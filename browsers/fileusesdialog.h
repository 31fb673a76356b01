#pragma once

#include "contentindex.h"
#include "useslistdialog.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class ContentPack;
class QListWidget;
class QListWidgetItem;

// "Find Uses" of a content file (a prop definition, character, item, conversation, scene, an
// image): each object of the open packs that refers to it, with its file. A double-click opens
// the referring file in its editor, through the browser hooks. It does not block the window.
class FileUsesDialog : public UsesListDialog
{
    Q_OBJECT

public:
    // One referring object: the file that holds it and how the list names it.
    struct Use
    {
        QString path;
        QString object; // "the prop \"crate\"", or the file's own kind and name
        int places = 0; // references it holds
    };

    FileUsesDialog(const QString &path, ContentPack *pack, QWidget *parent = nullptr);

    const QList<Use> &uses() const { return found; }

    // The referring objects of the references, in file then field order, one per object.
    static QList<Use> objectsOf(const QList<ContentReference> &references);
    // A line per use for a question box: "<object> in <file>".
    static QStringList describe(const QList<Use> &uses);

public slots:
    void refresh();
    // Opens the use's file in its editor; false when it has none here.
    bool openUse(int row);

private slots:
    void openItem(QListWidgetItem *item);

private:
    QString path;
    QPointer<ContentPack> contentPack;
    QList<Use> found;
};
