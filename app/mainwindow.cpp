// The main window itself: made and torn down, its status bar, progress, boxes and next ids.
#include "mainwindow.h"

#include "browserhooks.h"
#include "buildstamp.h"
#include "commandcontext.h"
#include "contentpack.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "crewdialog.h"
#include "documentregistry.h"
#include "documentsave.h"
#include "errormessagebox.h"
#include "filedropdowndialog.h"
#include "mapview.h"
#include "nameservice.h"
#include "packdocuments.h"
#include "protobufdirdialog.h"
#include "qspelltextedit.h"
#include "qspelltextsyntaxhighlighter.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scratchpad.h"
#include "spellchecker.h"
#include "standardfolders.h"
#include "trackdocumentfocus.h"
#include "triggerviews.h"
#include "ui_mainwindow.h"
#include "uniqueids.h"
#include "windowhelpers.h"
#include "windowscenehost.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDockWidget>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QResizeEvent>
#include <QSettings>
#include <QShowEvent>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QUndoView>

namespace {

// A click on a row jumps across many steps: the scene's notices are gathered over
// the jump, so that the map and the docks follow once, at its end.
class UndoHistoryView : public QUndoView
{
public:
    // scene: the window's scene shown, whose notices are gathered.
    UndoHistoryView(std::function<SceneDocument *()> scene, QUndoGroup *group, QWidget *parent)
        : QUndoView(group, parent)
        , m_scene(std::move(scene))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        const SceneModel::ChangeBatch batch(activeModel());
        QUndoView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const SceneModel::ChangeBatch batch(activeModel());
        QUndoView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const SceneModel::ChangeBatch batch(activeModel());
        QUndoView::mouseReleaseEvent(event);
    }

private:
    SceneModel *activeModel() const
    {
        const SceneDocument *scene = m_scene();
        return scene ? scene->sceneModel() : nullptr;
    }

    std::function<SceneDocument *()> m_scene;
};

} // namespace

