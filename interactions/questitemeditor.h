#pragma once

#include "contentindex.h"

#include <memory>

#include <QDialog>
#include <QString>

class ContentPackItem;
class EditorWindowTitle;
class RecoverySource;
class QKeyEvent;

namespace Ui {
class QuestItemEditor;
}

namespace ruravor {
class ItemDef;
}

// Creates or edits one quest item and saves it as one file into the active content pack.
// Non-modal; it deletes itself, and the item it was handed, when it closes.
class QuestItemEditor : public QDialog
{
    Q_OBJECT

public:
    // Takes over item. id names the item's file (empty for a new item); contentPackId is the
    // pack the item comes from.
    QuestItemEditor(ruravor::ItemDef *item, const QString &id, const QString &contentPackId,
                    QWidget *parent = nullptr);
    ~QuestItemEditor() override;

    // Opens a non-modal editor on a copy of a listed item definition; nothing for anything else.
    static void editQuestItem(ContentPackItem *item);
    // Opens a non-modal editor on file (empty for an item never saved) of the pack whose form
    // shows the recovered values, so that it starts modified.
    static QuestItemEditor *openRecovered(const ruravor::ItemDef &recovered, const QString &file,
                                          const QString &packId);

    void done(int result) override;

    const ruravor::ItemDef *itemDef() const { return item.get(); }

protected:
    // Return in a field keeps the dialog open.
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_addImageButton_clicked();
    void on_removeImageButton_clicked();

private:
    // The six edited values, as stored or as the form holds them.
    struct Values
    {
        QString id;
        QString name;
        QString description;
        int credentials = 0;
        QString closeupImagePath;
        QString closeupCaption;
    };

    void updateWidgets();
    Values readWidgets() const;
    bool hasChanges() const;
    // The item as a save would write the form's values.
    ruravor::ItemDef editedItem(const Values &values) const;
    void setCredentials(int value);
    int getCredentials() const;
    bool saveQuestItem();
    // The stored values take the saved ones.
    void commitValues(const Values &values);
    // Asks before the save replaces anything that has the identifier or builds to the same
    // output; the files the write replaces (same pack, same output) come back in replaced.
    // A rename onto a used name is refused. False when the user declines or it is refused.
    bool confirmReplace(const QString &id, const QString &path, const QString &packId, bool rename,
                        QStringList *replaced);
    // The file the editor saves back to, and its state on disk as the editor read it.
    void setSourcePath(const QString &path);

    Ui::QuestItemEditor *ui = nullptr;
    QString contentPackId;
    QString itemId;
    QString previousItemId;
    bool itemIdChanged = false;
    QString itemName;
    QString itemDescription;
    int credentials = 0;
    QString closeupImagePath;
    QString closeupCaption;
    QString fileId;
    // The file the item was read from, and is saved back to; empty for a new item.
    QString sourcePath;
    FileStamp sourceStamp;
    // The line edits' texts as they show them: the stored ones, or their start when too long.
    QString shownName;
    QString shownCaption;
    std::unique_ptr<ruravor::ItemDef> item;
    RecoverySource *recovery = nullptr;
    EditorWindowTitle *titleTracker = nullptr;
};
