#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QTableWidgetItem;

namespace Ui {
class StoryDependenciesWidget;
}

namespace ruravor {
class PackageRef;
class ProjectDef;
} // namespace ruravor

// The table of registered content packs in which a pack's dependencies and their load order
// are chosen: required and implied packs are locked, optional ones are checked by the user.
// Rows top to bottom are the load order.
class StoryDependenciesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StoryDependenciesWidget(QWidget *parent = nullptr);
    ~StoryDependenciesWidget() override;

    // The project whose dependencies are edited (null for a pack not created yet).
    void setProject(bool hideCurrentDataFrame, ruravor::ProjectDef *project);
    // Rebuilds the rows; the dependency list comes from the project, or with fromCheckStates
    // from the boxes ticked so far.
    bool refresh(bool fromCheckStates);

    ruravor::ProjectDef *project = nullptr;
    // Set by applyDependencies, which does nothing while it is set; the owner clears it once
    // it has used packageRefs.
    bool dependenciesApplied = false;
    // The included rows of the last applyDependencies, top to bottom; owned by the widget.
    QList<ruravor::PackageRef *> packageRefs;

public slots:
    void applyDependencies();
    void saveDependenciesToActiveProject(ruravor::ProjectDef *projectToSave);

private slots:
    void on_upButton_clicked();
    void on_downButton_clicked();
    void handleTableItemChecked(QTableWidgetItem *modifiedItem);

private:
    // What one row shows of a pack: its loaded project file, or the stored reference of a
    // dependency that no registered pack provides.
    struct PackRow
    {
        QString id;
        QString name;
        QString version;
        QString synopsis;
        QString path;
        bool hasStory = false;
        bool missing = false;
    };

    void moveRow(int from, int to);
    void clearPackageRefs();

    Ui::StoryDependenciesWidget *ui;
    QStringList requiredPackIds;
    QStringList projectDependencyIds;
    QStringList impliedPackIds;
    bool dependenciesUnchanged = false;
    QMap<QTableWidgetItem *, bool> itemCheckStates;
    QMap<QString, bool> packCheckStates;
    // The project's dependencies as its file names them: those that no registered pack
    // provides get their row from here, so that they are neither hidden nor dropped.
    QList<PackRow> storedDependencies;
};
