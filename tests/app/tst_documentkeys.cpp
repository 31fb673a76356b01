// Cut, Copy, Paste, Delete, Undo and Redo act on the document of the view that has the focus:
// the map and Scene Contents edit the scene; the Story Data and Asset Library trees, a field of
// the Properties dock and the other editors never do, and the field and the editors act on
// what they show themselves.
#include "appfixtures.h"
#include "conversationdocument.h"
#include "conversationeditor.h"
#include "conversationitem.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propertybrowser.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "tile.h"

#include <google/protobuf/text_format.h>

#include <QClipboard>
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
    // The same without the steps: what the map shows.
    QString mapState() const;
    // Gives the focus to the place, the widget then focused in focus; the editors it opens
    // are kept in m_editor. Each editor has something for each key to act on: text to cut and
    // to paste over, a step to undo and one to redo (for the field, its own typing, set up
    // for the key that is pressed).
    void focusPlace(const QString &place, int key, int modifiers, QWidget **focus);
    // What the key did in the place's own editor, read as soon as it was pressed; empty for
    // the places that have none.
    QString editorState(const QString &place, QWidget *focus) const;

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
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->familyName() == QLatin1String("crate"))
            return prop;
    }
    return nullptr;
}

QString TestDocumentKeys::sceneState() const
{
    const QUndoStack *stack = m_window->sceneDocument()->undoStack();
    return QStringLiteral("step %1 of %2, %3")
        .arg(stack->index())
        .arg(stack->count())
        .arg(mapState());
}

QString TestDocumentKeys::mapState() const
{
    const PropInstance *prop = crate();
    return QStringLiteral("%1 props, crate at %2")
        .arg(view()->sceneMap()->propInstances().size())
        .arg(prop ? QStringLiteral("%1,%2").arg(prop->position().x).arg(prop->position().z)
                  : QStringLiteral("none"));
}

void TestDocumentKeys::focusPlace(const QString &place, int key, int modifiers, QWidget **focus)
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
        // The crate's height, typed over and taken back as the key needs it.
        auto *field = (*focus)->findChild<QLineEdit *>();
        QVERIFY(field);
        QGuiApplication::clipboard()->setText(QStringLiteral("2.5"));
        const bool undo = key == Qt::Key_Z && modifiers == Qt::ControlModifier;
        const bool redo = !undo && (key == Qt::Key_Z || key == Qt::Key_Y);
        if (undo || redo) {
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("1"));
        }
        if (redo)
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), redo || !undo ? QStringLiteral("0.00") : QStringLiteral("1"));
        field->selectAll();
        return;
    } else if (place == "conversation editor") {
        auto *conversation = new ruravor::Conversation;
        QVERIFY(google::protobuf::TextFormat::ParseFromString(
            R"pb(idRef { id: "gate_talk" }
                 nodes { idRef { id: "node_halt" } index: 0 text: "Halt"
                   branches { responseText: "A" nextNodeIndex: -1 }
                   branches { responseText: "B" nextNodeIndex: -1 }
                   branches { responseText: "C" nextNodeIndex: -1 } }
                 roots { nextNodeIndex: 0 })pb",
            conversation));
        auto *editor =
            new ConversationEditor(conversation, QString(), QStringLiteral("story"),
                                   m_window->sceneDocument(), m_window.data(), m_window.data());
        m_editor = editor;
        editor->show();
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        auto *tree = editor->findChild<QTreeView *>("nodesTreeView");
        const auto select = [tree](const QString &text) {
            const QModelIndexList found =
                tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                     Qt::MatchRecursive | Qt::MatchStartsWith);
            QVERIFY2(!found.isEmpty(), qPrintable(text));
            tree->setCurrentIndex(found.first());
        };
        // Two steps of its own, the second taken back; B copied, C current (the node, where a
        // response pastes, for Paste).
        auto *name = editor->findChild<QLineEdit *>("nameLineEdit");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Gate Talk"));
        tree->setFocus();
        select(QStringLiteral("A"));
        QTest::keyClick(tree, Qt::Key_Delete);
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        select(QStringLiteral("B"));
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        select(key == Qt::Key_V ? QStringLiteral("Halt") : QStringLiteral("C"));
        QCOMPARE(editorState(place, tree),
                 QStringLiteral("step 1 of 2, responses A B C, clipboard B"));
        target = tree;
    } else if (place == "prop editor") {
        m_definition = std::make_unique<PropDefDocument>();
        auto *editor = new PropEditor(m_definition.get(), m_window.data());
        m_editor = editor;
        editor->show();
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        auto *browser = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
        QVERIFY(browser);
        // Two steps of its own, the second taken back.
        typeIntoRow(browser, propertyRow(browser, "Name"), QStringLiteral("Gate"));
        typeIntoRow(browser, propertyRow(browser, "Internal Name"), QStringLiteral("gate"));
        m_definition->undoStack()->undo();
        QCOMPARE(editorState(place, nullptr), QStringLiteral("step 1 of 2, name Gate"));
        target = browser->treeWidget();
    }
    QVERIFY2(target, qPrintable(place));
    if (target->window() == m_window.data())
        QApplication::setActiveWindow(m_window.data());
    target->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, 2000);
    *focus = target;
}

