#include "appfixtures.h"
#include "commandcontext.h"
#include "commandinteractionmodify.h"
#include "contentpackdialoghooks.h"
#include "contentpackitem.h"
#include "conversationdocument.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "nameservice.h"
#include "packdocuments.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtproperty.h"
#include "qtvariantpropertymanager.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "scenedatatree.h"
#include "scenedatatrigger.h"
#include "scenedatavariable.h"
#include "scenedataview.h"
#include "scenedocksfixture.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenenameusesdialog.h"
#include "sceneproperties.h"
#include "scenerecordcommand.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "triggermodel.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItem>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

Q_DECLARE_METATYPE(SceneNameKind)

// Renames, deletes and "Find Uses" of the scene's own names as a user works them in the Scene
// Data dock, with the names used by a trigger, by an interactable prop's prerequisites and by a
// response link of the conversation that prop starts, open in its editor or only on disk.
class TestSceneNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void renameReachesEveryUse_data();
    void renameReachesEveryUse();
    void renameOntoAUsedNameIsRefused_data();
    void renameOntoAUsedNameIsRefused();
    void deleteInUseIsRefusedWithItsUses_data();
    void deleteInUseIsRefusedWithItsUses();
    void findUsesListsAndOpens();
    void usedInFollowsEdits();
    void teamsAndDimensionsReachConversationsOnDisk();
    void dimensionRenameIsOneStepWithItsConversation();
    void conversationsStartingEachOtherCountOnce();
    void storyVariableRenameReachesConversations_data();
    void storyVariableRenameReachesConversations();
    void nameEditIsOneStepWithItsConversation_data();
    void nameEditIsOneStepWithItsConversation();
    void interactionApplyKeepsCountsRight();
    void nameEditUndoMeetsAnOutsideChange_data();
    void nameEditUndoMeetsAnOutsideChange();

private:
    QString conversationPath() const { return m_fixture->conversationPath(); }
    ruravor::Conversation conversationOnDisk() const;
    PropInstance *barrel() const;
    QStandardItem *group(SceneNameKind kind) const;
    ConversationEditor *openConversation();
    void rename(SceneNameKind kind, const QString &from, const QString &to);

    QScopedPointer<SceneDocksFixture> m_fixture;
};

namespace {

template<typename T> T parsed(const QByteArray &text)
{
    T message;
    google::protobuf::TextFormat::ParseFromString(text.toStdString(), &message);
    return message;
}

// Every text the walk finds of that kind in the message, uses only.
QStringList namesIn(const google::protobuf::Message &message, SceneNameKind kind)
{
    QStringList names;
    for (const SceneNameRef &reference : SceneNameWalk::references(message)) {
        if (reference.kind == kind && !reference.declaration)
            names.append(reference.name.isEmpty() ? QString::number(reference.index)
                                                  : reference.name);
    }
    return names;
}

// Answers the next box with the button and returns "Title: text"; the box must come.
class NextBox
{
public:
    explicit NextBox(QMessageBox::StandardButton answer)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append(box->windowTitle() + QStringLiteral(": ") + box->text());
            QAbstractButton *button = box->button(answer);
            if (!button)
                button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->button(QMessageBox::Ok);
            button->click();
        });
        timer.start(10);
    }
    QStringList seen;

private:
    QTimer timer;
};

// Triggers the entry of the context menu the dock opens on the row.
void triggerMenuEntry(SceneDataView *view, const QStandardItem *item, const QString &entry)
{
    QTimer poll;
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || done)
            return;
        done = true;
        for (QAction *action : menu->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
        menu->close();
    });
    poll.start(10);
    const QModelIndex index = viewIndex(view, item);
    view->displayPopupMenu(view->sceneDataTree->visualRect(index).center());
    QVERIFY(done);
}

constexpr int ChainLength = 12;

const char *const ReadAlarm = R"pb(
ops { functionName: "Compare Int"
  args { call_value { functionName: "Get Variable (int)" args { string_value: "alarm" } } }
  args { int_value: 3 } }
)pb";

QByteArray startConversation(const QString &id)
{
    return QStringLiteral(R"pb(
ops { functionName: "Start Conversation"
  args { call_value { functionName: "Get Map Item (Conversation)" args { string_value: "%1" } } } }
)pb")
        .arg(id)
        .toUtf8();
}

} // namespace

void TestSceneNames::init()
{
    m_fixture.reset(new SceneDocksFixture);
    m_fixture->prepare = [this] {
        m_fixture->nameEachKindFromTheBarrel();
        // A chain nothing starts yet: each conversation reads the alarm and starts the next
        // from each of its many responses, the last the first again.
        for (int i = 0; i < ChainLength; ++i) {
            ruravor::Conversation chain;
            chain.mutable_idref()->set_id("chain_" + std::to_string(i));
            ruravor::ConversationNode *node = chain.add_nodes();
            node->mutable_idref()->set_id("chain_node_" + std::to_string(i));
            node->set_index(0);
            *node->mutable_actions() = parsed<ruravor::TsBlock>(ReadAlarm);
            for (int response = 0; response < 12; ++response) {
                ruravor::ConversationLink *link = node->add_branches();
                link->mutable_idref()->set_id("chain_link_" + std::to_string(i * 100 + response));
                link->set_nextnodeindex(-1);
                *link->mutable_actions() = parsed<ruravor::TsBlock>(
                    startConversation(QStringLiteral("chain_%1").arg((i + 1) % ChainLength)));
            }
            QVERIFY(writeFile(m_fixture->storyPack()
                                  + QStringLiteral("/data/convos/chain_%1.convo.txt").arg(i),
                              textOf(chain)));
        }
    };
    QVERIFY(m_fixture->open());
    QVERIFY(barrel());
}

void TestSceneNames::cleanup()
{
    // The editors and lists belong to the window and go with it.
    m_fixture.reset();
}

ruravor::Conversation TestSceneNames::conversationOnDisk() const
{
    return parsed<ruravor::Conversation>(readFile(conversationPath()));
}

