/*
 * Drives a real main window and the editors opened on it for GUI tests, looking up example files,
 * giving widgets the focus and sending them key presses. setUpHome comes first, then openWindow,
 * open, edit and closeWindow for each test function; open and the Scene edit use m_window and so
 * need openWindow to have run. The kind is a plain string compared in both open and edit, so its
 * spelling must agree in the two. The object also swaps a static hook of CharEditor for as long as
 * it lives.
 */
#include "editorsbeside.h"

#include "appfixtures.h"
#include "characterinstancedocument.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "documentcontroller.h"
#include "documentview.h"
#include "interactioneditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propinstance.h"
#include "questitemeditor.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "topicdocument.h"
#include "topiceditordialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QtTest>

// The hook in place is kept before the body replaces it, and the destructor puts it back. The hook
// is static, so if two of these objects overlap, the later one must be destroyed first, or the
// wrong function is left installed.
EditorsBeside::EditorsBeside()
    : m_saver(CharEditor::saveAsTemplate)
{
    CharEditor::saveAsTemplate = [](ruravor::CharacterInstance *, const QString &,
                                    const CharTemplateSave::OwnFile &own) {
        // Gives 1 only when there is a document of its own and the controller reports it saved. A
        // null document gives 0 without the controller being asked.
        return own.document && DocumentController::instance()->save(own.document) ? 1 : 0;
    };
}

EditorsBeside::~EditorsBeside()
{
    CharEditor::saveAsTemplate = m_saver;
}

void EditorsBeside::setUpHome()
{
    // A failed QVERIFY returns from this helper alone, not from the test function that called it.
    // The directory is checked first because its path becomes the home on the next line.
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // Registers the resources by hand, which Qt requires when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(editor);
}

void EditorsBeside::openWindow(const QString &sourceDir)
{
    QVERIFY(openExampleWindow(sourceDir, m_work, m_window, QSize(1300, 900)));
}

void EditorsBeside::closeWindow()
{
    // The editors go first because several of them were handed the window's scene document. The
    // static state is reset last, after the editors and the window that used it.
    closeAll();
    m_window.reset();
    Scratchpad::resetStatics();
    resetWindowTestState();
}

void EditorsBeside::closeAll()
{
    // Deleting one editor can delete another that it holds. A QPointer turns null when that
    // happens, where a raw pointer in this list would dangle.
    QList<QPointer<QWidget>> editors;
    for (QWidget *widget : QApplication::topLevelWidgets())
        editors << widget;
    for (const QPointer<QWidget> &editor : std::as_const(editors)) {
        // The null test has to come before DocumentView::of looks at the widget. Deleting directly
        // sends no close event, so nothing in a close handler can stop it, and the editor is gone
        // on return.
        if (editor && DocumentView::of(editor))
            delete editor.data();
    }
}

ContentPackItem *EditorsBeside::item(const QString &id,
                                     const google::protobuf::Descriptor *type) const
{
    ContentPack *pack = m_window->getContentPack();
    // Null when the window has no content pack. The Topic and Prop Definition branches of open use
    // the result unchecked, so the ids they ask for must be in the example packs.
    return pack ? pack->itemFromIndex(pack->getItem(id, type)) : nullptr;
}

