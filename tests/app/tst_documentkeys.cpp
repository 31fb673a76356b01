// Cut, Copy, Paste, Delete, Undo and Redo act on the document of the view that has the focus:
// the map and Scene Contents edit the scene; the Story Data and Asset Library trees, a field of
// the Properties dock and the other editors never do.
#include "appfixtures.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propertybrowser.h"
#include "propertybrowser/qttreepropertybrowser.h"
#include "propertybrowser/qtvariantproperty.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenemapdocument.h"
#include "testfiles.h"
#include "tile.h"

#include <QDockWidget>
#include <QGraphicsItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

class TestDocumentKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void keysActOnTheFocusedDocument_data();
    void keysActOnTheFocusedDocument();

private:
    MapView *view() const { return m_window->getMapView(); }
    PropInstance *crate() const;
    // What a key could change of the scene: its steps, its props and the crate's cell.
    QString sceneState() const;
    // Gives the focus to the place, the widget then focused in focus; the editors it opens
    // are kept in m_editor.
    void focusPlace(const QString &place, QWidget **focus);

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    QPointer<QWidget> m_editor;
    std::unique_ptr<PropDefDocument> m_definition;
};

void TestDocumentKeys::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestDocumentKeys::cleanup()
{
    delete m_editor;
    m_definition.reset();
    m_window.reset();
    resetWindowTestState();
}

PropInstance *TestDocumentKeys::crate() const
{
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances)) {
        if (prop->familyName == QLatin1String("crate"))
            return prop;
    }
    return nullptr;
}

QString TestDocumentKeys::sceneState() const
{
    const QUndoStack *stack = m_window->sceneDocument()->undoStack();
    const PropInstance *prop = crate();
    return QStringLiteral("step %1 of %2, %3 props, crate at %4")
        .arg(stack->index())
        .arg(stack->count())
        .arg(view()->sceneMap()->propInstances.size())
        .arg(prop ? QStringLiteral("%1,%2").arg(prop->position.x).arg(prop->position.z)
                  : QStringLiteral("none"));
}

void TestDocumentKeys::focusPlace(const QString &place, QWidget **focus)
{
    QWidget *target = nullptr;
    if (place == "map") {
        target = view();
    } else if (place == "story data") {
        target =
            m_window->findChild<QDockWidget *>("storyDataDockWidget")->findChild<QTreeView *>();
    } else if (place == "asset library") {
        target =
            m_window->findChild<QDockWidget *>("assetLibraryDockWidget")->findChild<QTreeView *>();
    } else if (place == "scene contents") {
        target =
            m_window->findChild<QDockWidget *>("sceneContentsDockWidget")->findChild<QTreeView *>();
    } else if (place == "properties field") {
        auto *browser =
            m_window->findChild<PropertyBrowser *>()->findChild<QtTreePropertyBrowser *>();
        QtVariantProperty *row = browser ? propertyRow(browser, "Y") : nullptr;
        QVERIFY(row);
        QTreeWidget *tree = browser->treeWidget();
        QTreeWidgetItem *item = browser->browserItemToItem(browser->items(row).constFirst());
        tree->scrollToItem(item);
        QRect cell = tree->visualItemRect(item);
        cell.setLeft(tree->header()->sectionViewportPosition(1));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget()
                                     && tree->viewport()->isAncestorOf(QApplication::focusWidget()),
                                 2000);
        *focus = QApplication::focusWidget();
        return;
    } else if (place == "conversation editor") {
        auto *editor = new ConversationEditor(new ruravor::Conversation, QString(),
                                              QStringLiteral("story"), m_window.data());
        m_editor = editor;
        editor->show();
        QApplication::setActiveWindow(editor);
        // A step of its own, for its Undo to take back.
        auto *name = editor->findChild<QLineEdit *>("nameLineEdit");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Gate Talk"));
        target = editor->findChild<QTreeView *>("nodesTreeView");
    } else if (place == "prop editor") {
        m_definition = std::make_unique<PropDefDocument>();
        auto *editor = new PropEditor(m_definition.get(), m_window.data());
        m_editor = editor;
        editor->show();
        QApplication::setActiveWindow(editor);
        target = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
        target = target
            ? static_cast<QWidget *>(static_cast<QtTreePropertyBrowser *>(target)->treeWidget())
            : nullptr;
    }
    QVERIFY2(target, qPrintable(place));
    if (target->window() == m_window.data())
        QApplication::setActiveWindow(m_window.data());
    target->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, 2000);
    *focus = target;
}

void TestDocumentKeys::keysActOnTheFocusedDocument_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sceneChanges");
    const struct
    {
        const char *name;
        int key;
        int modifiers;
        // Over the scene's selected, copied and moved crate with a step to redo.
        bool editsScene;
    } keys[] = {
        { "Ctrl+X", Qt::Key_X, Qt::ControlModifier, true },
        { "Ctrl+C", Qt::Key_C, Qt::ControlModifier, false },
        { "Ctrl+V", Qt::Key_V, Qt::ControlModifier, true },
        { "Delete", Qt::Key_Delete, Qt::NoModifier, true },
        { "Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, true },
        { "Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true },
        { "Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, true },
    };
    const struct
    {
        const char *name;
        bool ofScene;
    } places[] = {
        { "map", true },
        { "scene contents", true },
        { "story data", false },
        { "asset library", false },
        { "properties field", false },
        { "conversation editor", false },
        { "prop editor", false },
    };
    for (const auto &place : places) {
        for (const auto &key : keys) {
            QTest::addRow("%s, %s", place.name, key.name)
                << QString::fromLatin1(place.name) << key.key << key.modifiers
                << (place.ofScene && key.editsScene);
        }
    }
}

void TestDocumentKeys::keysActOnTheFocusedDocument()
{
    QFETCH(QString, place);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, sceneChanges);
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    QVERIFY(view());
    PropInstance *prop = crate();
    QVERIFY(prop);

    // The crate selected and copied, moved twice and one move undone: each key has something
    // to act on in the scene.
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Right);
    QTest::keyClick(view(), Qt::Key_Right);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QUndoStack *scene = m_window->sceneDocument()->undoStack();
    QCOMPARE(scene->count(), 2);
    QCOMPARE(scene->index(), 1);
    QCOMPARE(view()->selectedItems, QList<QGraphicsItem *> { mapTileOf(prop) });

    QWidget *focus = nullptr;
    focusPlace(place, &focus);
    QVERIFY2(focus, qPrintable(place));
    const QString before = sceneState();
    auto *conversation = qobject_cast<ConversationEditor *>(m_editor.data());
    const int conversationIndex = conversation ? conversation->undoStack()->index() : -1;

    {
        // Delete on a dock's row asks about deleting its file: the question is cancelled.
        DialogScript cancel({});
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
    }

    if (sceneChanges)
        QVERIFY2(sceneState() != before, qPrintable(before));
    else
        QCOMPARE(sceneState(), before);
    // Undo in the conversation editor takes back its own step; no other key there reaches it.
    if (conversation) {
        const int expected = key == Qt::Key_Z && modifiers == Qt::ControlModifier
            ? conversationIndex - 1
            : conversationIndex;
        QCOMPARE(conversation->undoStack()->index(), expected);
    }
}

QTEST_MAIN(TestDocumentKeys)
#include "tst_documentkeys.moc"