PropInstance *TestSceneNames::barrel() const
{
    for (PropInstance *prop : m_fixture->scene()->actors().getInteractableProps()) {
        if (prop && prop->instanceData() && prop->instanceData()->name() == "barrel")
            return prop;
    }
    return nullptr;
}

QStandardItem *TestSceneNames::group(SceneNameKind kind) const
{
    SceneDocument *scene = m_fixture->scene();
    switch (kind) {
    case SceneNameKind::Variable:
        return sceneGroup(scene, SceneDataKind::Variable);
    case SceneNameKind::Event:
        return sceneGroup(scene, SceneDataKind::Event);
    case SceneNameKind::Goal:
        return sceneGroup(scene, SceneDataKind::Goal);
    default:
        return sceneGroup(scene, SceneDataKind::Tag);
    }
}

static QStandardItem *row(const QStandardItem *group, const QString &text)
{
    for (int i = 0; i < group->rowCount(); ++i) {
        if (group->child(i)->text() == text)
            return group->child(i);
    }
    return nullptr;
}

ConversationEditor *TestSceneNames::openConversation()
{
    ContentPackItem *item =
        m_fixture->scene()->names().findConversationItem(SceneDocksFixture::ConversationId);
    if (!item)
        return nullptr;
    ConversationEditor::openConversation(item, m_fixture->scene(), m_fixture->window());
    settle();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<ConversationEditor *>(widget))
            return editor;
    }
    return m_fixture->window()->findChild<ConversationEditor *>();
}

// As a user renames: in place for variables, events and tags, in the panel for goals.
void TestSceneNames::rename(SceneNameKind kind, const QString &from, const QString &to)
{
    SceneDataView *view = m_fixture->dataView();
    QStandardItem *item = row(group(kind), from);
    QVERIFY(item);
    clickRow(view, item);
    if (kind == SceneNameKind::Goal) {
        auto *panel = qobject_cast<SceneDataVariable *>(view->editorWidget);
        QVERIFY(panel);
        auto *sheet = panel->findChild<PropertyBrowser *>();
        QtProperty *name = nullptr;
        for (QtProperty *property : sheet->variantManager()->properties()) {
            if (property->propertyName() == QLatin1String("Goal Name"))
                name = property;
        }
        QVERIFY(name);
        sheet->variantManager()->setValue(name, to);
        settle();
        return;
    }
    QTest::keyClick(view->sceneDataTree, Qt::Key_F2);
    auto *editor = view->sceneDataTree->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, to);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    settle();
}

void TestSceneNames::renameReachesEveryUse_data()
{
    QTest::addColumn<SceneNameKind>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("inTrigger");

    const struct
    {
        const char *name;
        SceneNameKind kind;
        const char *from;
        const char *to;
        bool inTrigger;
    } kinds[] = {
        { "variable", SceneNameKind::Variable, "alarm", "alert", true },
        { "event", SceneNameKind::Event, "Siren", "Horn", true },
        { "goal", SceneNameKind::Goal, "Escape", "Flee", true },
        { "tag", SceneNameKind::Tag, "guard_tag", "watch_tag", false },
    };
    for (const auto &kind : kinds) {
        for (const bool open : { false, true }) {
            QTest::addRow("%s, conversation %s", kind.name, open ? "open" : "on disk")
                << kind.kind << kind.from << kind.to << open << kind.inTrigger;
        }
    }
}

void TestSceneNames::renameReachesEveryUse()
{
    QFETCH(SceneNameKind, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, open);
    QFETCH(bool, inTrigger);
    SceneDocument *scene = m_fixture->scene();
    const ruravor::Conversation before = conversationOnDisk();
    QVERIFY(namesIn(before, kind).contains(from));
    ConversationEditor *editor = open ? openConversation() : nullptr;
    QCOMPARE(editor != nullptr, open);

    NextBox box(QMessageBox::Ok);
    rename(kind, from, to);

    // The list of what changed names each referring object.
    QTRY_COMPARE(box.seen.size(), 1);
    const QString report = box.seen.first();
    QVERIFY2(report.startsWith(QStringLiteral("Renamed: ")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Conversation: Dock Guard Greeting")),
             qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("\"Barrel\"")), qPrintable(report));
    QCOMPARE(report.contains(QStringLiteral("Trigger \"")), inTrigger);
    QVERIFY(row(group(kind), to));
    QVERIFY(!row(group(kind), from));

    // The prop's prerequisites changed in the open scene.
    QVERIFY(namesIn(*barrel()->instanceData(), kind).contains(to));
    QVERIFY(!namesIn(*barrel()->instanceData(), kind).contains(from));
    if (open) {
        // The open conversation changed as an edit; its file waits for its save.
        QVERIFY(editor->isModified());
        QCOMPARE(conversationOnDisk().SerializeAsString(), before.SerializeAsString());
        NextBox saved(QMessageBox::Yes);
        QTest::mouseClick(editor->findChild<QAbstractButton *>(QStringLiteral("saveButton")),
                          Qt::LeftButton);
        settle();
        QVERIFY(!editor->isModified());
    }
    const ruravor::Conversation after = conversationOnDisk();
    QVERIFY(namesIn(after, kind).contains(to));
    QVERIFY(!namesIn(after, kind).contains(from));
    QVERIFY(m_fixture->window()->isWindowModified());
    QVERIFY(m_fixture->window()->saveScene());
    const QString saved = QString::fromStdString(m_fixture->savedScene().DebugString());
    QCOMPARE(saved.contains(QLatin1Char('"') + to + QLatin1Char('"')), true);
}