MainWindow::MainWindow(const QString &packPaths, QWidget *parent)
    : QMainWindow(parent, Qt::WindowFlags())
    , ui(new Ui::MainWindow()) // value-initialised: no form pointer is set before setupUi
{
    // Registered before anything below may ask for the window.
    g_instance = this;
    EditorContext::setInstance(this);
    Reporter::setInstance(this);
    EditorWindow::setInstance(this);
    PackContext::setInstance(this);
    MapClipboard::setInstance(&m_mapClipboard);
    SetDialogParent(this);
    AskAboutRenameReplays();

    setBuildStamp();
    m_firstStartup = true;
    m_showMapBoundingBox = false;
    m_showMapCompass = true;
    m_showMapTextureUsage = true;
    m_showProjectInfo = true;
    m_showCover = false;

    m_sceneHost = std::make_unique<WindowSceneHost>(this);
    m_sceneDocument = makeSceneDocument();
    connectBrowserHooks();
    // The project properties dialog picks characters and equipment sheets from the packs.
    ContentPackDialogHooks::pickContentFile = [](QWidget *parent, const QString &caption,
                                                 const QString &folder, const QString &filter,
                                                 const QString &current) {
        FileDropdownDialog dialog(caption, folder, filter, current, parent);
        return dialog.exec() == QDialog::Accepted ? dialog.getSelectedFile() : ProjectFile();
    };
    // Its "Update Crew" button edits the story's crews, in the open scene's function library.
    ContentPackDialogHooks::editCrew = [this](QWidget *parent, ruravor::StoryDef *story) {
        return crewdialog::editStoryCrews(parent, story, m_sceneDocument);
    };
    // A story variable renamed in the pack's properties reaches every scene and conversation
    // of the pack, as one step of the story's history.
    ContentPackDialogHooks::renameReferences = [this](int, const QString &oldName,
                                                      const QString &newName) {
        NameRef variable;
        variable.kind = NameRef::Kind::StoryVariable;
        variable.name = oldName;
        variable.holder = PackDocuments::instance()->story();
        NameRename renamed = NameService::instance()->rename(variable.holder, variable, newName);
        NameService::push(&renamed);
        if (variable.holder)
            DocumentRegistry::instance()->handUndoTo(variable.holder);
        if (!renamed.failures.isEmpty())
            warningBox(tr("Renamed"),
                       tr("These still name \"%1\":").arg(oldName) + QLatin1Char('\n')
                           + renamed.failures.join(QLatin1Char('\n')));
    };
    ContentPackDialogHooks::dialogParent = [this]() -> QWidget * { return this; };
    ContentPackDialogHooks::maybeSaveScene = [this] { return maybeSaveScene(); };
    ContentPackDialogHooks::reopenContentPack = [this](const QString &rootPath, bool zipped) {
        reopenContentPack(rootPath, zipped);
    };
    ContentPackDialogHooks::setActiveStory = [this](ruravor::StoryDef *story) {
        setActiveStory(story);
    };
    ContentPackDialogHooks::saveProject = [this](ruravor::ProjectDef *project) {
        if (!saveProjectFile(project, tr("Change Dependencies"), true))
            return false;
        if (m_activeProject && project != m_activeProject)
            m_activeProject->CopyFrom(*project);
        reloadProjectData();
        return true;
    };

    ui->setupUi(this);
    followSceneChangeBar();
    attachSceneDocument(m_sceneDocument);
    placeUndoActions();
    ui->propertyBrowser->resetBrowser();
    createZoomBox();
    // In no menu: the window carries the action so that its shortcut works.
    addAction(ui->actionRaw_Data_Editor);
    createUndoHistory();

    m_contentPack = new ContentPack(this);

    m_workingContentDirectories.clear();
    const QString gamePacks = StreamingAssetsContentPackPath();
    if (!gamePacks.isEmpty())
        m_workingContentDirectories.append(gamePacks);
    const QString userPacks = UserDataContentPackPath();
    if (!userPacks.isEmpty())
        m_workingContentDirectories.append(userPacks);
    addPackPaths(packPaths);

    createRecentFileActions();
    createRecovery();
    // A layout the user made comes back with the settings; without one the docks start from
    // the default, sized once the window has its size.
    arrangeDefaultDocks();
    m_sizeDefaultDocks =
        !QSettings(DuskwirelDocumentsPath() + QLatin1String("/DuskwirelEditor.ini"),
                   QSettings::IniFormat)
             .contains(QStringLiteral("mainWindow/state"));
    readSettings();

    // Opened once and never deleted: every spell-checked field shares it until the process ends.
    static SpellChecker *const checker = SpellChecker::openDictionary(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), UserDataPath());
    QSpellTextEdit::setDefaultChecker(checker);
    QSpellTextSyntaxHighlighter::setDefaultChecker(checker);

    scanContentDirectories();
    loadHiringCosts();
    if (m_workingContentDirectories.isEmpty())
        on_actionChoose_Content_Directories_triggered();
    openActiveScene();

    connectLayerActions();
    for (int layer = 0; layer <= 10; ++layer)
        m_layerStates.insert(layer, 0);
    ui->centralWidget->installEventFilter(this);
    // Once the window is up: the dialog belongs over it.
    QTimer::singleShot(0, this, &MainWindow::offerRecovery);
}

