// The main window's scene, map-window, map-view, dock and help commands.

#include "activefileinfowidget.h"
#include "assetlibraryview.h"
#include "browserhooks.h"
#include "chareditor.h"
#include "commandcontext.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "documentview.h"
#include "filedropdowndialog.h"
#include "imagegeometry.h"
#include "imagemesher.h"
#include "mainwindow.h"
#include "mapitemkeys.h"
#include "mapselection.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propdefrefreshes.h"
#include "propeditor.h"
#include "propinstance.h"
#include "questitemeditor.h"
#include "recoverystore.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenecontentsview.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenepropertydialog.h"
#include "scenetestrun.h"
#include "scratchpad.h"
#include "storydataview.h"
#include "topiceditordialog.h"
#include "trackdocumentfocus.h"
#include "triggerviews.h"
#include "ui_mainwindow.h"
#include "windowscenehost.h"

#include <memory>
#include <utility>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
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
    // A scene being opened asks before it takes the place of the one shown: whoever opens it
    // has asked about that one already.
    if (m_openingScene)
        return true;
    SceneDocument *scene = m_sceneDocument;
    if (!scene->isModified())
        return true;
    // Asked as every editor's close is: the scene's own Save writes the map with it.
    const DocumentView::Closing closing =
        m_sceneView ? m_sceneView->close() : DocumentView::Closing::Kept;
    if (!DocumentView::mayClose(closing))
        return false;
    // Discarded: what the unsaved steps changed outside the scene takes the saved side before
    // anything reads those files again.
    if (closing == DocumentView::Closing::Discarded && scene->isModified())
        DocumentRegistry::instance()->letGo(scene);
    return true;
}

bool MainWindow::saveScene()
{
    SceneDocument *scene = m_sceneDocument;
    // A scene with no file yet is named first.
    if (scene->filePath().isEmpty())
        return saveSceneAs();
    return DocumentController::instance()->save(scene, this, tr("Error saving scene!"),
                                                [scene] { return scene->confirmSave(); });
}

bool MainWindow::saveSceneAs()
{
    SceneDocument *scene = m_sceneDocument;
    DocumentController *controller = DocumentController::instance();
    // Nothing is named for a pack that cannot take it.
    if (!controller->mayWriteInto(getActiveProjectId(), scene->kind(), this))
        return false;
    const QString target = scene->askSaveAsTarget();
    const auto forget = qScopeGuard([scene] { scene->forgetSaveAs(); });
    return !target.isEmpty()
        && controller->saveAs(scene, target, this, tr("Error saving scene!"),
                              [scene] { return scene->confirmSave(); });
}

SceneDocument *MainWindow::sceneDocument() const
{
    return m_sceneDocument;
}

bool MainWindow::isSceneModified() const
{
    return sceneDocument()->isModified();
}

void MainWindow::showSceneModified(bool modified)
{
    setWindowModified(modified);
    if (m_mapView && m_mapView->fileInfoWidget())
        m_mapView->fileInfoWidget()->setModified(modified);
}

void MainWindow::resetScene()
{
    showSceneDocument(makeSceneDocument());
}

SceneDocument *MainWindow::makeSceneDocument()
{
    // The pack is the document's for its life: opening another pack makes a new scene.
    auto *scene = new SceneDocument(this, { m_activeProjectId, m_activeProjectPath });
    scene->setHost(m_sceneHost.get());
    scene->setLoadProgress(
        [host = m_sceneHost.get()](int done, int total) { host->loadProgress(done, total); });
    if (m_activeProject)
        scene->reloadEditorLibraries();
    followSceneDocument(scene);
    return scene;
}

void MainWindow::followSceneDocument(SceneDocument *scene)
{
    // Heard from the scene shown and from one being opened, until showSceneDocument lets the
    // one before go. A scene being opened is the one shown from its map on; once it starts on
    // its map the view of the scene it replaces goes (asked about already), so that a map that
    // then fails leaves no view of it.
    connect(scene, &SceneDocument::sceneNamed, this, &MainWindow::setActiveScene);
    connect(scene, &SceneDocument::mapNamed, this, &MainWindow::setActiveMap);
    connect(scene, &SceneDocument::mapOpening, this, [this, scene] {
        showSceneDocument(scene);
        beginMapView();
    });
    connect(scene, &SceneDocument::mapOpened, this, [this, scene](const QString &packId) {
        if (scene == m_sceneDocument)
            showMapView(packId);
    });
    connect(scene, &SceneDocument::mapClosing, this, [this, scene] {
        if (scene == m_sceneDocument || scene == m_openingScene)
            closeMapView();
    });
}