void TestSceneNames::renameOntoAUsedNameIsRefused_data()
{
    QTest::addColumn<SceneNameKind>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason"); // empty: the rule takes the name
    QTest::addColumn<bool>("inPlace"); // typed in the row, else in Rename...

    const QString taken = QStringLiteral("already");
    const QString characters = QStringLiteral("only letters, digits");
    const QString needsName = QStringLiteral("needs a name");
    const struct
    {
        const char *kind;
        SceneNameKind value;
        const char *from;
        const char *taken;
    } kinds[] = { { "variable", SceneNameKind::Variable, "alarm", "spare" },
                  { "event", SceneNameKind::Event, "Siren", "Quiet" },
                  { "goal", SceneNameKind::Goal, "Escape", "Spare Goal" },
                  { "tag", SceneNameKind::Tag, "guard_tag", "lookout" } };
    for (const auto &kind : kinds) {
        const bool variable = kind.value == SceneNameKind::Variable;
        const QList<QPair<QString, QPair<QString, QString>>> cases = {
            { "spaces", { "pier open", variable ? characters : QString() } },
            { "punctuation", { "pier!", variable ? characters : QString() } },
            { "quote", { "pier\"open", variable ? characters : QString() } },
            { "empty", { "", needsName } },
            { "taken", { QString::fromLatin1(kind.taken), taken } },
        };
        for (const auto &entry : cases) {
            // A goal is renamed through its panel, never in its row.
            for (const bool inPlace : { true, false }) {
                if (inPlace && kind.value == SceneNameKind::Goal)
                    continue;
                QTest::addRow("%s %s %s", kind.kind, qPrintable(entry.first),
                              inPlace ? "in place" : "Rename...")
                    << kind.value << QString::fromLatin1(kind.from) << entry.second.first
                    << entry.second.second << inPlace;
            }
        }
    }
}

void TestSceneNames::renameOntoAUsedNameIsRefused()
{
    QFETCH(SceneNameKind, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);
    QFETCH(bool, inPlace);
    const QByteArray conversation = readFile(conversationPath());
    const QStringList rows = groupTexts(group(kind));
    const QStringList prerequisites = namesIn(*barrel()->instanceData(), kind);
    const int steps = m_fixture->undoStack()->count();
    SceneDataView *view = m_fixture->dataView();
    QStandardItem *item = row(group(kind), from);
    QVERIFY(item);
    clickRow(view, item);

    if (inPlace) {
        // The row's own field: Return does not take the name, which stays typed with its reason.
        NextBox notices(QMessageBox::Ok);
        view->sceneDataTree->edit(view->sceneDataTree->currentIndex());
        auto *editor = view->sceneDataTree->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        if (reason.isEmpty()) {
            // Taken: the row has the name, one step made it.
            settle();
            QVERIFY2(groupTexts(group(kind)).contains(to),
                     qPrintable(groupTexts(group(kind)).join(',')));
            QCOMPARE(m_fixture->undoStack()->count(), steps + 1);
            return;
        }
        QVERIFY(notices.seen.isEmpty());
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), to);
        QVERIFY2(editor->toolTip().contains(reason), qPrintable(editor->toolTip()));
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
    } else {
        // Rename...: OK stays disabled, the reason under the field, the typed name kept.
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("inputBox"));
            QVERIFY(field);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, to);
            auto *why = dialog->findChild<QLabel *>(QStringLiteral("refusalText"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QVERIFY(why && buttons);
            // A name the rule takes leaves OK to the user, no reason shown.
            QCOMPARE(buttons->button(QDialogButtonBox::Ok)->isEnabled(), reason.isEmpty());
            QCOMPARE(why->isVisible(), !reason.isEmpty());
            if (!reason.isEmpty()) {
                QTest::keyClick(field, Qt::Key_Return);
                QVERIFY(dialog->isVisible());
                QCOMPARE(field->text(), to);
                QVERIFY2(why->text().contains(reason), qPrintable(why->text()));
            }
            checked = true;
            dialog->reject();
        });
        view->findChild<QAction *>(QStringLiteral("actionRename"))->trigger();
        settle();
        QVERIFY(checked);
    }
    QCOMPARE(groupTexts(group(kind)), rows);
    QCOMPARE(namesIn(*barrel()->instanceData(), kind), prerequisites);
    QCOMPARE(readFile(conversationPath()), conversation);
    QCOMPARE(m_fixture->undoStack()->count(), steps);
}

void TestSceneNames::deleteInUseIsRefusedWithItsUses_data()
{
    QTest::addColumn<SceneNameKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("variable") << SceneNameKind::Variable << "alarm"
                              << "Cannot remove Variable: The variable \"alarm\" exists on ";
    QTest::newRow("event") << SceneNameKind::Event << "Siren"
                           << "Cannot remove Event: The event \"Siren\" exists on ";
    QTest::newRow("goal") << SceneNameKind::Goal << "Escape"
                          << "Cannot remove Goal: The goal \"Escape\" exists on ";
    QTest::newRow("tag") << SceneNameKind::Tag << "guard_tag"
                         << "Cannot remove Tag: The tag \"guard_tag\" exists on ";
}

// A name still in use stays, wherever it is used: the refusal lists the uses, and its Find Uses
// opens the list that leads to each.
void TestSceneNames::deleteInUseIsRefusedWithItsUses()
{
    QFETCH(SceneNameKind, kind);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    SceneDataView *view = m_fixture->dataView();
    const QByteArray conversation = readFile(conversationPath());

    QStandardItem *item = row(group(kind), name);
    QVERIFY(item);
    view->sceneDataTree->selectionModel()->clearSelection();
    clickRow(view, item);
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    QStringList boxes;
    QStringList buttons;
    QTimer answer;
    answer.setInterval(10);
    // Yes to the question, Find Uses in the refusal.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.append(box->windowTitle() + QStringLiteral(": ") + box->text());
        if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
            yes->click();
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            buttons.append(button->text());
            if (button->text() == QStringLiteral("Find Uses"))
                button->click();
        }
    });
    answer.start();
    view->findChild<QAction *>(QStringLiteral("actionDelete_Item"))->trigger();
    settle();
    answer.stop();
    QCOMPARE(boxes.size(), 2);
    const QString refused = boxes.at(1);
    QVERIFY2(refused.startsWith(refusal), qPrintable(refused));
    QVERIFY2(refused.contains(QStringLiteral(" objects in the scene. Please remove the ")),
             qPrintable(refused));
    QVERIFY2(refused.contains(QStringLiteral(
                 "Conversation: Dock Guard Greeting (data/convos/dock_guard_greeting.convo.txt)")),
             qPrintable(refused));
    QVERIFY2(refused.contains(QStringLiteral("Barrel (data/maps/dockside.qvm.txt)")),
             qPrintable(refused));
    QCOMPARE(buttons.size(), 2);
    QVERIFY(!buttons.contains(QStringLiteral("Delete")));

    // Nothing went: the row, the scene and the conversation on disk are as they were.
    QVERIFY(row(group(kind), name));
    QVERIFY(!m_fixture->window()->isWindowModified());
    QCOMPARE(readFile(conversationPath()), conversation);

    auto *uses = view->findChild<SceneNameUsesDialog *>();
    QVERIFY(uses);
    QVERIFY(uses->isVisible());
    QVERIFY(uses->usesList()->count() >= 2);
    uses->close();
}

