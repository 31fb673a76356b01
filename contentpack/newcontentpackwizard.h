#pragma once

#include <QList>
#include <QString>
#include <QWizard>

namespace Ui {
class NewContentPackWizard;
}

namespace ruravor {
class PackageRef;
}

// Collects what a new content pack needs: its folder, name, author, description, whether it
// holds resources only, and its dependencies. The summary page shows what the getters return;
// creating the pack is the main window's work.
class NewContentPackWizard : public QWizard
{
    Q_OBJECT

public:
    explicit NewContentPackWizard(QWidget *parent = nullptr);
    ~NewContentPackWizard() override;

    QString getDirectoryPath() const;
    QString getContentPackName() const;
    QString getAuthorName() const;
    QString getDescription() const;
    // Owned by the wizard's dependency table; valid while the wizard lives.
    QList<ruravor::PackageRef *> getDependencies() const;
    bool isResourceOnly() const;

public slots:
    void handleIDChange(int id);

private slots:
    void on_directoryEditButton_clicked();
    void on_authorNameBox_textChanged(const QString &text);
    void on_contentPackNameBox_textChanged(const QString &text);
    void on_contentPackSynopsisBox_textChanged();
    void on_resourceOnlyCheckBox_toggled(bool checked);

private:
    void showTargetPath();

    Ui::NewContentPackWizard *ui;
    QString directory;
};
