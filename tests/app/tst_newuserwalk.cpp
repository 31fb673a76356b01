// What a new user reads and does in the window, on copies of the example packs: things go by
// the names the user knows them by, a question that can throw work away answers Return with
// its safe answer, the map shows where it ends, and every menu entry has its Alt key.
#include "appfixtures.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "qtvariantproperty.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"
#include "treeclicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStandardItem>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

namespace {

// Notes the question's default answer, then gives Return, as a user who reads no further.
DialogScript::Step returnTo(QString *defaultAnswer)
{
    // The step runs only when the box comes up, so it writes through the pointer: the string must
    // outlive the script. A QVERIFY2 that fails here leaves the lambda alone, and the calling test
    // goes on.
    return [defaultAnswer](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY2(box, "no question came");
        // The button's text may carry its Alt key mark, so "&No" is noted as "No". Without a
        // default button the string stays empty and the test's last comparison fails.
        if (QPushButton *button = box->defaultButton())
            *defaultAnswer = button->text().remove(QLatin1Char('&'));
        // Return goes where a real key press would: to the focused widget if it is inside the box,
        // since a focused button can take Return instead of the default one. The box itself gets
        // it when the focus is elsewhere.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, Qt::Key_Return);
    };
}

// Each shown entry of the menu has an Alt key of its own in it; the same for its submenus.
void checkMnemonics(const QList<QAction *> &actions, const QString &where)
{
    // The set belongs to one call, so a letter must be unique within its own menu but may come
    // again in another menu or submenu.
    QSet<QString> keys;
    for (const QAction *action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // The path grows with each level, as in "menu bar > &File > &Open", so that a failure
        // tells which menu holds the entry.
        const QString entry = where + QStringLiteral(" > ") + action->text();
        // Gives Alt+F for "&File" and an empty sequence for a text without a marked letter.
        const QKeySequence key = QKeySequence::mnemonic(action->text());
        QVERIFY2(!key.isEmpty(), qPrintable(entry + QStringLiteral(": no Alt key")));
        QVERIFY2(!keys.contains(key.toString()),
                 qPrintable(entry + QStringLiteral(": Alt key taken: ") + key.toString()));
        keys.insert(key.toString());
        // A failed check returns from its own call only: the rest of that menu is skipped, while
        // the callers go on with the menus beside it.
        if (action->menu())
            checkMnemonics(action->menu()->actions(), entry);
    }
}

} // namespace

// init() gives each test its own pack copies and window, so a test may change or leave unsaved
// what it likes. Only the temporary home is shared by them.
class TestNewUserWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void propsGoByTheirNames();
    void mapShowsItsExtent();
    void statusNamesTheCellOfTheProp();
    void returnGivesTheSafeAnswer_data();
    void returnGivesTheSafeAnswer();
    void everyMenuEntryHasItsKey();

private:
    // Valid only between init() and cleanup(), as it goes through m_work.
    QString story() const { return m_work->path() + "/examples/story"; }
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    PropertyBrowser *dock() const { return m_window->findChild<PropertyBrowser *>(); }
    // The tree is looked up inside the named dock, so that a "treeView" elsewhere in the window is
    // not taken for it. Null if the dock or its tree is not there.
    QTreeView *dockTree(const char *dockName) const
    {
        QWidget *dock = m_window->findChild<QWidget *>(dockName);
        return dock ? dock->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
    }
    PropInstance *mapProp(const QString &definition) const;
    // The point is in viewport coordinates and holds only for the present scroll position, so take
    // it right before the mouse event that uses it.
    QPoint cellPoint(int x, int z) const
    {
        return view()->mapFromScene(QPointF(MapView::gridToScene(x, z)));
    }
    // The rows of the Properties dock: its groups by name, and its rows' values by name.
    QStringList pageNames() const;
    QString rowValue(const QString &name) const;

    // Members are destroyed in reverse order: the window first, then the packs it has open, then
    // the home.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestNewUserWalk::initTestCase()
{
    // A failure here stops the whole run, before anything could be set up on a directory that does
    // not exist.
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestNewUserWalk::init()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    QVERIFY(view());
    // The tests below count on this scene's props, actors and cells.
    QCOMPARE(scene()->sceneName(), QStringLiteral("dockside"));
}