void TestSceneNames::findUsesListsAndOpens()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    triggerMenuEntry(view, row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("alarm")),
                     QStringLiteral("Find Uses"));
    auto *dialog = view->findChild<SceneNameUsesDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QStringList entries;
    for (int i = 0; i < dialog->usesList()->count(); ++i)
        entries.append(dialog->usesList()->item(i)->text());
    const QString dash = QStringLiteral(" \u2014 ");
    QCOMPARE(entries,
             QStringList({ "Open Gate" + dash + "data/scenes/docks.qvt.txt",
                           "Sound Alarm" + dash + "data/scenes/docks.qvt.txt",
                           "Barrel" + dash + "data/maps/dockside.qvm.txt",
                           "Conversation: Dock Guard Greeting" + dash
                               + "data/convos/dock_guard_greeting.convo.txt" }));

    // A trigger opens in the dock's editor, a conversation in its own editor.
    QListWidget *list = dialog->usesList();
    const auto doubleClick = [list](int row) {
        QListWidgetItem *item = list->item(row);
        list->scrollToItem(item);
        const QPoint point = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
        settle();
    };
    doubleClick(1);
    auto *trigger = qobject_cast<SceneDataTrigger *>(view->editorWidget);
    QVERIFY(trigger);
    QCOMPARE(trigger->trigger()->name, QStringLiteral("Sound Alarm"));
    doubleClick(3);
    ConversationEditor *editor = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        editor = editor ? editor : qobject_cast<ConversationEditor *>(widget);
    if (!editor)
        editor = m_fixture->window()->findChild<ConversationEditor *>();
    QVERIFY(editor);
    QCOMPARE(editor->conversationMessage()->idref().id(),
             std::string(SceneDocksFixture::ConversationId));

    // The list reads the uses again as they change.
    scene->removeTrigger(QStringLiteral("aaaaaaaaaaaaaaaaaaaa0001"));
    settle();
    QCOMPARE(list->count(), 3);
}

void TestSceneNames::usedInFollowsEdits()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    clickRow(view, row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("alarm")));
    auto *panel = qobject_cast<SceneDataVariable *>(view->editorWidget);
    QVERIFY(panel);
    auto *usedIn = panel->findChild<QListWidget *>(QStringLiteral("usedInList"));
    QVERIFY(usedIn);
    QStringList shown;
    for (int i = 0; i < usedIn->count(); ++i)
        shown.append(usedIn->item(i)->text());
    // The prerequisites and the response link count too.
    QVERIFY2(shown.contains(QStringLiteral("Barrel")), qPrintable(shown.join(", ")));
    QVERIFY2(shown.contains(QStringLiteral("Conversation: Dock Guard Greeting")),
             qPrintable(shown.join(", ")));
    QVERIFY(shown.contains(QStringLiteral("Open Gate")));

    scene->removeTrigger(QStringLiteral("aaaaaaaaaaaaaaaaaaaa0001"));
    settle();
    QCOMPARE(view->editorWidget, panel);
    shown.clear();
    for (int i = 0; i < usedIn->count(); ++i)
        shown.append(usedIn->item(i)->text());
    QVERIFY(!shown.contains(QStringLiteral("Open Gate")));
    QVERIFY(shown.contains(QStringLiteral("Sound Alarm")));
}

void TestSceneNames::teamsAndDimensionsReachConversationsOnDisk()
{
    SceneDocument *scene = m_fixture->scene();
    // The third team goes: the second takes its place; a removed team's index points nowhere.
    QStringList changed = scene->names().remapSceneTeams({ { 0, 0 }, { 1, -1 }, { 2, 1 } });
    QVERIFY2(changed.contains(QStringLiteral(
                 "Conversation: Dock Guard Greeting (data/convos/dock_guard_greeting.convo.txt)")),
             qPrintable(changed.join(", ")));
    QCOMPARE(namesIn(conversationOnDisk(), SceneNameKind::Team), QStringList { "1" });
    QCOMPARE(namesIn(*barrel()->instanceData(), SceneNameKind::Team), QStringList { "1" });

    // With the conversation open, it changes there and its file waits.
    ConversationEditor *editor = openConversation();
    QVERIFY(editor);
    const QByteArray before = readFile(conversationPath());
    changed = scene->names().renameSceneNames(SceneNameKind::Dimension, { { "Matrix", "Grid" } });
    QVERIFY2(changed.contains(QStringLiteral(
                 "Conversation: Dock Guard Greeting (open in its editor, not yet saved)")),
             qPrintable(changed.join(", ")));
    QVERIFY(editor->isModified());
    QCOMPARE(readFile(conversationPath()), before);
}

