#pragma once

#include <QWidget>

namespace Ui {
class ActiveFileInfoWidget;
}

// The one-line strip over the map view's corner: the open scene, map and content pack,
// unsaved edits, and a lock where the scene or map belongs to another content pack.
class ActiveFileInfoWidget : public QWidget
{
    Q_OBJECT

public:
    // activePackId: the pack the scene is edited in, against which a scene or map is locked.
    ActiveFileInfoWidget(QWidget *parent, const QString &activePackId);
    ~ActiveFileInfoWidget() override;

    void setProjectName(QString name);
    void setScene(QString name, QString packId);
    void setMap(QString name, QString packId);
    void setModified(bool modified);
    // As computed by the last setScene or setMap, whether or not the strip is shown.
    bool isSceneLocked() const { return m_sceneLocked; }
    bool isMapLocked() const { return m_mapLocked; }

private:
    bool isOtherPack(const QString &packId) const;
    QString m_activePackId;
    QString m_projectName;
    QString m_sceneName;
    QString m_mapName;
    QString m_scenePackId;
    QString m_mapPackId;
    bool m_sceneLocked = false;
    bool m_mapLocked = false;
    Ui::ActiveFileInfoWidget *ui;
};