void TestNewUserWalk::cleanup()
{
    // The window goes while its pack files still exist; resetting m_work then deletes them from
    // the disk.
    m_window.reset();
    resetWindowTestState();
    m_work.reset();
}

// The id must match in full. Where several props share a definition, the first in the scene map's
// order is returned; null if there is none.
PropInstance *TestNewUserWalk::mapProp(const QString &definition) const
{
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->propDefId() == definition)
            return prop;
    }
    return nullptr;
}

// Groups and rows come mixed, and in no fixed order since they come from a set: test with
// contains(), not by position.
QStringList TestNewUserWalk::pageNames() const
{
    QStringList names;
    const QSet<QtProperty *> rows = dock()->variantManager()->properties();
    for (QtProperty *row : rows)
        names.append(row->propertyName());
    return names;
}

// An empty string means either that no row has the name or that its value is empty. If two rows
// share a name, which one answers is not fixed.
QString TestNewUserWalk::rowValue(const QString &name) const
{
    const QSet<QtProperty *> rows = dock()->variantManager()->properties();
    for (QtProperty *row : rows) {
        if (row->propertyName() == name)
            return row->valueText();
    }
    return QString();
}

void TestNewUserWalk::propsGoByTheirNames()
{
    // The barrel's page is headed by what its definition calls it, not by its image's name.
    PropInstance *barrel = mapProp("barrel");
    QVERIFY(barrel && mapTileOf(barrel));
    // Pins the image's name down, so that the check for its absence below looks for a real text.
    QCOMPARE(barrel->familyName(), QStringLiteral("props_dockside_barrel"));
    m_window->showItemProperties(mapTileOf(barrel));
    QStringList names = pageNames();
    QVERIFY2(names.contains("Barrel"), qPrintable(names.join(", ")));
    QVERIFY2(!names.contains(barrel->familyName()), qPrintable(names.join(", ")));
    QCOMPARE(rowValue("Prop Name"), QStringLiteral("Barrel"));

    // One dropped from the Asset Library is called as the placed ones are.
    const QString fullId = barrel->contentPackId() + QStringLiteral("||barrel");
    dropAsset(view()->viewport(), fullId, cellPoint(2, 2));
    PropInstance *dropped = nullptr;
    // The new barrel is told from the placed one by its pointer, as both have the same definition
    // id.
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop != barrel && prop->propDefId() == "barrel")
            dropped = prop;
    }
    QVERIFY(dropped);
    // The cell (2, 2) is x and z; y, the middle value, is 0 on the floor.
    QCOMPARE(dropped->position(), QVector3(2, 0, 2));
    QCOMPARE(dropped->displayName(), QStringLiteral("Barrel"));
    m_window->showItemProperties(mapTileOf(dropped));
    QCOMPARE(rowValue("Prop Name"), QStringLiteral("Barrel"));

    // The actors by their names in the scene's lists, on their pages too.
    QStringList actors;
    for (int row = 0; row < sceneGroup(scene(), SceneDataKind::Actor)->rowCount(); ++row)
        actors << sceneGroup(scene(), SceneDataKind::Actor)->child(row)->text();
    QCOMPARE(actors, QStringList({ "Player 1", "Dock Guard" }));
    m_window->showItemProperties(mapTileOf(scene()->actors().getActorAt(0)));
    // The dock now shows another item, so its names have to be read again.
    names = pageNames();
    QVERIFY2(names.contains("Player Spawn \"Player 1\""), qPrintable(names.join(", ")));
}