void MainWindow::attachSceneDocument(SceneDocument *scene)
{
    // The analysis counts the map's props as the scene's model tells of them; the two scene
    // docks make their rows over it.
    ui->sceneAnalysisView->setScene(scene);
    ui->sceneContentsView->setScene(scene);
    ui->sceneDataView->setScene(scene);
    ui->propertyBrowser->setScene(scene);
    // The trees of the scene before went with its Scene Data rows.
    delete m_triggerViews;
    m_triggerViews = new TriggerViews(scene, this);
    // The title's mark, the docks after each step, and the views that show it.
    connect(scene, &SceneDocument::dataRestored, this, &MainWindow::refreshSceneDataViews);
    connect(scene, &Document::modifiedChanged, this, &MainWindow::showSceneModified);
    connect(scene->undoStack(), &QUndoStack::indexChanged, this, &MainWindow::sceneStepDone);
    // The docks and the map are the scene's views; the bar over the map is the map's, placed
    // by the window as the map view below it is made and remade. The window's title is its own.
    for (DocumentView *view : std::as_const(m_sceneViews))
        delete view;
    m_sceneViews.clear();
    for (QWidget *view : { static_cast<QWidget *>(ui->sceneContentsDockWidget),
                           static_cast<QWidget *>(ui->sceneDataDockWidget),
                           static_cast<QWidget *>(ui->propertyBrowserDockWidget),
                           static_cast<QWidget *>(ui->sceneAnalysisDockWidget) }) {
        DocumentView::Options options;
        options.changeBar = false;
        m_sceneViews.append(new DocumentView(view, scene, options));
    }
    if (auto *bar = ui->centralWidget->findChild<DocumentChangeBar *>(QString(),
                                                                      Qt::FindDirectChildrenOnly))
        delete bar;
    DocumentView::Options map;
    map.save = [this] { return saveScene(); };
    m_sceneView = new DocumentView(ui->centralWidget, scene, map);
    m_sceneViews.append(m_sceneView);
    placeSceneChangeBar();
    handSceneToEditors();
}

void MainWindow::handSceneToEditors()
{
    // The editors left open beside the window follow the scene it shows.
    ConversationEditor::followScene(m_sceneDocument);
    Scratchpad::followScene(m_sceneDocument);
}

void MainWindow::showSceneDocument(SceneDocument *scene)
{
    SceneDocument *old = m_sceneDocument;
    if (!scene || scene == old)
        return;
    if (old) {
        // Its map view goes while it is still the scene shown, then it asks and hears nothing.
        closeMapView();
        disconnect(old, nullptr, this, nullptr);
        disconnect(old->undoStack(), nullptr, this, nullptr);
        old->setHost(nullptr);
    }
    m_sceneDocument = scene;
    attachSceneDocument(scene);
    if (m_documentFocus) {
        m_documentFocus->setHomeDocument(scene);
        // A map drag, or a step whose first change is still to come: nothing is undone under it.
        connect(scene, &SceneDocument::stepOpenChanged, m_documentFocus, &DocumentFocus::setHeld);
    }
    showSceneModified(scene->isModified());
    // Closing it was asked about: its steps and its copy go with it.
    delete old;
}

bool MainWindow::openInNewScene(const std::function<bool(SceneDocument *scene)> &open)
{
    QPointer<SceneDocument> scene = makeSceneDocument();
    m_openingScene = scene;
    const bool opened = open(scene);
    m_openingScene = nullptr;
    if (!scene)
        return false;
    if (opened || scene == m_sceneDocument) {
        showSceneDocument(scene);
    } else {
        scene->setHost(nullptr);
        delete scene;
    }
    return opened;
}

bool MainWindow::sceneIsEmpty() const
{
    const SceneDocument *scene = m_sceneDocument;
    return !m_mapView && scene->filePath().isEmpty() && scene->undoStack()->count() == 0
        && !scene->isModified();
}

bool MainWindow::recoverScene(const RecoveryCopy &copy, QString *why)
{
    if (!maybeSaveScene())
        return false;
    return openInNewScene([&](SceneDocument *scene) { return scene->recoverCopy(copy, why); });
}

void MainWindow::setActiveScene(QString name, QString packId)
{
    qDebug() << "mActiveSceneDir:" << name;
    m_activeSceneName = name.isEmpty() ? tr("NO SCENE") : name;
    m_activeScenePackId = packId;
    if (m_mapView && m_mapView->fileInfoWidget()) {
        m_mapView->fileInfoWidget()->setScene(m_activeSceneName, packId);
        // The compass stands beside the names.
        m_mapView->positionCompass();
    }
}

void MainWindow::setActiveMap(QString name, QString packId)
{
    qDebug() << "mActiveMapName:" << name;
    m_activeMapName = name.isEmpty() ? tr("NO MAP") : name;
    m_activeMapPackId = packId;
    if (m_mapView && m_mapView->fileInfoWidget()) {
        m_mapView->fileInfoWidget()->setMap(m_activeMapName, packId);
        // The compass stands beside the names.
        m_mapView->positionCompass();
    }
}

// Decided from the recorded owners, not the overlay: a scene of another pack must stay
// external after its map window has closed.
bool MainWindow::isActiveSceneLocked() const
{
    return !m_activeScenePackId.isEmpty() && m_activeScenePackId != m_activeProjectId;
}

bool MainWindow::isActiveMapLocked() const
{
    return !m_activeMapPackId.isEmpty() && m_activeMapPackId != m_activeProjectId;
}