void EditorsBeside::focus(QWidget *widget)
{
    // The window is made active first, because a widget gets the application's focus only inside
    // the active window.
    QApplication::setActiveWindow(widget->window());
    QVERIFY(QTest::qWaitForWindowActive(widget->window()));
    // The reason matters: a QLineEdit selects all its text when focus comes by Tab but not by
    // mouse, and typing would then replace the text.
    widget->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

QWidget *EditorsBeside::open(const QString &kind)
{
    // Stays null until a branch sets it, so an unknown kind ends in the null return below.
    QWidget *editor = nullptr;
    QString why;
    if (kind == "Conversation") {
        ConversationEditor::openConversation(
            item("dock_guard_greeting", ruravor::Conversation::descriptor()),
            m_window->sceneDocument());
        // The opening call's result is not used, so the editor is looked up among the window's
        // children. findChild returns the first match, so an editor of the same kind still open
        // could be found instead.
        editor = m_window->findChild<ConversationEditor *>();
    } else if (kind == "Topic") {
        ContentPackItem *topic = item("dockside", ruravor::Topic::descriptor());
        auto *document = new TopicDocument;
        document->setPack(topic->packId);
        // A failed load is only logged and the dialog is opened all the same, so look for this
        // warning when a later check finds an empty editor.
        if (!document->load(topic->getFilePath(), &why))
            qWarning() << why;
        auto *dialog = new TopicEditorDialog(document, m_window.data());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Keeps the main window usable while the dialog is open beside it.
        dialog->setModal(false);
        editor = dialog;
    } else if (kind == "Quest Item") {
        QuestItemEditor::editQuestItem(item("harbor_pass", ruravor::ItemDef::descriptor()));
        editor = m_window->findChild<QuestItemEditor *>();
    } else if (kind == "Prop Definition") {
        ContentPackItem *crate = item("crate", ruravor::PropDef::descriptor());
        auto *document = new PropDefDocument;
        document->setPack(crate->packId);
        if (!document->load(crate->getFilePath(), &why))
            qWarning() << why;
        auto *dialog = new PropEditor(document, m_window.data());
        // Makes the dialog the document's owner, so the document is deleted with it, whether by
        // closing or by closeAll.
        document->setParent(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        editor = dialog;
    } else if (kind == "Character") {
        auto *document = new CharacterInstanceDocument;
        document->setPack(m_window->getActiveProjectId());
        if (!document->load(story() + "/data/chars/dock_guard.ch_inst.txt", &why))
            qWarning() << why;
        auto *dialog = new CharEditor(document, "dock_guard", m_window.data(), m_window->sceneDocument());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        editor = dialog;
    } else if (kind == "Interaction") {
        // value(0) gives null on an empty list, where first() would be invalid.
        PropInstance *prop = m_window->getMapView()->sceneMap()->propInstances().value(0);
        auto *dialog = new InteractionEditor(m_window->sceneDocument(), prop, m_window.data());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        editor = dialog;
    } else if (kind == "Scene") {
        // The scene shown in the window: its map is its view.
        return m_window->centralWidget();
    } else if (kind == "Scratchpad") {
        // Saved once, so that the values have a file another program can change.
        ScratchpadDocument *pad = Scratchpad::document();
        pad->setPack(m_window->getActiveProjectId(), m_window->getActiveProjectPath());
        // The file must exist before the editor is opened on it. The suffix comes from the
        // document class, so the path follows its naming.
        if (!DocumentController::instance()->saveAs(
                pad, story() + "/data/scratchpad/night" + ScratchpadDocument::fileSuffix()))
            qWarning() << "the scratchpad was not saved";
        editor = Scratchpad::openBeside(m_window.data(), m_window->sceneDocument(), {});
    }
    if (!editor)
        return nullptr;
    editor->show();
    // Waits until the editor is really on screen, since key presses follow. On a timeout null is
    // returned but the editor still exists, and is left to closeAll.
    if (!QTest::qWaitForWindowExposed(editor))
        return nullptr;
    return editor;
}

void EditorsBeside::edit(const QString &kind, QWidget *editor)
{
    const auto type = [editor](const char *name, const QString &text) {
        auto *field = editor->findChild<QLineEdit *>(name);
        // Leaves only this lambda when the field is missing; the field's object name is given as
        // the failure message.
        QVERIFY2(field, name);
        focus(field);
        // Puts the cursor at the end and selects nothing, so the keys append: "Guard" would become
        // "Guard Mine".
        field->end(false);
        QTest::keyClicks(field, text);
    };
    if (kind == "Conversation")
        type("nameLineEdit", " at the gate");
    else if (kind == "Topic")
        type("titleLineEdit", " at night");
    else if (kind == "Quest Item")
        type("nameEdit", " copy");
    else if (kind == "Character")
        type("characterNameLineEdit", " Mine");
    else if (kind == "Interaction") {
        auto *types = editor->findChild<QComboBox *>("InteractionTypeBox");
        focus(types);
        // Moves to the next entry, so the current one must not be the last or nothing changes.
        QTest::keyClick(types, Qt::Key_Down);
    } else if (kind == "Scratchpad") {
        auto *money = editor->findChild<QSpinBox *>("nuyenBox");
        focus(money);
        // Raises the amount by one step of the spin box, which has no effect at its maximum.
        QTest::keyClick(money, Qt::Key_Up);
    } else if (kind == "Scene") {
        // A prop moved on the map, as a drag makes it.
        SceneDocument *scene = m_window->sceneDocument();
        // Has to be taken before the prop moves, since it is the state the step goes back to. The
        // prop then moves by 1 along x, and the old state is moved into the step, so it must not
        // be used afterwards.
        SceneDocument::State before = scene->takeState();
        PropInstance *prop = scene->sceneMap()->propInstances().first();
        const QVector3 at = prop->position;
        prop->setPosition(QVector3(at.x + 1, at.y, at.z));
        scene->pushStateStep(QStringLiteral("Move Props"), std::move(before));
    } else if (kind == "Prop Definition") {
        // Its rows are a property sheet's: the edit goes in as the sheet's does.
        PropDefDocument *document = static_cast<PropEditor *>(editor)->document();
        document->edit("Change UI Name", "ui_name",
                       [document] { document->mutableDefinition()->set_ui_name("Big Crate"); });
        focus(editor);
        // Shift alone types no text, so the editor receives a real key press without a further
        // change to the definition.
        QTest::keyClick(editor, Qt::Key_Shift);
    }
}
