#pragma once

#include <QDialog>
#include <QString>

class ProtobufDirModel;
class QSortFilterProxyModel;

namespace Ui {
class ProtobufDirDialog;
}

// Edits the content files of one of five message types of the active content pack as a
// table: a row per file, a column per field. Unsaved rows live in the table until saved;
// the dialog asks before a refresh or another type would drop them, and before Close.
class ProtobufDirDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProtobufDirDialog(QWidget *parent = nullptr);
    ~ProtobufDirDialog() override;

    // Asks about unsaved rows; false when they must stay (Cancel, or a save that failed).
    bool maybeSave();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_searchBox_textEdited(const QString &text);
    void on_refreshButton_clicked();
    void on_closeButton_clicked();
    void on_saveButton_clicked();
    void on_newButton_clicked();
    void on_deleteButton_clicked();

private:
    // Fills the table with the files of the combo box's type at index in the active pack.
    void loadType(int index);
    // Saves the modified rows, or says why not; false when any row stays unsaved.
    bool saveRows();

    Ui::ProtobufDirDialog *ui = nullptr;
    ProtobufDirModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    int m_typeIndex = -1;
    // The pack the rows belong to, so that rows of a pack that is no longer active are
    // never written.
    QString m_packId;
};