void MainWindow::newMapView()
{
    closeMapView();
    m_mapView = new MapView(ui->centralWidget, m_sceneDocument);
    // The Properties dock shows the first object selected on the map.
    connect(m_mapView->selection(), &MapSelection::selectionChanged, this,
            &MainWindow::showMapSelection);
    m_mapView->setCoverShown(m_showCover);
    resizeMapWindow();
    if (m_mapView->fileInfoWidget()) {
        m_mapView->fileInfoWidget()->setProjectName(m_activeProjectName);
        m_mapView->fileInfoWidget()->setModified(isSceneModified());
    }
}

void MainWindow::createMapWindow()
{
    // A new view starts on an empty map of the active pack, in a scene of its own.
    if (!sceneIsEmpty())
        resetScene();
    closeMapWindow();
    newMapView();
    setActiveMap(QString(), QString());
    m_mapView->initializeMap();
    // A child of the central widget cannot be maximised; its geometry follows the widget.
    m_mapView->show();
}

bool MainWindow::openMapWindow(QString mapPath, QString packId, bool askToSave)
{
    // A map opened on its own is a scene of its own; an empty one shown takes it.
    if (sceneIsEmpty())
        return m_sceneDocument->openMap(mapPath, packId, askToSave);
    if (askToSave && !maybeSaveScene())
        return false;
    return openInNewScene(
        [&](SceneDocument *scene) { return scene->openMap(mapPath, packId, false); });
}

void MainWindow::beginMapView()
{
    newMapView();
}

void MainWindow::showMapView(const QString &packId)
{
    if (!m_mapView)
        return;
    m_mapView->initializeMap();
    setActiveScene(m_activeSceneName, m_activeScenePackId);
    setActiveMap(m_activeMapName, packId);
    m_mapView->positionCompass();
    m_mapView->show();
    resizeMapWindow();
}

void MainWindow::closeMapWindow()
{
    if (m_sceneDocument)
        m_sceneDocument->closeSceneMap();
    else
        closeMapView();
}

void MainWindow::closeMapView()
{
    if (!m_mapView)
        return;
    // While the view still answers: the analysis forgets the map's props first.
    ui->sceneAnalysisView->resetMapData();
    emit mapViewClosed();
    // The dock may show a prop, region or route that goes with the view.
    clearPropertyBrowser();
    MapView *view = m_mapView;
    m_mapView = nullptr;
    // The document must never keep a view that is going away.
    if (m_sceneDocument->mapViewLink() == view)
        setSceneMapView(nullptr);
    delete view;
}

void MainWindow::openActiveScene()
{
    const QString name = m_activeSceneName;
    if (!m_activeProject || name.isEmpty() || name == tr("NO SCENE"))
        return;
    ProjectFile file;
    if (!ProjectFileIndex::instance()->find(name + QLatin1String(".qvt"), &file)) {
        // The name stays remembered: the pack that holds it may be back at the next start.
        qDebug() << "The last scene is no longer in the content packs:" << name;
        ui->statusBar->showMessage(
            tr("The scene \"%1\" that was open last time is no longer in the content packs.")
                .arg(name));
        return;
    }
    QString failure;
    if (openInNewScene([&](SceneDocument *scene) {
            if (scene->openScene(file))
                return true;
            failure = scene->openFailure(file);
            return false;
        }))
        return;
    // Whatever the load got to is dropped: the editor starts on a new scene.
    resetScene();
    setActiveScene(QString(), QString());
    QString text = tr("The scene \"%1\" that was open last time could not be opened. A new "
                      "scene is open instead.")
                       .arg(QDir::toNativeSeparators(file.path));
    if (!failure.isEmpty())
        text += QLatin1String("\n\n") + failure;
    QMessageBox::warning(this, tr("Scene Editor"), text);
}

void MainWindow::resizeMapWindow()
{
    if (m_mapView)
        m_mapView->setGeometry(0, 0, ui->centralWidget->width(), ui->centralWidget->height());
    placeSceneChangeBar();
}

void MainWindow::followSceneChangeBar()
{
    // The bar shows itself on a change; the map view below it is made and remade meanwhile.
    connect(DocumentController::instance(), &DocumentController::diskChanged, this,
            [this](Document *document) {
                if (document == m_sceneDocument)
                    placeSceneChangeBar();
            });
}

void MainWindow::placeSceneChangeBar()
{
    auto *bar =
        ui->centralWidget->findChild<DocumentChangeBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return;
    bar->setGeometry(0, 0, ui->centralWidget->width(), bar->sizeHint().height());
    bar->raise();
}

void MainWindow::setSceneMapView(MapView *view)
{
    m_sceneDocument->setMapView(view);
}

void MainWindow::on_actionNew_File_triggered()
{
    QMenu menu(this);
    menu.addAction(ui->actionNew_Scene);
    menu.addAction(ui->actionNew_Conversation);
    menu.addAction(ui->actionNew_Quest_Item);
    menu.addAction(ui->actionNew_Topic);
    menu.addAction(ui->actionNew_Prop);
    menu.exec(mapToGlobal(ui->FileActionsToolbar->pos()));
}