void TestNewUserWalk::mapShowsItsExtent()
{
    const QRect extent = view()->mapExtent();
    // Position and size, not two corners: 9 cells from x 1 and 8 from z 1 end at the cell (9, 8).
    QCOMPARE(extent, QRect(1, 1, 9, 8));
    const QPolygonF outline = MapView::extentOutline(extent);
    QCOMPARE(outline.size(), 4);
    const QPointF centre = outline.boundingRect().center();
    // int() drops the fraction, which shifts a point by less than one unit. The steps of 4 units
    // below are long enough to outweigh that.
    const auto cellAt = [](const QPointF &point) {
        return MapView::sceneToGridCell(QPoint(int(point.x()), int(point.y())));
    };
    // Just inside each corner is a corner cell of the map, just outside none of its cells.
    for (const QPointF &corner : outline) {
        const QPointF towards = centre - corner;
        // A step of length 4 towards the centre, whatever the distance: for (30, 40), of length
        // 50, it is (2.4, 3.2). Adding it to the corner goes inside, subtracting it goes outside.
        const QPointF step = towards / std::hypot(towards.x(), towards.y()) * 4;
        QVERIFY2(view()->onMap(cellAt(corner + step)),
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        QVERIFY2(!view()->onMap(cellAt(corner - step)),
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    }

    // Drawn: the middle of each edge shows the outline's colour, the floor beside it does not.
    view()->centerOn(centre);
    // Taken after the view is centred. The points below are mapped with the same scroll position,
    // so nothing may scroll the view between the shot and the last check.
    const QImage shot = view()->viewport()->grab().toImage();
    // The shot is in device pixels, the points in the view's: at a ratio of 2, the point (100, 50)
    // is the pixel (200, 100).
    const qreal ratio = shot.devicePixelRatio();
    // Looks at the point and its eight neighbours, as rounding to whole pixels can put the point
    // just beside a thin line. Grey has equal red and blue, so it does not count as warm.
    const auto warm = [&](const QPoint &at) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor colour = shot.pixelColor((at + QPoint(dx, dy)) * ratio);
                if (colour.red() > colour.blue() + 60)
                    return true;
            }
        }
        return false;
    };
    for (int i = 0; i < outline.size(); ++i) {
        // The remainder closes the outline: after corner 3 comes corner 0 again.
        const QPointF middle = (outline.at(i) + outline.at((i + 1) % outline.size())) / 2;
        const QPoint at = view()->mapFromScene(middle);
        // A point outside the viewport has no pixel in the shot, and the colour checks would mean
        // nothing.
        QVERIFY(view()->viewport()->rect().contains(at));
        QVERIFY2(warm(at),
                 qPrintable(QStringLiteral("edge %1 at %2,%3").arg(i).arg(at.x()).arg(at.y())));
        // A twentieth further out from the centre: for a middle 200 units away, 10 units beyond
        // the edge. It must stay clear of the neighbours that warm() looks at too.
        const QPoint beside = view()->mapFromScene(middle + (middle - centre) * 0.05);
        QVERIFY2(!warm(beside), qPrintable(QStringLiteral("edge %1").arg(i)));
    }
}

void TestNewUserWalk::statusNamesTheCellOfTheProp()
{
    // Over the crate's picture, which rises above its own cell, the cell under the pointer is
    // not the crate's: the status bar names the crate's cell as Properties does.
    PropInstance *crate = mapProp("crate");
    QVERIFY(crate && mapTileOf(crate));
    QCOMPARE(crate->position(), QVector3(3, 0, 4));
    QWidget *viewport = view()->viewport();
    const QRectF art = mapTileOf(crate)->sceneBoundingRect();
    QPoint over;
    // The picture's rectangle can hold spots where another item, or none, is found. Twelve spots
    // are tried and the first where the view finds the crate is kept.
    for (double fy : { 0.3, 0.4, 0.5 }) {
        for (double fx : { 0.5, 0.6, 0.4, 0.7 }) {
            const QPoint point = view()->mapFromScene(
                QPointF(art.left() + art.width() * fx, art.top() + art.height() * fy));
            if (over.isNull()
                && view()->itemAtScenePoint(view()->mapToScene(point)) == mapTileOf(crate))
                over = point;
        }
    }
    QVERIFY(!over.isNull());
    QTest::mouseMove(viewport, over);
    // The test tells something only if the two cells differ; otherwise naming the pointer's cell
    // would pass for naming the crate's.
    QTRY_VERIFY(view()->cursorCell() != crate->position());
    const QString status = m_window->statusBar()->currentMessage();
    // The message begins with the pointer's cell and ends with the prop and its cell; what stands
    // between them is left open. The 'g' format writes a whole number without decimals, "3" for
    // 3.0.
    QVERIFY2(status.startsWith(QStringLiteral("(%1,%2)")
                                   .arg(view()->cursorCell().x, 0, 'g')
                                   .arg(view()->cursorCell().z, 0, 'g'))
                 && status.endsWith(QStringLiteral("Crate at (3,4)")),
             qPrintable(status));

    // Over the bare floor, only the cell.
    QTest::mouseMove(viewport, cellPoint(2, 7));
    // The whole message is compared, so a prop's name left over from before would fail.
    QTRY_COMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("(2,7)"));
}