MainWindow::~MainWindow()
{
    m_closing = true;
    // Focus moves as the window's widgets go; the edit actions must not follow it then.
    delete m_documentFocus;
    m_documentFocus = nullptr;
    if (m_sceneDocument) {
        disconnect(sceneDocument(), nullptr, this, nullptr);
        disconnect(sceneDocument()->undoStack(), nullptr, this, nullptr);
        // Its map view still goes before the props it shows.
        connect(sceneDocument(), &SceneDocument::mapClosing, this, &MainWindow::closeMapView);
    }
    BrowserHooks::reset();
    // Asked about when the window closed.
    PackDocuments::instance()->forget();
    writeSettings();
    // The map view reaches the scene document as it goes, so it goes first.
    closeMapWindow();
    clearPropClipboard();
    m_mapClipboard.triggers().clear();
    ContentPackDialogHooks::renameReferences = [](int, const QString &, const QString &) {};
    ContentPackDialogHooks::resetWindow();
    closeActiveProject();
    ClearContentPackRegistry(ContentPackRegistry());
    delete ui;
    ui = nullptr;
    delete m_contentPack;
    m_contentPack = nullptr;
    delete m_triggerViews;
    m_triggerViews = nullptr;
    // A clean end: the scene's copy and this window's folder of copies go.
    if (m_sceneDocument)
        m_sceneDocument->setHost(nullptr);
    delete m_sceneDocument;
    m_sceneDocument = nullptr;
    if (RecoveryStore::instance() == m_recoveryStore)
        RecoveryStore::setInstance(nullptr);
    delete m_recoveryStore;
    m_recoveryStore = nullptr;
    delete m_activeStory;

    // Nothing may reach a window that is going away; the layers below fall back to their
    // headless forms.
    if (EditorContext::instance() == this)
        EditorContext::setInstance(nullptr);
    if (Reporter::instance() == this)
        Reporter::setInstance(nullptr);
    if (EditorWindow::instance() == this)
        EditorWindow::setInstance(nullptr);
    if (PackContext::instance() == this)
        PackContext::setInstance(nullptr);
    if (MapClipboard::instance() == &m_mapClipboard)
        MapClipboard::setInstance(nullptr);
    if (DialogParent() == this)
        SetDialogParent(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

void MainWindow::setBuildStamp()
{
    const QString branch = QStringLiteral(DUSKWIREL_BUILD_BRANCH);
    const QString commit = QStringLiteral(DUSKWIREL_BUILD_COMMIT);
    const QString time = QStringLiteral(DUSKWIREL_BUILD_TIME);
    m_buildLabel = QStringLiteral(__DATE__);
    m_buildTime = QStringLiteral(__TIME__);
    if (branch != QLatin1String("build.commit.branch") && commit != QLatin1String("build.commit.id")
        && time != QLatin1String("build.time")) {
        m_buildLabel = branch + commit.left(7);
        m_buildTime = time;
    }
}

void MainWindow::createZoomBox()
{
    QToolBar *toolbar = ui->SceneActionsToolbar;
    toolbar->addAction(ui->actionDecrease_Zoom);
    m_zoomBox = new QSpinBox(this);
    m_zoomBox->setMinimum(1);
    m_zoomBox->setMaximum(200);
    m_zoomBox->setValue(100);
    m_zoomBox->setSuffix(QStringLiteral("%"));
    // Connected after the value is set, so building the window does not zoom.
    connect(m_zoomBox, &QSpinBox::valueChanged, this, &MainWindow::changeZoomBoxValue);
    toolbar->addWidget(m_zoomBox);
    toolbar->addAction(ui->actionIncrease_Zoom);
    toolbar->addSeparator();
    toolbar->addAction(ui->actionEdit_Project_Properties);
    toolbar->addAction(ui->actionEdit_Scene_Properties);
    toolbar->addSeparator();
    toolbar->addAction(ui->actionEdit_Scene_Scratchpad);
}

void MainWindow::addPackPaths(const QString &packPaths)
{
    const QStringList paths = packPaths.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).path();
        if (!m_workingContentDirectories.contains(folder, Qt::CaseSensitive))
            m_workingContentDirectories.append(folder);
    }
}

void MainWindow::createRecentFileActions()
{
    QMenu *menu = ui->menuRecent_Content_Packs;
    for (int i = 0; i < 10; ++i) {
        auto *action = new QAction(menu);
        action->setVisible(false);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, &MainWindow::chooseRecentContentPack);
        m_recentFileActions.append(action);
    }
    menu->addSeparator();
    menu->addAction(ui->actionClear_Recent_Content_Packs);
}