// A dimension renamed through the name service, as Scene Properties renames one: the open
// conversation's change is a part of the scene's one step, undone and done again with it.
void TestSceneNames::dimensionRenameIsOneStepWithItsConversation()
{
    SceneDocument *scene = m_fixture->scene();
    SceneProperties properties = scene->currentProperties();
    auto matrix = std::make_unique<ruravor::DimensionInformation>();
    matrix->set_dimension_name("Matrix");
    properties.dimensions.push_back(std::move(matrix));
    scene->setProperties(std::move(properties), QString());
    ConversationEditor *editor = openConversation();
    QVERIFY(editor);
    QVERIFY(!editor->isModified());
    QUndoStack *history = m_fixture->undoStack();
    // The scene's other dimensions stay where they are.
    const QStringList before = scene->sceneModel()->dataNames(SceneObjectKind::Dimension);
    QStringList after = before;
    after.replaceInStrings(QRegularExpression("^Matrix$"), QStringLiteral("Grid"));
    QVERIFY(before.contains("Matrix"));
    const int steps = history->count();

    NameRef dimension;
    dimension.kind = NameRef::Kind::SceneDimension;
    dimension.name = QStringLiteral("Matrix");
    dimension.holder = scene;
    NameRename renamed = NameService::instance()->rename(scene, dimension, QStringLiteral("Grid"));
    QVERIFY2(renamed.ok, qPrintable(renamed.error));
    // Nothing changes before the step is pushed.
    QCOMPARE(history->count(), steps);
    QVERIFY(!editor->isModified());
    NameService::push(&renamed);
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(history->undoText(), QStringLiteral("Rename Dimension"));
    QCOMPARE(scene->sceneModel()->dataNames(SceneObjectKind::Dimension), after);
    QVERIFY(editor->isModified());

    history->undo();
    QCOMPARE(scene->sceneModel()->dataNames(SceneObjectKind::Dimension), before);
    QVERIFY(!editor->isModified());
    history->redo();
    QCOMPARE(scene->sceneModel()->dataNames(SceneObjectKind::Dimension), after);
    QVERIFY(editor->isModified());

    // A taken or empty name is refused before any step.
    dimension.name = QStringLiteral("Grid");
    for (const QString &to : { QString(), QStringLiteral("Grid") }) {
        NameRename refused = NameService::instance()->rename(scene, dimension, to);
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        QVERIFY(!refused.step);
    }
}

void TestSceneNames::conversationsStartingEachOtherCountOnce()
{
    SceneDocument *scene = m_fixture->scene();
    const SceneNameUses &uses = scene->sceneModel()->nameUses();
    const int before = uses.count(SceneNameKind::Variable, QStringLiteral("alarm"));
    // The greeting starts the chain from both of its first node's responses.
    ContentPackItem *greeting =
        scene->names().findConversationItem(SceneDocksFixture::ConversationId);
    QVERIFY(greeting);
    QVERIFY(scene->names().findConversationItem(QStringLiteral("chain_0")));
    auto *conversation = static_cast<ruravor::Conversation *>(greeting->message);
    for (ruravor::ConversationLink &link : *conversation->mutable_nodes(0)->mutable_branches())
        link.mutable_actions()->MergeFrom(
            parsed<ruravor::TsBlock>(startConversation(QStringLiteral("chain_0"))));

    // Walked once per path, twelve responses a conversation would never end.
    QElapsedTimer timer;
    timer.start();
    scene->names().recountReferences(false);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(uses.count(SceneNameKind::Variable, QStringLiteral("alarm")), before + ChainLength);
    for (int i = 0; i < ChainLength; ++i) {
        const SceneNameUser user = SceneNameUser::conversation(QStringLiteral("chain_%1").arg(i));
        QVERIFY(uses.contains(SceneNameKind::Variable, QStringLiteral("alarm"), user));
    }

    // A count that finds what the last one did leaves the uses as they are, unless they
    // changed in between: then they are put back.
    scene->names().recountReferences(false);
    const SceneNameUser stray = SceneNameUser::trigger(QStringLiteral("stray"));
    scene->sceneModel()->nameUses().add(SceneNameKind::Variable, QStringLiteral("alarm"), stray);
    scene->names().recountReferences(false);
    QVERIFY(!uses.contains(SceneNameKind::Variable, QStringLiteral("alarm"), stray));
    QCOMPARE(uses.count(SceneNameKind::Variable, QStringLiteral("alarm")), before + ChainLength);
}

void TestSceneNames::storyVariableRenameReachesConversations_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("conversation on disk") << false;
    QTest::newRow("conversation open") << true;
}

// A story variable renamed in the pack's properties: the conversation's response link that
// reads it follows, and the change reaches its file.
void TestSceneNames::storyVariableRenameReachesConversations()
{
    QFETCH(bool, open);
    ConversationEditor *editor = open ? openConversation() : nullptr;
    QCOMPARE(editor != nullptr, open);
    const QByteArray before = readFile(conversationPath());
    QVERIFY(before.contains("\"harbor_open\""));

    ContentPackDialogHooks::renameReferences(31, QStringLiteral("harbor_open"),
                                             QStringLiteral("harbor_ready"));
    if (open) {
        // The open conversation changes as a part of the rename's step, on the story's history;
        // the file waits for its save.
        const auto shown = [editor] {
            return QByteArray::fromStdString(editor->document()->conversation().DebugString());
        };
        StoryDocument *story = PackDocuments::instance()->story();
        QUndoStack *sceneStack =
            story ? story->undoStack() : DocumentRegistry::instance()->fileSteps();
        QVERIFY(editor->isModified());
        QVERIFY(shown().contains("\"harbor_ready\""));
        QCOMPARE(readFile(conversationPath()), before);
        QCOMPARE(editor->undoStack()->count(), 0);
        sceneStack->undo();
        QVERIFY(shown().contains("\"harbor_open\""));
        QVERIFY(!editor->isModified());
        sceneStack->redo();
        NextBox saved(QMessageBox::Yes);
        QTest::mouseClick(editor->findChild<QAbstractButton *>(QStringLiteral("saveButton")),
                          Qt::LeftButton);
        settle();
        QVERIFY(!editor->isModified());
    }
    const QByteArray after = readFile(conversationPath());
    QVERIFY2(after.contains("\"harbor_ready\""), after.constData());
    QVERIFY(!after.contains("harbor_open"));
    if (!open) {
        // The pack's copy follows its file: an editor opened now shows the new name.
        editor = openConversation();
        QVERIFY(editor);
        QVERIFY(!editor->isModified());
        QVERIFY(QByteArray::fromStdString(editor->document()->conversation().DebugString())
                    .contains("\"harbor_ready\""));
    }
}

void TestSceneNames::nameEditUndoMeetsAnOutsideChange_data()
{
    QTest::addColumn<QString>("outside"); // what another program does to the rewritten file
    QTest::addColumn<QString>("answer"); // the answer to File Changed on Disk
    QTest::newRow("changed, Cancel keeps theirs") << "changed"
                                                  << "Cancel";
    QTest::newRow("changed, Save writes over") << "changed"
                                               << "Save";
    QTest::newRow("deleted, Cancel") << "deleted"
                                     << "Cancel";
    QTest::newRow("read-only folder") << "read-only" << QString();
}