void MainWindow::on_actionNew_Scene_triggered()
{
    ui->storyDataView->on_actionNew_Scene_triggered();
}

void MainWindow::on_actionNew_Conversation_triggered()
{
    ui->storyDataView->on_actionNew_Conversation_triggered();
}

void MainWindow::on_actionNew_Topic_triggered()
{
    ui->storyDataView->on_actionNew_Topic_triggered();
}

void MainWindow::on_actionNew_Quest_Item_triggered()
{
    ui->storyDataView->on_actionNew_QuestItem_triggered();
}

void MainWindow::on_actionNew_Prop_triggered()
{
    ui->assetLibraryView->on_actionNew_Prop_triggered();
}

void MainWindow::on_actionLink_Map_to_Scene_triggered()
{
    ui->storyDataView->on_actionLink_Map_To_Scene_triggered();
}

void MainWindow::on_actionOpen_Scene_triggered()
{
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to open a Scene."));
        return;
    }
    if (!maybeSaveScene())
        return;
    const bool hadMap = m_mapView != nullptr;
    const bool wasSaved = !m_sceneDocument->filePath().isEmpty();
    QString failure;
    const ProjectFile picked = FileDropdownDialog::getFile(
        tr("Open Scene"), QStringLiteral("/data/scenes"), QStringLiteral("*.qvt*"), QString());
    if (!openInNewScene(
            [&](SceneDocument *scene) { return scene->openChosenScene(picked, &failure); }))
        sceneOpenFailed(hadMap, wasSaved, failure);
}

void MainWindow::sceneOpenFailed(bool hadMap, bool wasSaved, const QString &failure)
{
    // A load that failed at its map has let the old scene go: the window shows the new scene
    // the document holds now.
    if ((hadMap && !m_mapView) || (wasSaved && m_sceneDocument->filePath().isEmpty())) {
        resetScene();
        setActiveScene(QString(), QString());
    }
    if (!failure.isEmpty())
        QMessageBox::warning(this, tr("Scene Editor"), failure);
}

void MainWindow::on_actionSave_triggered()
{
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to save a Scene."));
        return;
    }
    saveScene();
}

void MainWindow::on_actionSave_As_triggered()
{
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to save a Scene."));
        return;
    }
    saveSceneAs();
}

void MainWindow::on_actionClear_Scene_Data_triggered()
{
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, QObject::tr("WARNING!"),
        QObject::tr("This will clear all Scene data, leaving just the map props. Are you sure you "
                    "want to continue?"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        // One step: Undo puts the scene and its map back as they were.
        SceneDocument::State before = sceneDocument()->takeState();
        m_sceneDocument->clearSceneData();
        sceneDocument()->pushStateStep(tr("Clear Scene Data"), std::move(before));
    }
}

void MainWindow::on_actionEdit_Scene_Properties_triggered()
{
    auto *dialog = new ScenePropertyDialog(m_sceneDocument, this);
    dialog->initFromScene();
    if (dialog->exec() == QDialog::Accepted)
        dialog->applyToScene();
    delete dialog;
}

bool MainWindow::canTestScene()
{
    // The actions are disabled without a pack; a stray trigger still finds nothing to run.
    if (!m_activeProject)
        return false;
    if (!m_activeProject->has_story()) {
        QMessageBox::warning(this, tr("Content Pack has no Story!"),
                             tr("The active Content Pack requires a Story in order to test "
                                "Scenes. You can set up a Story from the Edit->Edit Story "
                                "Properties menu."));
        return false;
    }
    // The run reads the scene's file: unsaved edits are saved first or left out of the run,
    // and stay in the window either way.
    SceneDocument *scene = m_sceneDocument;
    if (!scene->isModified())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Test Scene"),
                    tr("Save before testing? The saved scene runs otherwise."),
                    QMessageBox::NoButton, this);
    QPushButton *save = box.addButton(tr("Save and Test"), QMessageBox::AcceptRole);
    // A scene never saved has nothing saved to run.
    QPushButton *saved = scene->filePath().isEmpty()
        ? nullptr
        : box.addButton(tr("Test Saved Scene"), QMessageBox::ApplyRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return saveScene();
    return saved && box.clickedButton() == saved;
}

void MainWindow::on_actionEdit_Scene_Scratchpad_triggered()
{
    // A recovered scratchpad beside the window holds the same values: it is the one shown.
    if (Scratchpad::shownBeside(this) || !canTestScene())
        return;
    auto *dialog = new Scratchpad(m_sceneDocument, nullptr);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (dialog->exec() == QDialog::Accepted)
        SceneTestRun(m_sceneDocument, this)
            .run(Scratchpad::activeScratchpad(), Scratchpad::validationEnabled);
    delete dialog;
}

void MainWindow::on_actionTest_Scene_triggered()
{
    if (canTestScene())
        SceneTestRun(m_sceneDocument, this).run(nullptr, true);
}