QString TestDocumentKeys::editorState(const QString &place, QWidget *focus) const
{
    if (place == "properties field") {
        const auto *field = focus->findChild<QLineEdit *>();
        return QStringLiteral("field %1, clipboard %2")
            .arg(field->text(), QGuiApplication::clipboard()->text());
    }
    if (place == "prop editor") {
        return QStringLiteral("step %1 of %2, name %3")
            .arg(m_definition->undoStack()->index())
            .arg(m_definition->undoStack()->count())
            .arg(QString::fromStdString(m_definition->definition().ui_name()));
    }
    if (auto *editor = qobject_cast<ConversationEditor *>(m_editor.data())) {
        QStringList responses;
        const ruravor::Conversation shown = editor->document()->conversation();
        for (const ruravor::ConversationLink &link : shown.nodes(0).branches())
            responses << QString::fromStdString(link.responsetext());
        const ConversationItem *copied = ConversationEditor::clipboard.get();
        const auto *copiedLink = copied && copied->isLink()
            ? static_cast<const ruravor::ConversationLink *>(copied->message())
            : nullptr;
        return QStringLiteral("step %1 of %2, responses %3, clipboard %4")
            .arg(editor->document()->undoStack()->index())
            .arg(editor->document()->undoStack()->count())
            .arg(responses.join(QLatin1Char(' ')),
                 copiedLink ? QString::fromStdString(copiedLink->responsetext())
                            : QStringLiteral("none"));
    }
    return QString();
}

void TestDocumentKeys::keysActOnTheFocusedDocument_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sceneChanges");
    QTest::addColumn<QString>("editorAfter");
    const struct
    {
        const char *name;
        int key;
        int modifiers;
        // Over the scene's selected, copied and moved crate with a step to redo.
        bool editsScene;
        // What it does in the Properties field, the conversation editor's tree (from "step 1
        // of 2, responses A B C, clipboard B") and the prop editor's rows (from "step 1 of 2,
        // name Gate").
        const char *inField;
        const char *inConversation;
        const char *inPropEditor;
    } keys[] = {
        { "Ctrl+X", Qt::Key_X, Qt::ControlModifier, true, "field , clipboard 0.00",
          "step 2 of 2, responses A B, clipboard C", "step 1 of 2, name Gate" },
        { "Ctrl+C", Qt::Key_C, Qt::ControlModifier, false, "field 0.00, clipboard 0.00",
          "step 1 of 2, responses A B C, clipboard C", "step 1 of 2, name Gate" },
        { "Ctrl+V", Qt::Key_V, Qt::ControlModifier, true, "field 2.5, clipboard 2.5",
          "step 2 of 2, responses A B C B, clipboard B", "step 1 of 2, name Gate" },
        { "Delete", Qt::Key_Delete, Qt::NoModifier, true, "field , clipboard 2.5",
          "step 2 of 2, responses A B, clipboard B", "step 1 of 2, name Gate" },
        { "Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, true, "field 0.00, clipboard 2.5",
          "step 0 of 2, responses A B C, clipboard B", "step 0 of 2, name " },
        { "Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true,
          "field 1, clipboard 2.5", "step 2 of 2, responses B C, clipboard B",
          "step 2 of 2, name Gate" },
        { "Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, true, "field 1, clipboard 2.5",
          "step 2 of 2, responses B C, clipboard B", "step 2 of 2, name Gate" },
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
            const QString name = QString::fromLatin1(place.name);
            const char *after = name == "properties field" ? key.inField
                : name == "conversation editor"            ? key.inConversation
                : name == "prop editor"                    ? key.inPropEditor
                                                           : "";
            QTest::addRow("%s, %s", place.name, key.name)
                << name << key.key << key.modifiers << (place.ofScene && key.editsScene)
                << QString::fromLatin1(after);
        }
    }
}

void TestDocumentKeys::keysActOnTheFocusedDocument()
{
    QFETCH(QString, place);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, sceneChanges);
    QFETCH(QString, editorAfter);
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
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *> { mapTileOf(prop) });

    QWidget *focus = nullptr;
    focusPlace(place, key, modifiers, &focus);
    QVERIFY2(focus, qPrintable(place));
    // What the field takes is an edit of the crate, a step of the scene's own; the map shows
    // the same all the same.
    const bool fieldOfScene = place == "properties field";
    const QString before = fieldOfScene ? mapState() : sceneState();

    QString after;
    {
        // Delete on a dock's row asks about deleting its file: the question is cancelled.
        DialogScript cancel({});
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The field as the key left it, before the dock shows the value again.
        after = editorState(place, focus);
        QCoreApplication::processEvents();
    }

    if (sceneChanges)
        QVERIFY2(sceneState() != before, qPrintable(before));
    else
        QCOMPARE(fieldOfScene ? mapState() : sceneState(), before);
    QCOMPARE(after, editorAfter);
}

QTEST_MAIN(TestDocumentKeys)
#include "tst_documentkeys.moc"
