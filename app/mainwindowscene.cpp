// The main window's scene, map-window, map-view, dock and help commands.

#include "mainwindow.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scratchpad.h"
#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QDockWidget>
#include <QGraphicsItem>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItem>
#include <QStatusBar>
#include <QUndoStack>
#include <QUrl>

namespace {

const char *const LayerIconPaths[] = {
    ":/images/resources/ed_visibility_floor%1.png",
    ":/images/resources/ed_visibility_floorDecoration%1.png",
    ":/images/resources/ed_visibility_wall%1.png",
    ":/images/resources/ed_visibility_wallDecoration%1.png",
    ":/images/resources/ed_visibility_prop%1.png",
    ":/images/resources/ed_visibility_spawner%1.png",
    ":/images/resources/ed_visibility_region%1.png",
    ":/images/resources/ed_visibility_path%1.png",
    ":/images/resources/ed_visibility_light%1.png",
    ":/images/resources/iconInvisible%1.png",
    ":/images/resources/ed_visibility_underFloor%1.png",
};

} // namespace

// --- Scene and map window ---

bool MainWindow::maybeSaveScene()
{
    if (!m_modified)
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, QObject::tr("Scene"),
        QObject::tr("'%1' has been modified.\nDo you want to save your changes?")
            .arg(m_activeSceneName),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        return false; // saving comes with the scene document's save
    return answer == QMessageBox::Discard;
}

void MainWindow::setModified()
{
    m_modified = true;
    setWindowModified(true);
}

void MainWindow::clearModified()
{
    m_modified = false;
    setWindowModified(false);
}

void MainWindow::resetScene()
{
    clearPropertyBrowser();
    clearSceneDataEditor();
    closeMapWindow();
    clearModified();
}

void MainWindow::setActiveScene(QString name, QString packId)
{
    qDebug() << "mActiveSceneDir:" << name;
    m_activeSceneName = name.isEmpty() ? tr("NO SCENE") : name;
    m_activeScenePackId = packId;
}

void MainWindow::setActiveMap(QString name, QString packId)
{
    qDebug() << "mActiveMapName:" << name;
    m_activeMapName = name.isEmpty() ? tr("NO MAP") : name;
    m_activeMapPackId = packId;
}

bool MainWindow::isActiveSceneLocked() const
{
    return !m_activeScenePackId.isEmpty() && m_activeScenePackId != m_activeProjectId;
}

bool MainWindow::isActiveMapLocked() const
{
    return !m_activeMapPackId.isEmpty() && m_activeMapPackId != m_activeProjectId;
}

bool MainWindow::openMapWindow(QString mapPath, QString packId)
{
    Q_UNUSED(mapPath)
    Q_UNUSED(packId)
    return false;
}

void MainWindow::setSceneMapView(MapView *view)
{
    Q_UNUSED(view)
}

void MainWindow::createMapWindow() { }

void MainWindow::closeMapWindow() { }

void MainWindow::resizeMapWindow() { }

// --- Undo protocol and map commands ---

void MainWindow::beginUndoMacro(QString text)
{
    m_undoStack->beginMacro(text);
}

void MainWindow::pushUndoCommand(QUndoCommand *command)
{
    m_undoStack->push(command);
}

void MainWindow::endUndoMacro()
{
    m_undoStack->endMacro();
}

void MainWindow::updateLayerIcons(int layer, QString suffix)
{
    if (layer < 0 || layer > 10)
        return;
    const QList<QAction *> actions = ui->LayerActionsToolbar->actions();
    Q_UNUSED(actions)
    Q_UNUSED(LayerIconPaths)
    Q_UNUSED(suffix)
}

void MainWindow::centerMapViewOn(QPointF gridPosition)
{
    Q_UNUSED(gridPosition)
}

bool MainWindow::isShowCountsOnHover() const
{
    return ui->actionShow_Counts_on_Hover->isChecked();
}

void MainWindow::refreshClipboardPropDefs()
{
    emit mapPropDefsRefreshed();
}

void MainWindow::changeZoomBoxValue(int value)
{
    Q_UNUSED(value)
}

void MainWindow::layerVisibilityChanged(int layer)
{
    Q_UNUSED(layer)
}