// --- Undo protocol and map commands ---

void MainWindow::sceneStepDone()
{
    // A step made on the map (a drag, a key) or an undo shows in the Properties dock; one
    // made in the dock already shows there, and its rows are still in use while it pushes.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !ui->propertyBrowser->isAncestorOf(focus))
        QMetaObject::invokeMethod(this, &MainWindow::refreshShownProperties, Qt::QueuedConnection);
}

void MainWindow::refreshShownProperties()
{
    if (ui && ui->propertyBrowser)
        ui->propertyBrowser->refreshSelectedItem();
}

void MainWindow::refreshSceneDataViews()
{
    if (ui && ui->sceneDataView)
        ui->sceneDataView->refreshFromDocument();
    if (ui && ui->sceneContentsView)
        ui->sceneContentsView->updateFilters();
}

void MainWindow::beginUndoMacro(QString text)
{
    sceneDocument()->beginMacro(text);
}

void MainWindow::pushUndoCommand(QUndoCommand *command)
{
    sceneDocument()->pushStep(command);
}

void MainWindow::endUndoMacro()
{
    sceneDocument()->endMacro();
}

QAction *MainWindow::layerAction(int layer) const
{
    QAction *const actions[] = {
        ui->actionToggle_Ground_Layer,      ui->actionToggle_Ground_Decoration_Layer,
        ui->actionToggle_Wall_Layer,        ui->actionToggle_Wall_Decoration_Layer,
        ui->actionToggle_Props_Layer,       ui->actionToggle_Actor_Layer,
        ui->actionToggle_Region_Layer,      ui->actionToggle_Path_Layer,
        ui->actionToggle_Light_Layer,       ui->actionToggle_Invisible_Props_Layer,
        ui->actionToggle_Under_Floor_Layer,
    };
    return layer >= 0 && layer <= 10 ? actions[layer] : nullptr;
}

void MainWindow::updateLayerIcons(int layer, QString suffix)
{
    QAction *action = layerAction(layer);
    if (action)
        action->setIcon(QIcon(QString::fromLatin1(LayerIconPaths[layer]).arg(suffix)));
}

void MainWindow::layerVisibilityChanged(int layer)
{
    if (!m_mapView || !layerAction(layer))
        return;
    m_mapView->toggleLayerVisibility(layer);
    const int state = m_mapView->layerStates().value(layer);
    m_layerStates.insert(layer, state);
    updateLayerIcons(layer, state == 1 ? QStringLiteral("Disabled") : QString());
}

void MainWindow::centerMapViewOn(QPointF gridPosition)
{
    if (!m_mapView)
        return;
    // Truncated toward zero, as every grid position becomes a cell.
    m_mapView->centerOn(MapView::gridToScene(int(gridPosition.x()), int(gridPosition.y())));
}

bool MainWindow::isShowCountsOnHover() const
{
    return ui->actionShow_Counts_on_Hover->isChecked();
}

void MainWindow::refreshClipboardPropDefs()
{
    // A family that no longer resolves keeps its definition; one warning names them all.
    CommandContext::beginPropDefRefresh();
    CommandContext::refreshPropDefs(m_sceneDocument, m_mapClipboard.props());
    PropDefRefreshes::instance()->announce();
    CommandContext::endPropDefRefresh();
}

void MainWindow::clearPropClipboard()
{
    m_mapClipboard.clearProps();
}

void MainWindow::changeZoomBoxValue(int value)
{
    if (m_mapView)
        m_mapView->setZoom(value);
}

void MainWindow::on_actionDecrease_Zoom_triggered()
{
    if (m_mapView)
        m_mapView->decreaseZoom();
}

void MainWindow::on_actionIncrease_Zoom_triggered()
{
    if (m_mapView)
        m_mapView->increaseZoom();
}

void MainWindow::on_actionCenter_Map_View_triggered()
{
    if (m_mapView)
        m_mapView->centerMap();
}

void MainWindow::on_actionCut_triggered()
{
    if (m_mapView && mapKeysReachMap())
        m_mapView->cutTiles();
}

void MainWindow::on_actionCopy_triggered()
{
    if (m_mapView && mapKeysReachMap())
        m_mapView->copyTiles();
}

void MainWindow::on_actionPaste_triggered()
{
    if (m_mapView && mapKeysReachMap())
        m_mapView->pasteTiles();
}

bool MainWindow::mapKeysReachMap() const
{
    QWidget *from = QApplication::focusWidget();
    // No focus anywhere: an action of the window's own menu means its own map.
    if (!from)
        return !QApplication::activeWindow() || QApplication::activeWindow() == this;
    if (from == this || (m_mapView && (from == m_mapView || m_mapView->isAncestorOf(from))))
        return true;
    // Scene Contents lists the map's objects, and selecting a row selects it on the map; the
    // window's tool bars pass on what they leave. Any other dock, a floating editor and a
    // field keep the keys.
    if (qobject_cast<QLineEdit *>(from))
        return false;
    for (QWidget *widget = from; widget; widget = widget->parentWidget()) {
        if (auto *dock = qobject_cast<QDockWidget *>(widget))
            return dock == ui->sceneContentsDockWidget;
        if (widget == this)
            return true;
        if (widget->isWindow())
            return false;
    }
    return false;
}

