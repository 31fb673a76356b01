#include "appfixtures.h"
#include "contentfile.h"
#include "dialogscript.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "mainwindow.h"
#include "nameservice.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "qtvariantproperty.h"
#include "ruravor.pb.h"
#include "sceneactorlist.h"
#include "scenedatatree.h"
#include "scenedatavariable.h"
#include "scenedataview.h"
#include "scenedocksfixture.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenescriptcheck.h"
#include "scenesettings.h"
#include "scenetreeview.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardItem>
#include <QUndoStack>
#include <QtTest>

// A name of the scene renamed where the user renames it (in place in Scene Data, a goal in its
// panel, a team through the name service as Scene Properties' callers do), with the scene open
// and the conversation its barrel starts on disk: no way out (Reload after another program's
// change; Save, Undo, another edit, closing with Discard; a refused name typed in place; closing
// the window) leaves the conversation naming what the scene does not have, and the pack
// validates with its scenes' scripts checked, in the window and on the command line.
class TestSceneNamesLeave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void renameThenLeave_data();
    void renameThenLeave();

private:
    SceneDocument *scene() const { return m_fixture->scene(); }
    QString conversation() const
    {
        return QString::fromUtf8(readFile(m_fixture->conversationPath()));
    }
    bool packValidates() const;
    QString teamOfGuard() const;
    // Renames as the user does; whether the scene then has the new name and not the old.
    bool rename(const QString &kind, const QString &from, const QString &to);
    void reloadAfterOutsideChange();
    void editScene();
    void closeDiscarding();

    QScopedPointer<SceneDocksFixture> m_fixture;
    // The field of the last rename typed in place, while it stays open.
    QPointer<QLineEdit> m_field;
};

namespace {

QStandardItem *rowOf(QStandardItem *group, const QString &text)
{
    for (int i = 0; group && i < group->rowCount(); ++i) {
        if (group->child(i)->text() == text)
            return group->child(i);
    }
    return nullptr;
}

// The conversation names it as a text of its own (a team is named by its place, never by text).
bool names(const QString &text, const QString &name)
{
    return text.contains(QLatin1Char('"') + name + QLatin1Char('"'));
}

} // namespace

void TestSceneNamesLeave::init()
{
    m_fixture.reset(new SceneDocksFixture);
    m_fixture->prepare = [this] {
        m_fixture->nameEachKindFromTheBarrel();
        // A pack that validates: the guard's team among the scene's own (the scripts' team is
        // the third), the dimension the scripts name, the barrel's team call whole, its
        // conversation named by its file, and the scene the story's only one.
        ruravor::SceneDef def;
        QVERIFY(google::protobuf::TextFormat::ParseFromString(
            readFile(m_fixture->scenePath()).toStdString(), &def));
        for (const char *name : { "Crew", "Guards", "Smugglers" }) {
            ruravor::TeamAffiliation *team = def.add_team_affiliations();
            team->set_team_name(name);
            for (int i = 0; i < 3; ++i)
                team->add_affiliation(0);
        }
        def.add_scene_dimensions()->set_dimension_name("Matrix");
        QVERIFY(writeFile(m_fixture->scenePath(), textOf(def)));
        const QString data = m_fixture->storyPack() + QStringLiteral("/data/");
        QVERIFY(QFile::remove(data + "scenes/dockside.qvt.txt"));
        QByteArray story = readFile(data + "stories/story.story.txt");
        story.replace("\"dockside\"", "\"docks\"");
        QVERIFY(writeFile(data + "stories/story.story.txt", story));
        ruravor::MapDef map;
        QVERIFY(google::protobuf::TextFormat::ParseFromString(
            readFile(data + "maps/dockside.qvm.txt").toStdString(), &map));
        for (ruravor::PropInstance &prop : *map.mutable_props()) {
            if (prop.name() != "barrel")
                continue;
            ruravor::InteractionBehaviorRoot *root = prop.mutable_interactionroot();
            root->mutable_conversationpoint()->set_conversationid("dock_guard_greeting");
            for (ruravor::TsCall &op : *root->mutable_prerequisites()->mutable_ops()) {
                if (op.functionname() != "Set Team")
                    continue;
                ruravor::TsCall *dimension = op.add_args()->mutable_call_value();
                dimension->set_functionname("Get Map Item (SceneDimension)");
                dimension->add_args()->set_string_value("Matrix");
            }
        }
        QVERIFY(writeFile(data + "maps/dockside.qvm.txt", textOf(map)));
    };
    QVERIFY(m_fixture->open());
    QVERIFY(packValidates());
}

