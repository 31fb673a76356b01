// Undo and Redo follow the undo stack, and the window's modified mark follows the saved state:
// undoing back to it clears the mark, while an edit the stack does not hold keeps it until the
// scene is saved.
#include "activefileinfowidget.h"
#include "appfixtures.h"
#include "browserhooks.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "conversationeditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "propertybrowser/qttreepropertybrowser.h"
#include "propertybrowser/qtvariantproperty.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "tile.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItem>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

namespace {

// A step of the stack; when it changes the scene, its redo and undo say so, as the map's
// delete and add commands do.
class Step : public QUndoCommand
{
public:
    Step(MainWindow *window, bool marksItself)
        : m_window(window)
        , m_marksItself(marksItself)
    {
    }
    void redo() override
    {
        if (m_marksItself)
            m_window->setModified();
    }
    void undo() override
    {
        if (m_marksItself)
            m_window->setModified();
    }

private:
    MainWindow *m_window;
    bool m_marksItself;
};

} // namespace

class TestUndoState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void modifiedMarkFollowsTheSteps_data();
    void modifiedMarkFollowsTheSteps();
    void undoingAMoveClearsTheMark();
    void editOutsideTheStackKeepsTheMark();
    void propertiesFollowUndoAndRedo();
    void editKeysInAFloatingEditorLeaveTheMap_data();
    void editKeysInAFloatingEditorLeaveTheMap();
    void pasteOfNothingChangesNothing();
    void undoHistoryShowsTheSteps();

private:
    void openExamples();
    MapView *view() const { return m_window->getMapView(); }
    PropInstance *crate() const;
    QString overlayMark() const;

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestUndoState::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestUndoState::cleanup()
{
    m_window.reset();
    BrowserHooks::reset();
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    removeSettings();
}

void TestUndoState::openExamples()
{
    m_work.reset(new QTemporaryDir);
    const QString examples = m_work->path() + "/examples";
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", examples + "/story"));
    writeSettings({ { "duskwirelDir", examples + "/story" }, { "activeScene", "dockside" } },
                  { examples });
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(view());
}

PropInstance *TestUndoState::crate() const
{
    for (PropInstance *prop : std::as_const(view()->propInstances)) {
        if (prop->familyName == QLatin1String("crate"))
            return prop;
    }
    return nullptr;
}

QString TestUndoState::overlayMark() const
{
    return view()->fileInfoWidget->findChild<QLabel *>("ModifiedTxt")->text();
}

void TestUndoState::modifiedMarkFollowsTheSteps_data()
{
    // Each word is one operation, followed by the mark it leaves ('+' modified, '-' not):
    // e a step whose pusher marks the scene modified after the push, m one whose redo and
    // undo mark it themselves, s a step that changes nothing (a selection), u undo, r redo,
    // S a save, o an edit outside the stack. A word n*x repeats x n times.
    QTest::addColumn<QString>("operations");
    QTest::newRow("undo to the saved state") << "e+ u- r+";
    QTest::newRow("a step marking itself") << "m+ u- r+ u-";
    QTest::newRow("a selection changes nothing") << "s- u- r-";
    QTest::newRow("undo past the save") << "e+ S- u+ r- u+";
    QTest::newRow("the save's state dropped by a new step") << "e+ S- u+ s+ u+";
    QTest::newRow("a dropped selection keeps the save") << "s- S- u- s- u-";
    QTest::newRow("a dropped edit below the save") << "e+ u- s- u-";
    QTest::newRow("an edit outside the stack") << "e+ o+ u+ S- e+ u-";
    QTest::newRow("outside first") << "o+ e+ u+";
    // The stack holds 30 steps: the oldest go, the saved state stays where it was.
    QTest::newRow("past the undo limit") << "e+ S- 31*s- 30*u-";
    QTest::newRow("past the undo limit, save below") << "S- e+ 31*s+ 30*u+";
}