void MainWindow::on_actionOverdraw_Mode_triggered()
{
    if (m_mapView)
        m_mapView->toggleOverdrawMode();
}

void MainWindow::on_actionSelect_Similar_triggered()
{
    if (m_mapView)
        m_mapView->selectSimilar();
}

void MainWindow::on_actionToggleLOD_triggered()
{
    if (!m_mapView)
        return;
    m_mapView->cycleLodMode();
    ui->actionToggleLOD->setIcon(
        QIcon(QStringLiteral(":/images/resources/ed_lod_%1.png").arg(m_mapView->lodMode())));
}

void MainWindow::on_actionToggleCover_triggered()
{
    m_showCover = !m_showCover;
    ui->actionToggleCover->setIcon(
        QIcon(m_showCover ? QStringLiteral(":/images/resources/cover_heavy_z.png")
                          : QStringLiteral(":/images/resources/coverDisabled.png")));
    if (m_mapView)
        m_mapView->setCoverShown(m_showCover);
}

static QString toggleSuffix(bool on)
{
    return on ? QString() : QStringLiteral("Disabled");
}

void MainWindow::on_actionToggle_File_Info_triggered()
{
    if (!m_mapView)
        return;
    m_mapView->setShowFileInfo(!m_mapView->showFileInfo());
    m_showProjectInfo = m_mapView->showFileInfo();
    m_mapView->positionFileInfoWidget();
    ui->actionToggle_File_Info->setIcon(QIcon(
        QStringLiteral(":/images/resources/question%1.png").arg(toggleSuffix(m_showProjectInfo))));
}

void MainWindow::on_actionToggle_Compass_triggered()
{
    if (!m_mapView)
        return;
    m_mapView->setShowCompass(!m_mapView->showCompass());
    m_showMapCompass = m_mapView->showCompass();
    m_mapView->positionCompass();
    ui->actionToggle_Compass->setIcon(QIcon(
        QStringLiteral(":/images/resources/compass%1.png").arg(toggleSuffix(m_showMapCompass))));
}

void MainWindow::on_actionToggle_Selected_Bounding_Box_triggered()
{
    if (!m_mapView)
        return;
    m_mapView->setShowBoundingBox(!m_mapView->showBoundingBox());
    m_showMapBoundingBox = m_mapView->showBoundingBox();
    m_mapView->updateSelectionBoxes(m_showMapBoundingBox);
    ui->actionToggle_Selected_Bounding_Box->setIcon(
        QIcon(QStringLiteral(":/images/resources/ed_visibility_boundingBox%1.png")
                  .arg(toggleSuffix(m_showMapBoundingBox))));
}

void MainWindow::on_actionEdit_Active_Prop_triggered()
{
    // The selection is the scene's, whichever dock has the keyboard focus.
    const bool selected = m_mapView && !m_mapView->selectedItems().isEmpty();
    if (selected) {
        QGraphicsItem *item = m_mapView->selectedItems().constFirst();
        const int layer = MapItemKeys::layer(item);
        if (layer != ruravor::MAPLAYER_REGIONS && layer != ruravor::MAPLAYER_PATHS
            && layer != ruravor::MAPLAYER_LIGHTS) {
            if (auto *prop = static_cast<PropInstance *>(MapItemKeys::owner(item))) {
                if (prop->instanceData && prop->instanceData->has_character_instance()) {
                    showPropInstanceProperties(prop);
                    ui->propertyBrowser->on_editChar_clicked();
                    return;
                }
                // The definition the prop names; without one there is nothing to edit.
                ContentPackItem *definition = m_contentPack->itemFromIndex(
                    m_contentPack->getItem(prop->propDefId, ruravor::PropDef::descriptor()));
                if (!definition || !definition->ensureLoaded()) {
                    const QString name = prop->propDefId;
                    QMessageBox::warning(
                        this, tr("Edit Active Prop"),
                        definition
                            ? tr("The prop definition \"%1\" cannot be read, so it cannot be "
                                 "edited.")
                                  .arg(name)
                            : tr("The prop \"%1\" has no definition in the content packs in "
                                 "use, so there is nothing to edit.")
                                  .arg(name));
                    return;
                }
                // Saved or deleted: the lists follow.
                if (PropEditor::editPropDef(definition) != QDialog::Rejected)
                    m_contentPack->refresh();
                return;
            }
        }
    }
    // No prop or actor selected in the scene: the asset chosen in the Asset Library, if any.
    if (ui->assetLibraryView->getCurrentItem()) {
        ui->assetLibraryView->on_actionEdit_Asset_triggered();
        return;
    }
    QMessageBox::information(
        this, tr("Edit Active Prop"),
        selected ? tr("Edit Active Prop edits a prop or an actor. The selection is neither: "
                      "select a prop or an actor on the map or in Scene Contents.")
                 : tr("Nothing is selected to edit. Select a prop or an actor on the map or in "
                      "Scene Contents, or an asset in the Asset Library."));
}