// A variable renamed in the scene rewrote the closed conversation; another program then
// changes that file (or the folder stops taking writes) before the scene's Undo. The question's
// answers do what they say, and a put-back that cannot be written leaves the scene and the
// conversation agreeing (the step still to undo), as a rename's failed Undo does.
void TestSceneNames::nameEditUndoMeetsAnOutsideChange()
{
    QFETCH(QString, outside);
    QFETCH(QString, answer);
    SceneDocument *scene = m_fixture->scene();
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    const QByteArray fileBefore = readFile(conversationPath());
    {
        NextBox box(QMessageBox::Ok);
        rename(SceneNameKind::Variable, QStringLiteral("alarm"), QStringLiteral("alert"));
        QTRY_COMPARE(box.seen.size(), 1);
    }
    const QByteArray rewritten = readFile(conversationPath());
    QVERIFY(rewritten != fileBefore);
    const int index = stack->index();

    QByteArray theirs;
    std::unique_ptr<SaveFailure> failure;
    if (outside == QLatin1String("changed")) {
        ruravor::Conversation changed = conversationOnDisk();
        changed.mutable_nodes(0)->set_comment("their note");
        theirs = textOf(changed);
        QTest::qWait(20);
        QVERIFY(writeFile(conversationPath(), theirs));
    } else if (outside == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(conversationPath()));
    } else {
        failure = std::make_unique<SaveFailure>(QStringLiteral("read-only"), conversationPath());
        if (!failure->ready())
            QSKIP(qPrintable(failure->skipReason()));
    }

    QList<DialogScript::Step> steps;
    if (!answer.isEmpty())
        steps << DialogScript::press(answer);
    else
        steps << DialogScript::press(QStringLiteral("OK"));
    auto script = std::make_unique<DialogScript>(steps);
    stack->undo();
    settle();
    QCOMPARE(script->shown(), 1);

    if (outside == QLatin1String("read-only")) {
        // The one failed-save box named the file; nothing moved on disk, and the scene still
        // holds the name its conversation holds.
        QVERIFY2(script->texts().join('\n').contains(QStringLiteral("could not be put back")),
                 qPrintable(script->texts().join('\n')));
        failure.reset();
        QCOMPARE(readFile(conversationPath()), rewritten);
        QCOMPARE(stack->index(), index);
        QCOMPARE(namesIn(*barrel()->instanceData(), SceneNameKind::Variable),
                 QStringList { QStringLiteral("alert") });
        return;
    }
    if (outside == QLatin1String("deleted")) {
        // Cancel: nothing is put where another program deleted the file.
        QVERIFY(!QFileInfo::exists(conversationPath()));
    } else if (answer == QLatin1String("Cancel")) {
        QCOMPARE(readFile(conversationPath()), theirs);
    } else {
        QCOMPARE(readFile(conversationPath()), fileBefore);
    }
    QCOMPARE(stack->index(), index - 1);
    // Redo after the answer: another program's file is asked about again, never written over
    // silently (Cancel again).
    if (outside == QLatin1String("changed") && answer == QLatin1String("Cancel")) {
        script.reset();
        DialogScript again({ DialogScript::press(QStringLiteral("Cancel")) });
        stack->redo();
        settle();
        QCOMPARE(again.shown(), 1);
        QCOMPARE(readFile(conversationPath()), theirs);
        // The scene's unsaved edit goes with the window, which asks about their file once more.
        DialogScript last({ DialogScript::press(QStringLiteral("Cancel")) });
        m_fixture.reset();
    }
}

QTEST_MAIN(TestSceneNames)
#include "tst_scenenames.moc"

void TestSceneNames::nameEditIsOneStepWithItsConversation_data()
{
    QTest::addColumn<SceneNameKind>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("then");

    const struct
    {
        const char *name;
        SceneNameKind kind;
        const char *from;
        const char *to;
    } kinds[] = {
        { "variable", SceneNameKind::Variable, "alarm", "alert" },
        { "event", SceneNameKind::Event, "Siren", "Horn" },
        { "goal", SceneNameKind::Goal, "Escape", "Flee" },
        { "tag", SceneNameKind::Tag, "guard_tag", "watch_tag" },
        // The second of three teams removed: the third takes its place.
        { "team removed", SceneNameKind::Team, "2", "1" },
    };
    for (const auto &kind : kinds) {
        for (const bool open : { false, true }) {
            for (const char *then : { "undo", "discard", "save" }) {
                QTest::addRow("%s, conversation %s, %s", kind.name, open ? "open" : "closed", then)
                    << kind.kind << kind.from << kind.to << open << QString::fromLatin1(then);
            }
        }
        // Rewritten on its file, then opened in an editor before the scene's Undo.
        QTest::addRow("%s, conversation closed, opened before undo", kind.name)
            << kind.kind << kind.from << kind.to << false << QStringLiteral("opened before undo");
        // The editor lets go before the scene's Undo: saved and closed, closed discarding, read
        // again from its file, its changes discarded with the editor left open, or closed
        // discarding and opened again.
        for (const char *then :
             { "editor saved and closed", "editor discarded", "editor reloaded",
               "editor discarded in place", "editor discarded and opened again" }) {
            QTest::addRow("%s, conversation open, %s", kind.name, then)
                << kind.kind << kind.from << kind.to << true << QString::fromLatin1(then);
        }
    }
    // Closed discarding where its file cannot be written: the names cannot follow on disk.
    QTest::addRow("variable, conversation open, discarded in a read-only folder")
        << SceneNameKind::Variable << "alarm"
        << "alert" << true << QStringLiteral("discarded in a read-only folder");
}