void MainWindow::connectLayerActions()
{
    const QList<QAction *> layerActions = {
        ui->actionToggle_Ground_Layer,      ui->actionToggle_Ground_Decoration_Layer,
        ui->actionToggle_Wall_Layer,        ui->actionToggle_Wall_Decoration_Layer,
        ui->actionToggle_Props_Layer,       ui->actionToggle_Actor_Layer,
        ui->actionToggle_Region_Layer,      ui->actionToggle_Path_Layer,
        ui->actionToggle_Light_Layer,       ui->actionToggle_Invisible_Props_Layer,
        ui->actionToggle_Under_Floor_Layer,
    };
    // Index in the list is the map layer number.
    for (int layer = 0; layer < layerActions.size(); ++layer)
        connect(layerActions.at(layer), &QAction::triggered, this,
                [this, layer] { layerVisibilityChanged(layer); });
}

QStatusBar *MainWindow::getStatusBar() const
{
    return ui->statusBar;
}

int MainWindow::getNextUniqueId()
{
    return NextUniqueId();
}

SceneAnalysisView *MainWindow::getSceneAnalysisView() const
{
    return ui->sceneAnalysisView;
}

QString MainWindow::packIdForPath(const QString &rootPath) const
{
    return m_contentPack->getPackId(rootPath);
}

void MainWindow::refreshContentPack()
{
    m_contentPack->refresh();
}

void MainWindow::refreshMapProps()
{
    // Only an open map has props to resolve again; it then refreshes the clipboard and the
    // commands.
    if (!m_mapView)
        return;
    QProgressDialog *progress = m_progress.data();
    int maximum = 0;
    int value = 0;
    if (progress) {
        maximum = progress->maximum() + int(m_sceneDocument->sceneMap()->propInstances().size());
        progress->setMaximum(maximum);
        progress->setLabelText(tr("Refreshing Map Props..."));
        value = progress->value();
    }
    // A family no longer found keeps the definition it has; all such families go in one
    // warning, the clipboard's with them.
    CommandContext::beginPropDefRefresh();
    m_sceneDocument->sceneMap()->refreshDefinitions(&CommandContext::notePropDefMissing,
                                                    [&](int count) {
                                                        if (progress)
                                                            progress->setValue(value + count);
                                                    });
    refreshClipboardPropDefs();
    CommandContext::endPropDefRefresh();
    if (progress)
        progress->setValue(maximum);
}

void MainWindow::beginProgress(const QString &label, int maximum, bool cancelable)
{
    endProgress();
    m_progress = new QProgressDialog(label, QString(), 0, maximum, this);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // A run that cannot be stopped offers no Cancel.
    if (cancelable)
        m_progress->setCancelButtonText(tr("Cancel"));
    else
        m_progress->setCancelButton(nullptr);
    m_progress->setValue(0);
    m_progress->show();
    QCoreApplication::processEvents();
    m_progressTick.start();
}

void MainWindow::setProgress(int value)
{
    if (!m_progress)
        return;
    // The bar takes every value; repaints and other events are let through at most every 40 ms
    // and at the end: a dialog repainted for each step cost a large map's load a fifth of its
    // time.
    auto *bar = m_progress->findChild<QProgressBar *>();
    if (!bar) {
        m_progress->setValue(value);
        return;
    }
    bar->setValue(value);
    if (m_progressTick.isValid() && m_progressTick.elapsed() < 40 && value < bar->maximum())
        return;
    m_progressTick.start();
    QCoreApplication::processEvents();
}

void MainWindow::setProgressLabel(const QString &label)
{
    if (m_progress)
        m_progress->setLabelText(label);
}

bool MainWindow::progressCanceled() const
{
    return m_progress && m_progress->wasCanceled();
}

void MainWindow::endProgress()
{
    delete m_progress.data();
}

void MainWindow::warningBox(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text);
}

void MainWindow::informationBox(const QString &title, const QString &text)
{
    QMessageBox::information(this, title, text);
}

void MainWindow::errorBox(const QString &title, const QString &heading, const QString &detail)
{
    ErrorMessageBox box(this);
    box.setMessage(title, heading, detail);
    box.exec();
}

void MainWindow::statusMessage(const QString &text, int timeoutMs)
{
    ui->statusBar->showMessage(text, timeoutMs);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        resizeMapWindow();
    return QObject::eventFilter(watched, event);
}