// --- Docks and property dispatch ---

void MainWindow::toggleQDockWidgetVisibility(QDockWidget *dock)
{
    // A dock behind another's tab is brought to the front, as one that was closed is.
    if (dock->isHidden() || dock->visibleRegion().isEmpty()) {
        dock->setVisible(true);
        dock->setFloating(false);
        dock->raise();
    } else {
        dock->hide();
    }
}

void MainWindow::on_actionStory_Data_triggered()
{
    toggleQDockWidgetVisibility(ui->storyDataDockWidget);
}

void MainWindow::on_actionAsset_Library_triggered()
{
    toggleQDockWidgetVisibility(ui->assetLibraryDockWidget);
}

void MainWindow::on_actionScene_Data_triggered()
{
    toggleQDockWidgetVisibility(ui->sceneDataDockWidget);
}

void MainWindow::on_actionScene_Contents_triggered()
{
    toggleQDockWidgetVisibility(ui->sceneContentsDockWidget);
}

void MainWindow::on_actionProperties_Browser_triggered()
{
    toggleQDockWidgetVisibility(ui->propertyBrowserDockWidget);
}

void MainWindow::on_actionScene_Analysis_triggered()
{
    toggleQDockWidgetVisibility(ui->sceneAnalysisDockWidget);
}

void MainWindow::on_storyDataDockWidget_visibilityChanged(bool visible)
{
    ui->actionStory_Data->setChecked(visible);
}

void MainWindow::on_assetLibraryDockWidget_visibilityChanged(bool visible)
{
    ui->actionAsset_Library->setChecked(visible);
}

void MainWindow::on_sceneDataDockWidget_visibilityChanged(bool visible)
{
    ui->actionScene_Data->setChecked(visible);
}

void MainWindow::on_sceneContentsDockWidget_visibilityChanged(bool visible)
{
    ui->actionScene_Contents->setChecked(visible);
}

void MainWindow::on_propertyBrowserDockWidget_visibilityChanged(bool visible)
{
    ui->actionProperties_Browser->setChecked(visible);
}

void MainWindow::on_sceneAnalysisDockWidget_visibilityChanged(bool visible)
{
    ui->actionScene_Analysis->setChecked(visible);
}

// The panels' own operations come with the panels; until then these only keep their place.
void MainWindow::refreshStoryDataView()
{
    ui->storyDataView->on_actionRefresh_triggered();
}

void MainWindow::clearSceneDataEditor()
{
    // The scene document clears its triggers before the form is set up, and once more as
    // the window goes.
    if (ui && ui->sceneDataView)
        ui->sceneDataView->clearEditorWidget();
}

void MainWindow::showSceneDataTrigger(const QString &id)
{
    ui->sceneDataView->showTrigger(id);
}

void MainWindow::clearPropertyBrowser()
{
    ui->propertyBrowser->resetBrowser();
}

void MainWindow::showPropInstanceProperties(PropInstance *prop)
{
    ui->propertyBrowser->showPropInstance(prop);
}

void MainWindow::showRegionProperties(RegionData *region)
{
    ui->propertyBrowser->showRegion(region);
}

void MainWindow::showPatrolRouteProperties(RouteData *route)
{
    ui->propertyBrowser->showPatrolRoute(route);
}

bool MainWindow::isShowingObject(const void *object) const
{
    return ui->propertyBrowser->isShowing(object);
}

void MainWindow::showMapSelection()
{
    if (!m_mapView)
        return;
    // Objects that go leave the dock as the scene's model tells it: a route's nodes going one by
    // one must not show the route again.
    if (m_mapView->selection()->isDroppingGone())
        return;
    const QList<QGraphicsItem *> &items = m_mapView->selectedItems();
    if (items.isEmpty())
        clearPropertyBrowser();
    else if (!isShowingObject(MapItemKeys::owner(items.first())))
        showItemProperties(items.first());
}

void MainWindow::showItemProperties(QGraphicsItem *item)
{
    if (!item)
        return;
    const int layer = MapItemKeys::layer(item);
    if (layer < 0 || layer > 10)
        return;
    void *owner = MapItemKeys::owner(item);
    if (!owner)
        return;
    if (layer == ruravor::MAPLAYER_REGIONS)
        showRegionProperties(static_cast<RegionData *>(owner));
    else if (layer == ruravor::MAPLAYER_PATHS)
        showPatrolRouteProperties(static_cast<RouteNodeData *>(owner)->route);
    else
        showPropInstanceProperties(static_cast<PropInstance *>(owner));
}

// --- Help ---

// The addresses are settings; a command without one is disabled (updateHelpLinks).

void MainWindow::on_actionHelp_Menu_Wiki_triggered()
{
    if (!m_wikiUrl.isEmpty())
        QDesktopServices::openUrl(QUrl(m_wikiUrl));
}

