#pragma once

#include <QDialog>
#include <QStringList>

class QAbstractButton;

namespace Ui {
class ContentDirectoryDialog;
}

// Edits the ordered list of folders searched for content packs. The caller reads the result
// with getDirectories() after the dialog was accepted; the dialog itself checks nothing.
class ContentDirectoryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ContentDirectoryDialog(const QStringList &directories, QWidget *parent = nullptr);
    ~ContentDirectoryDialog() override;

    // The folders as listed, top to bottom.
    QStringList getDirectories() const;

private slots:
    void on_addDirectoryButton_clicked();
    void on_removeDirectoryButton_clicked();
    void on_upButton_clicked();
    void on_downButton_clicked();
    void on_buttonBox_clicked(QAbstractButton *button);

private:
    void appendDirectory(const QString &directory);
    void moveCurrent(int offset);

    // Follows the list in content but not in order: the picker starts in the folder added last.
    QStringList directories;
    Ui::ContentDirectoryDialog *ui;
};