// A scene name edit that reaches a conversation is one step of the scene's history, the
// conversation's change part of it: Undo and a Discard of the scene take it back on disk or in
// the open editor, and the steps before it stay.
void TestSceneNames::nameEditIsOneStepWithItsConversation()
{
    QFETCH(SceneNameKind, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, open);
    QFETCH(QString, then);
    SceneDocument *scene = m_fixture->scene();
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    const int steps = stack->count();
    scene->sceneModel()->addEvent(QStringLiteral("Bell"));
    scene->dataUndo().recordStep(QStringLiteral("Add Event"));
    QCOMPARE(stack->count(), steps + 1);
    // Saved here, as far as a Discard goes.
    stack->setClean();

    const QByteArray fileBefore = readFile(conversationPath());
    QPointer<ConversationEditor> editor = open ? openConversation() : nullptr;
    QCOMPARE(editor != nullptr, open);
    const QUndoStack *conversationStack = editor ? editor->document()->undoStack() : nullptr;
    const int conversationSteps = conversationStack ? conversationStack->count() : 0;
    const auto conversationNames = [&] {
        return namesIn(editor ? editor->document()->conversation() : conversationOnDisk(), kind);
    };
    QVERIFY(conversationNames().contains(from));

    if (kind == SceneNameKind::Team) {
        // As the scene's properties remove it.
        scene->pushStep(new CommandSceneEdit(
            scene, QStringLiteral("Edit Scene Properties"),
            [](SceneRecordWatch *watch) {
                watch->watchAllTriggers();
                watch->watchSettings();
                watch->watchAllObjects();
            },
            [scene] {
                scene->names().remapSceneTeams({ { 0, 0 }, { 1, -1 }, { 2, 1 } });
            }));
    } else {
        NextBox box(QMessageBox::Ok);
        rename(kind, from, to);
        QTRY_COMPARE(box.seen.size(), 1);
    }
    QCOMPARE(stack->count(), steps + 2);
    QCOMPARE(stack->index(), steps + 2);
    QCOMPARE(conversationNames(), QStringList { to });
    QCOMPARE(namesIn(*barrel()->instanceData(), kind), QStringList { to });
    if (open) {
        // The open editor shows it unsaved, with no step of its own; the file waits.
        QCOMPARE(conversationStack->count(), conversationSteps);
        QVERIFY(editor->isModified());
        QCOMPARE(readFile(conversationPath()), fileBefore);
    } else {
        QVERIFY(readFile(conversationPath()) != fileBefore);
    }

    if (then == QLatin1String("undo")) {
        stack->undo();
        QCOMPARE(conversationNames(), QStringList { from });
        QCOMPARE(namesIn(*barrel()->instanceData(), kind), QStringList { from });
        QCOMPARE(readFile(conversationPath()), fileBefore);
        QCOMPARE(editor && editor->isModified(), false);
        if (SceneNameUses::holds(kind) && kind != SceneNameKind::Tag) {
            QVERIFY(scene->sceneModel()->nameUses().contains(
                kind, from, SceneNameUser::conversation(QStringLiteral("dock_guard_greeting"))));
        }
        // The step before it is still there.
        QVERIFY(scene->sceneModel()->findData(SceneObjectKind::Event, QStringLiteral("Bell")));
        stack->undo();
        QVERIFY(!scene->sceneModel()->findData(SceneObjectKind::Event, QStringLiteral("Bell")));
        stack->redo();
        stack->redo();
        QCOMPARE(conversationNames(), QStringList { to });
        QCOMPARE(editor && !editor->isModified(), false);
        QCOMPARE(readFile(conversationPath()) == fileBefore, open);
    } else if (then == QLatin1String("editor reloaded")) {
        // Read again from its file (the change bar's Reload, which asks as the editor shows
        // it unsaved): the file took the scene's names.
        {
            DialogScript question({ DialogScript::press(QStringLiteral("Reload")) });
            QVERIFY(DocumentController::instance()->reload(editor->document(), editor));
            QCOMPARE(question.shown(), 1);
        }
        QCOMPARE(conversationNames(), QStringList { to });
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { to });
        QVERIFY(!editor->isModified());
        // The scene's Undo reaches the editor in memory again, not its file behind it.
        const QByteArray reloaded = readFile(conversationPath());
        stack->undo();
        QCOMPARE(conversationNames(), QStringList { from });
        QVERIFY(editor->isModified());
        QCOMPARE(readFile(conversationPath()), reloaded);
        stack->redo();
        QCOMPARE(conversationNames(), QStringList { to });
        QVERIFY(!editor->isModified());
    } else if (then == QLatin1String("opened before undo")
               || then == QLatin1String("editor discarded and opened again")) {
        if (editor) {
            NextBox discard(QMessageBox::Discard);
            editor->close();
            QTRY_VERIFY(!editor);
        }
        // Opened (again) once the pack read the file the edit or the close wrote.
        settle();
        editor = openConversation();
        QVERIFY(editor);
        QCOMPARE(conversationNames(), QStringList { to });
        QVERIFY(!editor->isModified());
        // The scene's Undo and Redo reach the editor in memory, never the file behind it.
        const QByteArray opened = readFile(conversationPath());
        stack->undo();
        QCOMPARE(namesIn(*barrel()->instanceData(), kind), QStringList { from });
        QCOMPARE(conversationNames(), QStringList { from });
        QVERIFY(editor->isModified());
        QCOMPARE(readFile(conversationPath()), opened);
        stack->redo();
        QCOMPARE(conversationNames(), QStringList { to });
        QVERIFY(!editor->isModified());
        QCOMPARE(readFile(conversationPath()), opened);
        stack->undo();
        // Closed discarding, its file follows the scene again.
        {
            NextBox discard(QMessageBox::Discard);
            editor->close();
            QTRY_VERIFY(!editor);
            QCOMPARE(discard.seen.size(), 1);
        }
        QCOMPARE(readFile(conversationPath()), fileBefore);
    } else if (then == QLatin1String("editor discarded in place")) {
        // Its only change was the scene's: discarded, it stands as its file, which took the
        // scene's names, and closes without a question.
        DocumentController::instance()->discard(editor->document());
        QVERIFY(!editor->isModified());
        QCOMPARE(conversationNames(), QStringList { to });
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { to });
        NextBox none(QMessageBox::Cancel);
        editor->close();
        QTRY_VERIFY(!editor);
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { to });
    } else if (then == QLatin1String("discarded in a read-only folder")) {
        // The closed file cannot take the scene's names: the one failed-save box says so, with
        // the file and the system's reason, and the file stays as it was.
        SaveFailure failure(QStringLiteral("read-only"), conversationPath());
        if (!failure.ready())
            QSKIP(qPrintable(failure.skipReason()));
        NextBox boxes(QMessageBox::Discard);
        editor->close();
        QTRY_VERIFY(!editor);
        QTRY_COMPARE(boxes.seen.size(), 2);
        QVERIFY2(boxes.seen.at(1).startsWith(QStringLiteral("Duskwirel Editor Error: ")),
                 qPrintable(boxes.seen.at(1)));
        QCOMPARE(readFile(conversationPath()), fileBefore);
    } else if (then.startsWith(QLatin1String("editor"))) {
        const bool save = then == QLatin1String("editor saved and closed");
        if (save) {
            NextBox saved(QMessageBox::Yes);
            QTest::mouseClick(editor->findChild<QAbstractButton *>(QStringLiteral("saveButton")),
                              Qt::LeftButton);
            settle();
        }
        {
            NextBox discard(QMessageBox::Discard);
            editor->close();
            QTRY_VERIFY(!editor);
            QCOMPARE(discard.seen.size(), save ? 0 : 1);
        }
        // The file follows the scene either way: it names what the scene has.
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { to });
        QVERIFY(scene->isModified());
        // Undo and Redo of the scene's step take the closed file with them.
        stack->undo();
        QCOMPARE(namesIn(*barrel()->instanceData(), kind), QStringList { from });
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { from });
        if (!save)
            QCOMPARE(readFile(conversationPath()), fileBefore);
        stack->redo();
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { to });
        // A Discard of the scene leaves the file as the saved scene names it.
        NextBox box(QMessageBox::Discard);
        QVERIFY(m_fixture->window()->maybeSaveScene());
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { from });
    } else if (then == QLatin1String("discard")) {
        NextBox box(QMessageBox::Discard);
        QVERIFY(m_fixture->window()->maybeSaveScene());
        QCOMPARE(box.seen.size(), 1);
        // Nothing outside names what the saved scene lacks.
        QCOMPARE(readFile(conversationPath()), fileBefore);
        QCOMPARE(conversationNames(), QStringList { from });
        QCOMPARE(editor && editor->isModified(), false);
    } else {
        QVERIFY(m_fixture->window()->saveScene());
        if (open) {
            NextBox saved(QMessageBox::Yes);
            QTest::mouseClick(editor->findChild<QAbstractButton *>(QStringLiteral("saveButton")),
                              Qt::LeftButton);
            settle();
            QVERIFY(!editor->isModified());
        }
        QCOMPARE(namesIn(conversationOnDisk(), kind), QStringList { to });
        // Undo after the saves still takes the conversation with it, unsaved in the editor.
        stack->undo();
        QCOMPARE(conversationNames(), QStringList { from });
        if (open)
            QVERIFY(editor->isModified());
        else
            QCOMPARE(readFile(conversationPath()), fileBefore);
    }
}