void TestSceneNamesLeave::cleanup()
{
    m_fixture.reset();
}

bool TestSceneNamesLeave::packValidates() const
{
    if (!ValidateContentPackAndScripts(m_fixture->storyPack(), false)) {
        qWarning().noquote() << GetErrorLog();
        return false;
    }
#ifdef DUSKWIREL_EDITOR_BINARY
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = qEnvironmentVariable("HOME");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    process.setProcessEnvironment(env);
    process.start(DUSKWIREL_EDITOR_BINARY,
                  { "--cp-validate", "--srcdir=" + m_fixture->storyPack() });
    if (!process.waitForFinished(120 * 1000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardOutput() << process.readAllStandardError();
        return false;
    }
#endif
    return true;
}

QString TestSceneNamesLeave::teamOfGuard() const
{
    const PropInstance *guard = scene()->actors().findActorById(SceneDocksFixture::GuardId);
    if (!guard || !guard->instanceData() || !guard->instanceData()->has_character_instance())
        return QString();
    return QString::fromStdString(guard->instanceData()->character_instance().team_id());
}

bool TestSceneNamesLeave::rename(const QString &kind, const QString &from, const QString &to)
{
    if (kind == "team") {
        NameRef team;
        team.kind = NameRef::Kind::SceneTeam;
        team.name = from;
        team.holder = scene();
        NameRename renamed = NameService::instance()->rename(scene(), team, to);
        NameService::push(&renamed);
        return renamed.ok;
    }
    SceneDataView *view = m_fixture->dataView();
    const SceneDataKind group = kind == "variable" ? SceneDataKind::Variable
        : kind == "event"                          ? SceneDataKind::Event
        : kind == "goal"                           ? SceneDataKind::Goal
                                                   : SceneDataKind::Tag;
    QStandardItem *item = rowOf(sceneGroup(scene(), group), from);
    if (!item)
        return false;
    clickRow(view, item);
    MessageLog boxes;
    if (kind == "goal") {
        auto *panel = qobject_cast<SceneDataVariable *>(view->editorWidget);
        auto *sheet = panel ? panel->findChild<PropertyBrowser *>() : nullptr;
        if (!sheet)
            return false;
        for (QtProperty *property : sheet->variantManager()->properties()) {
            if (property->propertyName() == QLatin1String("Goal Name"))
                sheet->variantManager()->setValue(property, to);
        }
    } else {
        QTest::keyClick(view->sceneDataTree, Qt::Key_F2);
        auto *editor = view->sceneDataTree->viewport()->findChild<QLineEdit *>();
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        m_field = editor;
    }
    settle();
    // The box that tells what changed comes once the edit is done.
    const bool renamed = rowOf(sceneGroup(scene(), group), to) != nullptr;
    if (renamed)
        QTest::qWaitFor([&boxes] { return !boxes.boxes.isEmpty(); }, 3000);
    settle();
    return renamed && rowOf(sceneGroup(scene(), group), to)
        && !rowOf(sceneGroup(scene(), group), from);
}

void TestSceneNamesLeave::reloadAfterOutsideChange()
{
    const QByteArray text = readFile(m_fixture->scenePath());
    ruravor::SceneDef onDisk;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(text.toStdString(), &onDisk));
    onDisk.set_scene_subtitle("Before dawn");
    QTest::qWait(20);
    QVERIFY(writeFile(m_fixture->scenePath(), textOf(onDisk)));
    QTest::qWait(50);
    DocumentController::instance()->checkFiles();
    auto *bar =
        m_fixture->window()->centralWidget()->findChild<DocumentChangeBar *>("documentChangeBar");
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible());
    DialogScript question({ DialogScript::press("Reload") });
    QTest::mouseClick(bar->findChild<QPushButton *>("reloadButton"), Qt::LeftButton);
    QVERIFY2(question.shown() == 1, qPrintable(question.texts().join('\n')));
    settle();
    QCOMPARE(scene()->sceneModel()->settings().sceneSubtitle, QStringLiteral("Before dawn"));
}