void TestUndoState::modifiedMarkFollowsTheSteps()
{
    QFETCH(QString, operations);
    m_window.reset(new MainWindow(QString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    QVERIFY(!m_window->isWindowModified());
    int done = 0;
    for (const QString &word : operations.split(QLatin1Char(' '))) {
        int times = 1;
        QString operation = word;
        if (word.contains(QLatin1Char('*'))) {
            times = word.section(QLatin1Char('*'), 0, 0).toInt();
            operation = word.section(QLatin1Char('*'), 1);
        }
        const QChar kind = operation.at(0);
        const bool modified = operation.at(1) == QLatin1Char('+');
        for (int i = 0; i < times; ++i) {
            // Every operation starts with the user's input.
            QTest::mouseClick(m_window->statusBar(), Qt::LeftButton);
            if (kind == QLatin1Char('e')) {
                m_window->pushUndoCommand(new Step(m_window.data(), false));
                m_window->setModified();
            } else if (kind == QLatin1Char('m')) {
                m_window->pushUndoCommand(new Step(m_window.data(), true));
            } else if (kind == QLatin1Char('s')) {
                m_window->pushUndoCommand(new Step(m_window.data(), false));
            } else if (kind == QLatin1Char('u')) {
                windowAction(*m_window, "actionUndo")->trigger();
            } else if (kind == QLatin1Char('r')) {
                windowAction(*m_window, "actionRedo")->trigger();
            } else if (kind == QLatin1Char('S')) {
                m_window->clearModified();
            } else if (kind == QLatin1Char('o')) {
                m_window->setModified();
            }
            QVERIFY2(m_window->isWindowModified() == modified,
                     qPrintable(QStringLiteral("after operation %1 (%2)").arg(done).arg(word)));
            ++done;
        }
        // The actions are offered exactly when the stack has a step for them.
        QCOMPARE(windowAction(*m_window, "actionUndo")->isEnabled(), stack->canUndo());
        QCOMPARE(windowAction(*m_window, "actionRedo")->isEnabled(), stack->canRedo());
    }
}

void TestUndoState::undoingAMoveClearsTheMark()
{
    openExamples();
    QAction *undo = windowAction(*m_window, "actionUndo");
    QAction *redo = windowAction(*m_window, "actionRedo");
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position;
    // A click selects the crate: a step to undo, but no change to the scene.
    const QPoint at = view()->mapFromScene(prop->tile->sceneBoundingRect().center());
    QTest::mouseMove(view()->viewport(), at);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(view()->selectedItems, QList<QGraphicsItem *> { prop->tile });
    QVERIFY(undo->isEnabled());
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(overlayMark(), QString());

    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    QVERIFY(prop->position != start);
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(overlayMark(), QStringLiteral("*MODIFIED"));

    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(prop->position, start);
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(overlayMark(), QString());
    QVERIFY(redo->isEnabled());
    QTest::keyClick(m_window.data(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(prop->position != start);
    QVERIFY(m_window->isWindowModified());
    QVERIFY(!redo->isEnabled());

    // Saved with the move: undoing it now takes the scene away from what is on disk.
    QTest::keyClick(m_window.data(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!m_window->isWindowModified());
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(prop->position, start);
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(overlayMark(), QStringLiteral("*MODIFIED"));
    QTest::keyClick(m_window.data(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!m_window->isWindowModified());

    // Undoing every step leaves nothing to undo.
    while (undo->isEnabled())
        undo->trigger();
    QVERIFY(!m_window->findChild<QUndoStack *>()->canUndo());
    QVERIFY(redo->isEnabled());
}

void TestUndoState::editOutsideTheStackKeepsTheMark()
{
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    auto *dataView = m_window->findChild<SceneDataView *>();
    QVERIFY(dataView);
    const int goals = m_window->getActiveScene()->goalsGroup->rowCount();

    // A goal made in the Scene Data dock is no undo step.
    QTest::mouseClick(dataView->findChild<QTreeView *>()->viewport(), Qt::LeftButton);
    dataView->findChild<QAction *>("actionCreate_Scene_Goal")->trigger();
    QCOMPARE(m_window->getActiveScene()->goalsGroup->rowCount(), goals + 1);
    QVERIFY(m_window->isWindowModified());

    const QPoint at = view()->mapFromScene(prop->tile->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(overlayMark(), QStringLiteral("*MODIFIED"));
}

void TestUndoState::propertiesFollowUndoAndRedo()
{
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position;
    const QPoint at = view()->mapFromScene(prop->tile->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    const QVector3 moved = prop->position;
    QVERIFY(moved != start);

    auto *browser = m_window->findChild<PropertyBrowser *>()->findChild<QtTreePropertyBrowser *>();
    QVERIFY(browser);
    const auto shown = [&] {
        return QVector3(propertyRow(browser, "X")->value().toDouble(),
                        propertyRow(browser, "Y")->value().toDouble(),
                        propertyRow(browser, "Z")->value().toDouble());
    };
    QTRY_COMPARE(shown(), moved);
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(prop->position, start);
    QTRY_COMPARE(shown(), start);
    QTest::keyClick(m_window.data(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(prop->position, moved);
    QTRY_COMPARE(shown(), moved);

    // A value typed after the redo keeps the other coordinates the prop has now.
    QtVariantProperty *y = propertyRow(browser, "Y");
    QVERIFY(y);
    typeIntoRow(browser, y, QString::number(int(moved.y) + 1));
    QCOMPARE(prop->position.x, moved.x);
    QCOMPARE(prop->position.y, moved.y + 1);
    QCOMPARE(prop->position.z, moved.z);
}

void TestUndoState::editKeysInAFloatingEditorLeaveTheMap_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("cut") << int(Qt::Key_X);
    QTest::newRow("copy") << int(Qt::Key_C);
    QTest::newRow("paste") << int(Qt::Key_V);
    QTest::newRow("undo") << int(Qt::Key_Z);
}

void TestUndoState::editKeysInAFloatingEditorLeaveTheMap()
{
    QFETCH(int, key);
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position;
    // A selected crate, copied and moved, so that each key would change the map.
    const QPoint at = view()->mapFromScene(prop->tile->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(m_window.data(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Right);
    QTest::keyClick(m_window.data(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!m_window->isWindowModified());
    const int props = view()->propInstances.size();
    const int steps = m_window->findChild<QUndoStack *>()->index();

    auto *editor = new ConversationEditor(new ruravor::Conversation, QString(),
                                          QStringLiteral("story"), m_window.data());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
    QVERIFY(editor->isFloating());
    // The user clicks into the editor: it is the active window, its tree has the focus.
    QApplication::setActiveWindow(editor);
    QWidget *tree = editor->findChild<QTreeView *>("nodesTreeView");
    QVERIFY(tree);
    tree->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key(key), Qt::ControlModifier);

    QCOMPARE(view()->propInstances.size(), props);
    QVERIFY(prop->position != start);
    QCOMPARE(m_window->findChild<QUndoStack *>()->index(), steps);
    QVERIFY(!m_window->isWindowModified());
    editor->close();
}

void TestUndoState::pasteOfNothingChangesNothing()
{
    openExamples();
    const int steps = m_window->findChild<QUndoStack *>()->index();
    view()->setFocus();
    QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_window->findChild<QUndoStack *>()->index(), steps);
    QVERIFY(!m_window->isWindowModified());
}

void TestUndoState::undoHistoryShowsTheSteps()
{
    openExamples();
    QAction *show = m_window->findChild<QAction *>("actionUndo_History");
    QVERIFY(show);
    QVERIFY(m_window->menuBar()->findChild<QMenu *>("menuView")->actions().contains(show));
    show->trigger();
    auto *history = m_window->findChild<QUndoView *>("undoHistoryView");
    QVERIFY(history);
    QTRY_VERIFY(history->isVisible());

    PropInstance *prop = crate();
    QVERIFY(prop);
    const QPoint at = view()->mapFromScene(prop->tile->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    // The list holds the opened state and every step, the last one current.
    QCOMPARE(history->model()->rowCount(), stack->count() + 1);
    QCOMPARE(history->selectionModel()->currentIndex().row(), stack->index());
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(history->selectionModel()->currentIndex().row(), stack->index());
}

QTEST_MAIN(TestUndoState)
#include "tst_undostate.moc"