// Keys that a tool bar or Scene Contents left alone belong to the map view; without one they
// are dropped, never passed on. The view accepts every key, so none comes back here. Keys
// left by another dock (Story Data, the Asset Library) never edit the map.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_mapView && mapKeysReachMap())
        QCoreApplication::sendEvent(m_mapView, event);
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (m_mapView && mapKeysReachMap())
        QCoreApplication::sendEvent(m_mapView, event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    resizeMapWindow();
    // Room gained goes to tabs that cut their titles first; a column the user narrowed stays
    // as it is until the window grows.
    if (event->size().width() > event->oldSize().width())
        QTimer::singleShot(0, this, &MainWindow::fitDockTabs);
}

void MainWindow::fitDockTabs()
{
    QWidget *map = centralWidget();
    for (QTabBar *bar : findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        const int missing = bar->sizeHint().width() - bar->width();
        const int spare = map ? map->width() - width() / 2 : 0;
        if (!bar->isVisible() || missing <= 0 || spare <= 0)
            continue;
        // The column is resized through its dock on show.
        for (QDockWidget *dock : ownDockWidgets()) {
            const Qt::DockWidgetArea area = dockWidgetArea(dock);
            if (dock && dock->isVisible() && !dock->isFloating()
                && dock->windowTitle() == bar->tabText(bar->currentIndex())
                && (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)) {
                resizeDocks({ dock }, { dock->width() + qMin(missing, spare) }, Qt::Horizontal);
                break;
            }
        }
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_sizeDefaultDocks)
        return;
    m_sizeDefaultDocks = false;
    sizeDefaultDocks();
    QTimer::singleShot(0, this, &MainWindow::fitDockTabs);
}

void MainWindow::arrangeDefaultDocks()
{
    // The browsers and the scene's contents share the left column, the Properties dock and
    // the analysis the right one, each dock as tall as the map; the Scene Data dock, with the
    // trigger editor, lies below the map.
    removeDockWidget(ui->sceneContentsDockWidget);
    addDockWidget(Qt::LeftDockWidgetArea, ui->sceneContentsDockWidget);
    ui->sceneContentsDockWidget->show();
    tabifyDockWidget(ui->storyDataDockWidget, ui->assetLibraryDockWidget);
    tabifyDockWidget(ui->assetLibraryDockWidget, ui->sceneContentsDockWidget);
    ui->storyDataDockWidget->raise();
    tabifyDockWidget(ui->propertyBrowserDockWidget, ui->sceneAnalysisDockWidget);
    ui->propertyBrowserDockWidget->raise();
}

void MainWindow::sizeDefaultDocks()
{
    // In rows of the window's font: the trigger editor shows twelve rows below its options,
    // the Properties dock eight rows, and the map keeps the rest, at least half the window
    // each way at 1024 x 768.
    const int row = fontMetrics().height() + 8;
    const int side = qMax(200, width() / 4 - 12);
    resizeDocks({ ui->storyDataDockWidget, ui->propertyBrowserDockWidget }, { side, side },
                Qt::Horizontal);
    resizeDocks({ ui->sceneDataDockWidget }, { 13 * row + row / 2 }, Qt::Vertical);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Settings are written by the destructor, not here. The scene and the raw table keep their
    // edits whatever is answered, so they are asked first: a Cancel further on loses nothing.
    // Unsaved raw table rows would otherwise go with the hidden dialog, the scratchpad's values
    // (which outlive its dialog) with the process; the editor windows go with this one.
    auto *rawTable = findChild<ProtobufDirDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (maybeSaveScene() && (!rawTable || rawTable->maybeSave()) && Scratchpad::mayCloseValues(this)
        && PackDocuments::instance()->mayClose(this) && closeEditorWindows())
        event->accept();
    else
        event->ignore();
}

QList<QDockWidget *> MainWindow::ownDockWidgets() const
{
    return { ui->storyDataDockWidget,
             ui->assetLibraryDockWidget,
             ui->sceneDataDockWidget,
             ui->sceneContentsDockWidget,
             ui->propertyBrowserDockWidget,
             ui->sceneAnalysisDockWidget,
             m_undoHistoryDock };
}