// Apply of an interaction counts what the interaction names, as do its Undo and Redo: a
// variable only the interaction names cannot be deleted, and the refusal names the prop.
void TestSceneNames::interactionApplyKeepsCountsRight()
{
    SceneDocument *scene = m_fixture->scene();
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    scene->names().addVariable(new ruravor::TsVariant(sceneVariable("lonely", 0)));
    scene->dataUndo().recordStep(QStringLiteral("Add Variable"));
    PropInstance *prop = barrel();
    const SceneNameUser user = SceneNameUser::object(prop->uniqueId());
    const QString lonely = QStringLiteral("lonely");
    QVERIFY(!scene->sceneModel()->nameUses().contains(SceneNameKind::Variable, lonely));
    QVERIFY(scene->sceneModel()->nameUses().contains(SceneNameKind::Variable,
                                                     QStringLiteral("alarm"), user));

    ruravor::InteractionBehaviorRoot edited = prop->instanceData()->interactionroot();
    std::string prerequisites = textOf(edited.prerequisites()).toStdString();
    prerequisites.replace(prerequisites.find("alarm"), 5, "lonely");
    *edited.mutable_prerequisites() =
        parsed<ruravor::TsBlock>(QByteArray::fromStdString(prerequisites));
    scene->pushStep(new CommandInteractionModify(scene, prop->uniqueId(), &edited));
    QVERIFY(scene->sceneModel()->nameUses().users(SceneNameKind::Variable, lonely)
            == QList<SceneNameUser> { user });
    QVERIFY(!scene->sceneModel()->nameUses().contains(SceneNameKind::Variable,
                                                      QStringLiteral("alarm"), user));

    // The delete is refused, naming the prop.
    QStringList boxes;
    {
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes.append(box->text());
            QAbstractButton *button = box->button(QMessageBox::Yes);
            (button ? button : box->buttons().constLast())->click();
        });
        answer.start(10);
        SceneDataView *view = m_fixture->dataView();
        QStandardItem *item = row(group(SceneNameKind::Variable), lonely);
        QVERIFY(item);
        view->sceneDataTree->selectionModel()->clearSelection();
        clickRow(view, item);
        view->findChild<QAction *>(QStringLiteral("actionDelete_Item"))->trigger();
        settle();
    }
    QVERIFY2(boxes.size() == 2 && boxes.at(1).contains(QStringLiteral("Barrel")),
             qPrintable(boxes.join(QLatin1Char('|'))));
    QVERIFY(row(group(SceneNameKind::Variable), lonely));

    stack->undo();
    QVERIFY(!scene->sceneModel()->nameUses().contains(SceneNameKind::Variable, lonely));
    QVERIFY(scene->sceneModel()->nameUses().contains(SceneNameKind::Variable,
                                                     QStringLiteral("alarm"), user));
    stack->redo();
    QVERIFY(scene->sceneModel()->nameUses().users(SceneNameKind::Variable, lonely)
            == QList<SceneNameUser> { user });
}