void TestNewUserWalk::returnGivesTheSafeAnswer_data()
{
    // Picks the branch of the test; a value that no branch names, here "conversation", falls to
    // the last one.
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("safe"); // the default answer
    QTest::newRow("level of detail of an actor") << "lod"
                                                 << "No";
    QTest::newRow("clear the scene's data") << "clear"
                                            << "Cancel";
    QTest::newRow("delete a trigger") << "trigger"
                                      << "No";
    QTest::newRow("delete a Story Data file") << "file"
                                              << "Cancel";
    QTest::newRow("save the modified scene") << "scene"
                                             << "Cancel";
    QTest::newRow("discard a quest item's edits") << "item"
                                                  << "Cancel";
    QTest::newRow("discard a conversation's edits") << "conversation"
                                                    << "Cancel";
}

void TestNewUserWalk::returnGivesTheSafeAnswer()
{
    QFETCH(QString, question);
    QFETCH(QString, safe);
    // Only the level of detail branch compares the count of steps; the others check the data, the
    // file or the editor that the question was about.
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    const int steps = stack->count();
    QString answer;

    if (question == "lod") {
        PropInstance *guard = scene()->actors().getActorAt(1);
        view()->selectItems({ mapTileOf(guard) });
        {
            // The script has to be there before the call that asks: a modal box holds that call
            // until it is answered. The inner block ends the script before the results are
            // checked.
            DialogScript script({ returnTo(&answer) });
            view()->setSelectionLod(1);
            QVERIFY(script.done());
            QVERIFY2(script.texts().value(0).contains("\"Dock Guard\""),
                     qPrintable(script.texts().value(0)));
        }
        // The guard starts at level 0 and 1 was asked for, so 0 here shows that the answer was
        // heeded.
        QCOMPARE(guard->lod(), 0);
        QCOMPARE(stack->count(), steps);
    } else if (question == "clear" || question == "trigger") {
        const int triggers = sceneGroup(scene(), SceneDataKind::Trigger)->rowCount();
        {
            DialogScript script({ returnTo(&answer) });
            if (question == "clear") {
                windowAction(*m_window, "actionClear_Scene_Data")->trigger();
            } else {
                QTreeView *tree = m_window->findChild<QTreeView *>(QStringLiteral("sceneDataTree"));
                // The delete action works on the tree's chosen row, so the trigger has to be
                // picked first.
                QVERIFY(doubleClickRow(tree, { "Guard Warns" }));
                m_window->findChild<QAction *>(QStringLiteral("actionDelete_Item"))->trigger();
            }
            QVERIFY(script.done());
        }
        QCOMPARE(sceneGroup(scene(), SceneDataKind::Trigger)->rowCount(), triggers);
        QVERIFY(!m_window->isWindowModified());
    } else if (question == "file") {
        QTreeView *tree = dockTree("storyDataDockWidget");
        // Searches column 2 at all depths and stops at the first hit. The start index sets the
        // column, so a text in another column is not found.
        const QModelIndexList rows = tree->model()->match(
            tree->model()->index(0, 2), Qt::DisplayRole, "The Docks", 1, Qt::MatchRecursive);
        QVERIFY(!rows.isEmpty());
        tree->setCurrentIndex(rows.first());
        {
            DialogScript script({ returnTo(&answer) });
            m_window->findChild<QAction *>(QStringLiteral("actionDelete_Asset"))->trigger();
            QVERIFY(script.done());
        }
        QVERIFY(QFileInfo::exists(story() + "/data/topics/dockside.topic.txt"));
    } else if (question == "scene") {
        PropInstance *crate = mapProp("crate");
        m_window->getMapView()->addToSelection(mapTileOf(crate));
        // One cell along z: the crate goes from (3, 4) to (3, 5), where it must still be after
        // Cancel.
        view()->moveSelection(QVector3(0, 0, 1));
        QVERIFY(m_window->isWindowModified());
        // Read after the move and before the question, so equal bytes afterwards show that Cancel
        // wrote nothing.
        const QByteArray saved = readFile(story() + "/data/maps/dockside.qvm.txt");
        {
            DialogScript script({ returnTo(&answer) });
            // False tells the caller not to go on with what would lose the changes.
            QVERIFY(!m_window->maybeSaveScene());
            QVERIFY(script.done());
        }
        QVERIFY(m_window->isWindowModified());
        QCOMPARE(crate->position(), QVector3(3, 0, 5));
        QCOMPARE(readFile(story() + "/data/maps/dockside.qvm.txt"), saved);
    } else if (question == "item") {
        QVERIFY(doubleClickRow(dockTree("storyDataDockWidget"), { "Harbor Pass", "harbor_pass" }));
        QuestItemEditor *editor = nullptr;
        // The search is repeated with each try, as the editor may not exist yet right after the
        // double click. The pointer is set by the condition itself.
        QTRY_VERIFY((editor = m_window->findChild<QuestItemEditor *>()) && editor->isVisible());
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        // With the old name selected, typing replaces it, so the field holds exactly "Night Pass".
        name->selectAll();
        QTest::keyClicks(name, "Night Pass");
        // The editor's own Cancel, which raises the question; the Cancel noted as the answer is a
        // button of the box.
        QAbstractButton *cancel =
            editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
        QVERIFY(cancel);
        {
            DialogScript script({ returnTo(&answer) });
            cancel->click();
            QVERIFY(script.done());
        }
        QVERIFY(editor->isVisible());
        QCOMPARE(name->text(), QStringLiteral("Night Pass"));
        // Now the edits are really dropped, so that the editor is closed before cleanup() and
        // cannot ask again with no script to answer.
        DialogScript discard({ DialogScript::press("Discard") });
        cancel->click();
        QTRY_VERIFY(!editor->isVisible());
    } else {
        QVERIFY(doubleClickRow(dockTree("storyDataDockWidget"),
                               { "Dock Guard Greeting", "dock_guard_greeting" }));
        ConversationEditor *editor = nullptr;
        QTRY_VERIFY((editor = m_window->findChild<ConversationEditor *>()) && editor->isVisible());
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
        name->setFocus();
        QTest::keyClicks(name, " Again");
        {
            DialogScript script({ returnTo(&answer) });
            // close() returns false when the window refuses to close, which is what Cancel must
            // lead to.
            QVERIFY(!editor->close());
            QVERIFY(script.done());
        }
        QVERIFY(editor->isVisible());
        QVERIFY(editor->isModified());
        DialogScript discard({ DialogScript::press("Discard") });
        QVERIFY(editor->close());
    }
    // Serves all the branches: an answer still empty means that no box came or that it had no
    // default button.
    QCOMPARE(answer, safe);
}

void TestNewUserWalk::everyMenuEntryHasItsKey()
{
    QMenuBar *bar = m_window->menuBar();
    // Without this, a bar with no menus would pass, as there would be nothing to check.
    QVERIFY(bar->actions().size() >= 5);
    // The menus are read without being opened, so their entries are checked as they stand at this
    // moment.
    checkMnemonics(bar->actions(), QStringLiteral("menu bar"));
    // The recent packs are chosen by their numbers.
    const auto *recent = m_window->findChild<QMenu *>(QStringLiteral("menuRecent_Content_Packs"));
    QVERIFY(recent);
    QVERIFY(!recent->actions().isEmpty() && recent->actions().first()->isVisible());
    // The space after the digit matters: "&10" would otherwise pass for the first entry too.
    QVERIFY2(recent->actions().first()->text().startsWith(QStringLiteral("&1 ")),
             qPrintable(recent->actions().first()->text()));
}

QTEST_MAIN(TestNewUserWalk)
#include "tst_newuserwalk.moc"
