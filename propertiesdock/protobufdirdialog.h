#pragma once

#include <memory>

#include <QDialog>
#include <QHash>
#include <QString>

class Document;
class DocumentChangeBar;
class ProtobufDirModel;
class QSortFilterProxyModel;
class QVBoxLayout;
class RawDataDocument;

namespace Ui {
class ProtobufDirDialog;
}

// Edits the content files of one of five message types of the active content pack as a
// table: a row per file, a column per field. Each row is a document of its file: its edits are
// steps of its history (Ctrl+Z here, Edit > Undo and the Undo History in the window), kept in a
// recovery copy, and a change of its file on disk is told in a bar over the table. The dialog
// asks the document controller's close question of each unsaved row before a refresh, another
// type or Close would drop it.
class ProtobufDirDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProtobufDirDialog(QWidget *parent = nullptr);
    ~ProtobufDirDialog() override;

    // Asks about unsaved rows; false when they must stay (Cancel, or a save that failed).
    bool maybeSave();
    ProtobufDirModel *model() const { return m_model; }
    // The document of the current row, which the dialog's keys undo.
    Document *currentDocument() const;

    // How a recovered row comes back: the table shows its type and takes the document.
    static void registerDocumentKind();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_searchBox_textEdited(const QString &text);
    void on_refreshButton_clicked();
    void on_closeButton_clicked();
    void on_saveButton_clicked();
    void on_newButton_clicked();

private:
    // Fills the table with the files of the combo box's type at index in the active pack.
    void loadType(int index);
    // Saves the modified rows, or says why not; false when any row stays unsaved.
    bool saveRows();
    // The row's document is what the dialog's keys, Edit > Undo and the Undo History act on.
    void followCurrentRow();
    // The bar of a row's document, made when it first has a change on disk to tell.
    void tellDiskChange(Document *document, int change);
    // Shows the type of a recovered row's document, whose file lies in the type's folder of the
    // active pack; false with why when it cannot.
    bool showTypeOf(const RawDataDocument &document, const QString &file, QString *why);

    Ui::ProtobufDirDialog *ui = nullptr;
    ProtobufDirModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QVBoxLayout *m_bars = nullptr;
    QHash<Document *, DocumentChangeBar *> m_barOf;
    int m_typeIndex = -1;
    // The pack the rows belong to, so that rows of a pack that is no longer active are
    // never written.
    QString m_packId;
};