void MainWindow::on_actionHelp_Menu_Forums_triggered()
{
    if (!m_forumsUrl.isEmpty())
        QDesktopServices::openUrl(QUrl(m_forumsUrl));
}

void MainWindow::on_actionHelp_Menu_EULA_triggered()
{
    if (!m_contentPolicyUrl.isEmpty())
        QDesktopServices::openUrl(QUrl(m_contentPolicyUrl));
}

void MainWindow::connectBrowserHooks()
{
    // The docks reach the scene document and the map window through these; they go with the
    // window (the destructor resets them). A hook someone already set (a test's stand-in) stays.
    BrowserHooks &hooks = BrowserHooks::instance();
    const auto fill = [](auto &hook, auto function) {
        if (!hook)
            hook = function;
    };
    fill(hooks.selectMapFile, [] {
        return FileDropdownDialog::getFile(tr("Select Map File"), QStringLiteral("/data/maps"),
                                           QStringLiteral("*.qvm*"), QString());
    });
    fill(hooks.maybeSaveScene, [this] { return maybeSaveScene(); });
    fill(hooks.activeProjectDef, [this] { return m_activeProject; });
    fill(hooks.assetLibraryIconSize, [this] { return m_assetLibraryIconSize; });
    fill(hooks.setAssetLibraryIconSize, [this](int size) { m_assetLibraryIconSize = size; });
    fill(hooks.loadScene, [this](const ruravor::SceneDef *scene, const QString &path) {
        const bool hadMap = m_mapView != nullptr;
        const bool wasSaved = !m_sceneDocument->filePath().isEmpty();
        ProjectFile record = ProjectFileIndex::instance()->getProjectFile(
            SceneDocument::sceneNameFromPath(path) + QLatin1String(".qvt"));
        if (record.path != path)
            record = ProjectFile { QString(), QString(), path };
        QString failure;
        const bool opened = openInNewScene([&](SceneDocument *document) {
            // The document keeps copies of what it needs; the dock's item keeps its message.
            ruravor::SceneDef copy;
            if (scene)
                copy = *scene;
            if (scene && document->loadScene(&copy, path))
                return true;
            failure = document->openFailure(record);
            return false;
        });
        if (!opened)
            sceneOpenFailed(hadMap, wasSaved, failure);
        return opened;
    });
    fill(hooks.resetScene, [this] { resetScene(); });
    fill(hooks.linkMap, [this](const QString &path, bool openWindow, const QString &packId) {
        m_sceneDocument->linkMap(path, openWindow, packId);
    });
    fill(hooks.createMapWindow, [this] { createMapWindow(); });
    fill(hooks.openMapWindow, [this](const QString &path, const QString &packId) {
        return openMapWindow(path, packId);
    });
    fill(hooks.setActiveMap,
         [this](const QString &name, const QString &packId) { setActiveMap(name, packId); });
    fill(hooks.activeMapName, [this] { return getActiveMapName(); });
    fill(hooks.setMapsFolder, [this](const QString &folder) {
        if (m_mapView)
            m_sceneDocument->sceneMap()->setMapsFolder(folder);
    });
    fill(hooks.sceneCreated, [this] { m_sceneDocument->startDocument(true); });
    fill(hooks.editProjectProperties, [this] { on_actionEdit_Project_Properties_triggered(); });
    fill(hooks.generateImageMesh, &generateImageMesh);
    fill(hooks.editPropDef, [](ContentPackItem *item) { return PropEditor::editPropDef(item); });
    fill(hooks.newPropDef, &PropEditor::newPropDef);
    fill(hooks.deletePropDef, &PropEditor::deletePropDef);
    fill(hooks.renamePropDef, &PropEditor::renamePropDef);
    fill(hooks.openConversation, [this](ContentPackItem *item) {
        ConversationEditor::openConversation(item, m_sceneDocument);
    });
    fill(hooks.newConversation,
         [this](ruravor::Conversation *conversation, const QString &packId, QWidget *parent) {
             (new ConversationEditor(conversation, QString(), packId, m_sceneDocument, parent))
                 ->show();
         });
    fill(hooks.newTopic, [](ruravor::Topic *topic, const QString &, QWidget *parent) {
        const std::unique_ptr<ruravor::Topic> owned(topic);
        TopicEditorDialog dialog(topic, QString(), parent);
        dialog.exec();
    });
    fill(hooks.openTopic, [](ContentPackItem *item) { TopicEditorDialog::openTopic(item); });
    fill(hooks.editCharacterInstance, [this](ContentPackItem *item, const QString &packId) {
        return CharEditor::editCharacterInstance(item, packId, m_sceneDocument);
    });
    fill(hooks.editQuestItem, [](ContentPackItem *item) { QuestItemEditor::editQuestItem(item); });
    fill(hooks.newQuestItem, [](ruravor::ItemDef *item, const QString &packId, QWidget *parent) {
        (new QuestItemEditor(item, QString(), packId, parent))->show();
    });
}