void MainWindow::on_actionNew_File_triggered() { }
void MainWindow::on_actionNew_Scene_triggered() { }
void MainWindow::on_actionNew_Conversation_triggered() { }
void MainWindow::on_actionNew_Quest_Item_triggered() { }
void MainWindow::on_actionLink_Map_to_Scene_triggered() { }
void MainWindow::on_actionOpen_Scene_triggered() { }
void MainWindow::on_actionSave_triggered() { }
void MainWindow::on_actionSave_As_triggered() { }
void MainWindow::on_actionClear_Scene_Data_triggered() { }
void MainWindow::on_actionEdit_Scene_Properties_triggered() { }
void MainWindow::on_actionEdit_Scene_Scratchpad_triggered() { }
void MainWindow::on_actionTest_Scene_triggered() { }
void MainWindow::on_actionDecrease_Zoom_triggered() { }
void MainWindow::on_actionIncrease_Zoom_triggered() { }
void MainWindow::on_actionCenter_Map_View_triggered() { }
void MainWindow::on_actionCut_triggered() { }
void MainWindow::on_actionCopy_triggered() { }
void MainWindow::on_actionPaste_triggered() { }
void MainWindow::on_actionUndo_triggered()
{
    m_undoStack->undo();
}
void MainWindow::on_actionRedo_triggered()
{
    m_undoStack->redo();
}
void MainWindow::on_actionOverdraw_Mode_triggered() { }
void MainWindow::on_actionSelect_Similar_triggered() { }
void MainWindow::on_actionToggleLOD_triggered() { }
void MainWindow::on_actionToggleCover_triggered() { }
void MainWindow::on_actionToggle_File_Info_triggered() { }
void MainWindow::on_actionToggle_Compass_triggered() { }
void MainWindow::on_actionToggle_Selected_Bounding_Box_triggered() { }
void MainWindow::on_actionEdit_Active_Prop_triggered() { }

// --- Docks and property dispatch ---

void MainWindow::toggleQDockWidgetVisibility(QDockWidget *dock)
{
    Q_UNUSED(dock)
}

void MainWindow::on_actionStory_Data_triggered() { }
void MainWindow::on_actionAsset_Library_triggered() { }
void MainWindow::on_actionScene_Data_triggered() { }
void MainWindow::on_actionScene_Contents_triggered() { }
void MainWindow::on_actionProperties_Browser_triggered() { }
void MainWindow::on_actionScene_Analysis_triggered() { }
void MainWindow::on_storyDataDockWidget_visibilityChanged(bool visible)
{
    Q_UNUSED(visible)
}
void MainWindow::on_assetLibraryDockWidget_visibilityChanged(bool visible)
{
    Q_UNUSED(visible)
}
void MainWindow::on_sceneDataDockWidget_visibilityChanged(bool visible)
{
    Q_UNUSED(visible)
}
void MainWindow::on_sceneContentsDockWidget_visibilityChanged(bool visible)
{
    Q_UNUSED(visible)
}
void MainWindow::on_propertyBrowserDockWidget_visibilityChanged(bool visible)
{
    Q_UNUSED(visible)
}
void MainWindow::on_sceneAnalysisDockWidget_visibilityChanged(bool visible)
{
    Q_UNUSED(visible)
}

void MainWindow::refreshStoryDataView() { }
void MainWindow::clearSceneDataEditor() { }
void MainWindow::showSceneDataTrigger(TriggerModel *trigger)
{
    Q_UNUSED(trigger)
}
void MainWindow::clearPropertyBrowser() { }
void MainWindow::showPropInstanceProperties(PropInstance *prop)
{
    Q_UNUSED(prop)
}
void MainWindow::showRegionProperties(SceneRegion *region)
{
    Q_UNUSED(region)
}
void MainWindow::showPatrolRouteProperties(PatrolRoute *route)
{
    Q_UNUSED(route)
}
void MainWindow::showItemProperties(QGraphicsItem *item)
{
    Q_UNUSED(item)
}
void MainWindow::sceneDataItemModelChanged(QStandardItem *item)
{
    Q_UNUSED(item)
}

// --- Help ---

void MainWindow::on_actionHelp_Menu_Wiki_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(WikiUrl)));
}

void MainWindow::on_actionHelp_Menu_Forums_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(ForumsUrl)));
}

void MainWindow::on_actionHelp_Menu_EULA_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(ContentPolicyUrl)));
}