void MainWindow::placeUndoActions()
{
    m_documentFocus = new DocumentFocus(this, m_sceneDocument);
    // A map drag, or a step whose first change is still to come: nothing is undone under it.
    connect(m_sceneDocument, &SceneDocument::stepOpenChanged, m_documentFocus,
            &DocumentFocus::setHeld);
    // The form says where they go and how they look; the group's actions take their places.
    const auto place = [](QAction *&formAction, QAction *own) {
        own->setObjectName(formAction->objectName());
        own->setIcon(formAction->icon());
        own->setShortcuts(formAction->shortcuts());
        for (QObject *holder : formAction->associatedObjects()) {
            if (auto *widget = qobject_cast<QWidget *>(holder)) {
                widget->insertAction(formAction, own);
                widget->removeAction(formAction);
            }
        }
        delete formAction;
        formAction = own;
    };
    place(ui->actionUndo, m_documentFocus->undoAction());
    place(ui->actionRedo, m_documentFocus->redoAction());
    // The editors' keys for Redo, both of them.
    ui->actionRedo->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) });
}

void MainWindow::createUndoHistory()
{
    m_undoHistoryDock = new QDockWidget(tr("Undo History"), this);
    m_undoHistoryDock->setObjectName(QStringLiteral("undoHistoryDockWidget"));
    // The steps of the document the user works in.
    auto *view = new UndoHistoryView([this] { return m_sceneDocument; },
                                     DocumentRegistry::instance()->undoGroup(), m_undoHistoryDock);
    view->setObjectName(QStringLiteral("undoHistoryView"));
    view->setEmptyLabel(tr("<opened>"));
    // A click jumps without taking the focus: the focus picks the document whose steps it lists.
    view->setFocusPolicy(Qt::NoFocus);
    m_undoHistoryDock->setWidget(view);
    addDockWidget(Qt::RightDockWidgetArea, m_undoHistoryDock);
    m_undoHistoryDock->hide();
    QAction *toggle = m_undoHistoryDock->toggleViewAction();
    toggle->setObjectName(QStringLiteral("actionUndo_History"));
    // The dock's title with the menu's mnemonic; the title stays as it is.
    toggle->setText(tr("&Undo History"));
    // After Scene Analysis, the last of the docks.
    const QList<QAction *> actions = ui->menuView->actions();
    const int after = int(actions.indexOf(ui->actionScene_Analysis));
    ui->menuView->insertAction(after + 1 < actions.size() ? actions.at(after + 1) : nullptr,
                               toggle);
}

bool MainWindow::closeEditorWindows()
{
    const QList<QDockWidget *> ownDocks = ownDockWidgets();
    // The windows this one opened, and editor docks such as the conversation editor's, also
    // when one is no longer floating.
    const auto isEditorWindow = [&](QWidget *widget) {
        if (!widget->isVisible() || ownDocks.contains(qobject_cast<QDockWidget *>(widget))
            || qobject_cast<QToolBar *>(widget) || qobject_cast<ProtobufDirDialog *>(widget))
            return false;
        if (qobject_cast<QDockWidget *>(widget))
            return true;
        if (!widget->isWindow())
            return false;
        switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            return true;
        default:
            return false;
        }
    };
    QList<QPointer<QWidget>> editors;
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *widget : children) {
        if (isEditorWindow(widget))
            editors.append(widget);
    }
    // Each asks as its own close asks; one that stays open keeps this window open too.
    for (const QPointer<QWidget> &editor : std::as_const(editors)) {
        if (editor && editor->isVisible() && !editor->close())
            return false;
    }
    return true;
}

void MainWindow::on_actionRaw_Data_Editor_triggered()
{
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to edit its raw data."));
        return;
    }
    // One table for the window's lifetime: closing it only hides it, unsaved rows included.
    auto *dialog = findChild<ProtobufDirDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new ProtobufDirDialog(this);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