void TestSceneNamesLeave::editScene()
{
    editSceneSettings(
        scene(), [](SceneSettings &settings) { settings.sceneSubtitle = QStringLiteral("Mine"); });
}

void TestSceneNamesLeave::closeDiscarding()
{
    SeenBox question;
    DialogScript script({ answerBox(&question, "Discard") });
    QVERIFY(m_fixture->window()->close());
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
}

void TestSceneNamesLeave::renameThenLeave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // A name the kind's rule or the scene refuses.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("then");
    const struct
    {
        const char *kind;
        const char *from;
        const char *to;
        const char *refused;
    } kinds[] = {
        { "variable", "alarm", "alert", "al arm" },
        { "event", "Siren", "Horn", "Quiet" },
        { "goal", "Escape", "Flee", "Spare Goal" },
        { "tag", "guard_tag", "watch_tag", "lookout" },
        // The team is read from the guard; the other team's name is taken.
        { "team", "", "Wardens", "" },
    };
    for (const auto &kind : kinds) {
        for (const char *then : { "reload", "saved, undone, edited", "refused", "close" })
            QTest::addRow("%s, %s", kind.kind, then)
                << kind.kind << kind.from << kind.to << kind.refused << then;
    }
}

void TestSceneNamesLeave::renameThenLeave()
{
    QFETCH(QString, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, refused);
    QFETCH(QString, then);
    const bool team = kind == "team";
    if (team) {
        from = teamOfGuard();
        QVERIFY(!from.isEmpty());
        for (const QString &other : scene()->sceneModel()->teamRelations().teamNames) {
            if (other != from)
                refused = other;
        }
        QVERIFY(!refused.isEmpty());
    }
    // The file's name, for the conversation; a team is the guard's.
    const auto conversationNames = [&](const QString &name) {
        return team ? teamOfGuard() == name : names(conversation(), name);
    };
    QVERIFY(conversationNames(from));
    QUndoStack *history = scene()->undoStack();
    const int steps = history->count();

    if (then == "refused") {
        const QByteArray before = readFile(m_fixture->conversationPath());
        QVERIFY(!rename(kind, from, refused));
        // Typed in place, the refused name stays in the field, which Escape drops.
        if (kind != "team" && kind != "goal") {
            QVERIFY(m_field);
            QCOMPARE(m_field->text(), refused);
            QTest::keyClick(m_field, Qt::Key_Escape);
            settle();
        }
        QCOMPARE(history->count(), steps);
        QCOMPARE(readFile(m_fixture->conversationPath()), before);
        QVERIFY(conversationNames(from));
        m_fixture->window()->close();
        QVERIFY(packValidates());
        return;
    }

    QVERIFY(rename(kind, from, to));
    QCOMPARE(history->count(), steps + 1);
    QVERIFY(scene()->isModified());
    if (!team) {
        // The closed conversation follows at once.
        QVERIFY(names(conversation(), to));
        QVERIFY(!names(conversation(), from));
    }

    if (then == "reload") {
        reloadAfterOutsideChange();
        // Read again from its file, which has the old name: so has the conversation.
        QVERIFY(conversationNames(from));
        QVERIFY(!names(conversation(), to));
        QVERIFY(packValidates());
        // Undo brings the edits back, the conversation's new name with them.
        history->undo();
        if (!team)
            QVERIFY(names(conversation(), to));
        closeDiscarding();
        QVERIFY(names(conversation(), from) || team);
        QVERIFY(!names(conversation(), to));
    } else if (then == "saved, undone, edited") {
        QVERIFY(m_fixture->window()->saveScene());
        history->undo();
        // The saved step leaves the history: the scene's file keeps the new name all the same.
        editScene();
        QVERIFY(!history->canRedo());
        closeDiscarding();
        QVERIFY(names(QString::fromUtf8(readFile(m_fixture->scenePath())), to));
        if (!team)
            QVERIFY(names(conversation(), to));
        QVERIFY(!names(conversation(), from) || team);
    } else if (then == "close") {
        closeDiscarding();
        QVERIFY(names(QString::fromUtf8(readFile(m_fixture->scenePath())), from));
        QVERIFY(!names(conversation(), to));
    }
    QVERIFY(packValidates());
}

QTEST_MAIN(TestSceneNamesLeave)
#include "tst_scenenamesleave.moc"
