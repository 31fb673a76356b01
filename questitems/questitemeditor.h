#pragma once

#include <memory>

#include <QDialog>
#include <QString>

class ContentPackItem;
class DocumentView;
class PackContext;
class QKeyEvent;
class QuestItemDocument;

namespace Ui {
class QuestItemEditor;
}

namespace ruravor {
class ItemDef;
}

// Creates or edits one quest item and saves it as one file into the active content pack: a
// view over the item's document, each field's edit one step of its history. Non-modal; it
// deletes itself, and its document, when it closes.
class QuestItemEditor : public QDialog
{
    Q_OBJECT

public:
    // Takes over item. id names the item's file in its pack's quest folder (empty for a new
    // item); contentPackId is the pack the item comes from. pack is the one the editor works
    // in: its credentials and the lists a save refreshes (none without a window).
    QuestItemEditor(ruravor::ItemDef *item, const QString &id, const QString &contentPackId,
                    PackContext *pack, QWidget *parent = nullptr);
    // Over an open document, which it takes over.
    QuestItemEditor(QuestItemDocument *document, PackContext *pack, QWidget *parent = nullptr);
    ~QuestItemEditor() override;

    // Opens a non-modal editor on a copy of a listed item definition; nothing for anything else.
    static void editQuestItem(ContentPackItem *item, PackContext *pack);
    // Registers how a quest item comes back from a recovery copy.
    static void registerDocumentKind();

    QuestItemDocument *document() const { return m_document; }

    void done(int result) override;

protected:
    // Return in a field keeps the dialog open.
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_addImageButton_clicked();
    void on_removeImageButton_clicked();

private:
    void setUp();
    // The fields show what the document holds.
    void showDocument();
    // One step for what the user changed in a field.
    void connectFields();
    bool saveQuestItem();

    Ui::QuestItemEditor *ui = nullptr;
    QuestItemDocument *m_document = nullptr;
    PackContext *const m_pack;
    // The pack the item comes from; the active one takes a copy of an item of another pack.
    QString contentPackId;
    DocumentView *m_view = nullptr;
    // While the fields take the document's values: no step of the user's.
    bool showing = false;
};
