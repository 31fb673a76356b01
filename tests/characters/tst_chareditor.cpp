#include "assetlibraryview.h"
#include "characterinstancedocument.h"
#include "chareditor.h"
#include "charfixtures.h"
#include "chartemplatesave.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "dialogscript.h"
#include "longtextfield.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"

#include <google/protobuf/text_format.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {

// The template the actor test writes under the name "Harbor Guard".
const QString TemplateId = QStringLiteral("harbor_guard");
const QString TemplateFileName = TemplateId + QStringLiteral(".ch_inst.txt");

ruravor::CharacterInstance instanceFrom(const QString &text)
{
    ruravor::CharacterInstance instance;
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), &instance))
        qWarning() << "bad instance text" << text;
    return instance;
}

// A field's value by a dotted path of field names ("character_mod.stats.body"), as text;
// "<absent>" when it or a message on the way is not set.
QString fieldText(const google::protobuf::Message &root, const QString &path)
{
    const google::protobuf::Message *message = &root;
    const QStringList names = path.split('.');
    for (int i = 0; i < names.size(); ++i) {
        const google::protobuf::FieldDescriptor *field =
            message->GetDescriptor()->FindFieldByName(names.at(i).toStdString());
        if (!field)
            return QStringLiteral("<no field %1>").arg(names.at(i));
        const google::protobuf::Reflection *reflection = message->GetReflection();
        if (!reflection->HasField(*message, field))
            return QStringLiteral("<absent>");
        if (i + 1 < names.size()) {
            message = &reflection->GetMessage(*message, field);
            continue;
        }
        switch (field->cpp_type()) {
        case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
            return QString::number(reflection->GetInt32(*message, field));
        case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
            return QString::fromStdString(reflection->GetEnum(*message, field)->name());
        case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
            return QString::fromStdString(reflection->GetString(*message, field));
        default:
            return QStringLiteral("<unsupported>");
        }
    }
    return QString();
}

QString widgetText(QWidget *w)
{
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return QString::number(spin->value());
    if (auto *box = qobject_cast<QComboBox *>(w))
        return box->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return QStringLiteral("<?>");
}

// The instance as the editor should hand it back unchanged: the modifier normalised, the
// computed karma stored.
ruravor::CharacterInstance normalised(ruravor::CharacterInstance instance)
{
    CharEditor::normaliseCharacterMod(instance.mutable_character_mod());
    return instance;
}

} // namespace

// The character editor over an instance and its sheet, opened from the property dock, the
// asset library, Edit Active Prop and directly as the dock does: what it shows, what it
// hands back, the overrides and their reverts, equipment and closing.
class TestCharEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editFromTheDockWithUndo();
    void titleNamesTheCharacterAndItsEdits();
    void editsAreStepsOfTheDocument();
    void cancelAndEscapePushNothing_data();
    void cancelAndEscapePushNothing();
    void openAndSaveUnchanged_data();
    void openAndSaveUnchanged();
    void editActivePropOpensTheEditor();
    void assetLibraryOffersOnlyTemplate();
    void templateOfAnActorLeavesTheActor();
    void notAnInstance();
    void karma_data();
    void karma();
    void hitPointsAndReaction_data();
    void hitPointsAndReaction();
    void reverts_data();
    void reverts();
    void nameAndDescriptionFollowTheText();
    void sheetSwitchKeepsInstanceSettings();
    void equipment();
    void geometryIsKeptAndShrunk();
    void firstOpeningShowsEveryRow();
    void unchangedClosesWithoutQuestion();
    void returnInAFieldKeepsTheDialog();
    void sheetListedByItsOwnId_data();
    void sheetListedByItsOwnId();
    void activePackSheetHidesTheDependencys();
    void longDescription();
    void vulnerabilityLabelsReadWhole();

private:
    // A dialog over a copy of an instance, as the dock opens it; the caller deletes it.
    CharEditor *open(const ruravor::CharacterInstance &instance);

    QTemporaryDir m_home;
    std::unique_ptr<CharFixture> m_fixture;
    ruravor::PropInstance m_prop;
};

void TestCharEditor::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestCharEditor::init()
{
    // Every slot the form names must find its signal.
    QTest::failOnWarning(QRegularExpression("No matching signal"));
    m_fixture.reset(new CharFixture);
    m_fixture->openWindow();
}

void TestCharEditor::cleanup()
{
    m_fixture.reset();
    CharEditor::saveAsTemplate = [](ruravor::CharacterInstance *, const QString &, PackContext *,
                                    const CharTemplateSave::OwnFile &) { return 0; };
}

CharEditor *TestCharEditor::open(const ruravor::CharacterInstance &instance)
{
    m_prop.Clear();
    *m_prop.mutable_character_instance() = instance;
    auto *editor = new CharEditor(&m_prop, "Dock Guard", m_fixture->window(), QString(),
                                  m_fixture->window()->sceneDocument(), m_fixture->window());
    editor->show();
    return editor;
}

void TestCharEditor::titleNamesTheCharacterAndItsEdits()
{
    ruravor::CharacterInstance instance;
    instance.set_character_sheet_id("ganger");
    instance.set_char_name("Harbor Guard");
    std::unique_ptr<CharEditor> editor(open(instance));
    // "<editor> - <document>", with the modified mark where Qt puts it.
    QCOMPARE(editor->windowTitle(), QString("Character Editor - Harbor Guard[*]"));
    QVERIFY(!editor->isWindowModified());
    auto *body = child<QSpinBox>(editor.get(), "bodySpinBox");
    body->setFocus();
    QTest::keyClick(body, Qt::Key_Up);
    QTRY_VERIFY(editor->isWindowModified());
    QTest::keyClick(body, Qt::Key_Down);
    QTRY_VERIFY(!editor->isWindowModified());
    auto *name = child<QLineEdit>(editor.get(), "characterNameLineEdit");
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, " Two");
    QTRY_COMPARE(editor->windowTitle(), QString("Character Editor - Harbor Guard Two[*]"));
    QVERIFY(editor->isWindowModified());
}

void TestCharEditor::editsAreStepsOfTheDocument()
{
    ruravor::CharacterInstance instance;
    instance.set_character_sheet_id("ganger");
    instance.set_char_name("Harbor Guard");
    std::unique_ptr<CharEditor> editor(open(instance));
    QUndoStack *history = editor->document()->undoStack();
    auto *body = child<QSpinBox>(editor.get(), "bodySpinBox");
    const int sheetBody = body->value();
    body->setFocus();
    QTest::keyClick(body, Qt::Key_Up);
    QTRY_VERIFY(editor->isWindowModified());
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->undoText(), QString("Change Body"));
    // Typing in the name is one step however many keys it takes.
    auto *name = child<QLineEdit>(editor.get(), "characterNameLineEdit");
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, " Two");
    QTRY_COMPARE(history->count(), 2);
    QCOMPARE(history->undoText(), QString("Change Name"));

    // The Undo button takes each step back, in the form and in what the dialog hands back.
    auto *undo = child<QToolButton>(editor.get(), "undoButton");
    click(undo);
    QCOMPARE(name->text(), QString("Harbor Guard"));
    QCOMPARE(editor->getCharacterInstance()->char_name(), "Harbor Guard");
    QVERIFY(editor->isWindowModified());
    // Ctrl+Z with the focus outside a text field, once the dialog has the keys.
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    auto *fearless = child<QCheckBox>(editor.get(), "fearlessCheckBox");
    fearless->setFocus();
    QTest::keyClick(fearless, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(body->value(), sheetBody);
    QCOMPARE(child<QLabel>(editor.get(), "bodyLabel")->text(), QString("Body"));
    QTRY_VERIFY(!editor->isWindowModified());
    QVERIFY(!editor->hasChanges());
    click(child<QToolButton>(editor.get(), "redoButton"));
    QCOMPARE(body->value(), sheetBody + 1);
    QCOMPARE(child<QLabel>(editor.get(), "bodyLabel")->text(), QString("<b>Body</b>"));
    QTRY_VERIFY(editor->isWindowModified());

    // Cancel asks, since the document is modified.
    ModalSteps steps({ ModalSteps::press(QMessageBox::Cancel) });
    editor->reject();
    QCOMPARE(steps.titles(), QStringList { "Confirm Discard" });
    QVERIFY(editor->isVisible());
}

void TestCharEditor::editFromTheDockWithUndo()
{
    m_fixture->selectActor();
    QVERIFY(m_fixture->actor());
    // Undo gives back the actor exactly as it was; the edit hands back a normalised one.
    const ruravor::CharacterInstance original = *m_fixture->actorInstance();
    const ruravor::CharacterInstance before = normalised(original);
    m_fixture->editActor([](CharEditor *editor) {
        // The sheet's body 3 with the instance's +1; HP from the body; the sheet's morale.
        QCOMPARE(child<QSpinBox>(editor, "bodySpinBox")->value(), 4);
        QCOMPARE(child<QLabel>(editor, "bodyMod")->text(), QString("(+1)"));
        QCOMPARE(child<QSpinBox>(editor, "hpSpinBox")->value(), 40);
        QCOMPARE(child<QSpinBox>(editor, "moraleSpinBox")->value(), 60);
        QCOMPARE(child<QLabel>(editor, "moraleLabel")->text(), QString("Morale"));
        QCOMPARE(child<QComboBox>(editor, "vulnerabilityFireComboBox")->currentText(),
                 QString("Less"));
        QCOMPARE(child<QComboBox>(editor, "attitudeComboBox")->currentText(), QString("Cautious"));
        QCOMPARE(child<QComboBox>(editor, "randomizerComboBox")->currentText(), QString("ghosts"));

        child<QSpinBox>(editor, "bodySpinBox")->setValue(5);
        QCOMPARE(child<QLabel>(editor, "bodyLabel")->text(), QString("<b>Body</b>"));
        QCOMPARE(child<QLabel>(editor, "bodyMod")->text(), QString("(+2)"));
        QCOMPARE(child<QSpinBox>(editor, "hpSpinBox")->value(), 50);
        QCOMPARE(child<QLabel>(editor, "hpMod")->text(), QString("(+0)"));
        child<QComboBox>(editor, "vulnerabilityFireComboBox")->setCurrentIndex(1);
        QCOMPARE(child<QLabel>(editor, "vulnerabilityFireLabel")->text(), QString("<b>Fire</b>"));
        child<QComboBox>(editor, "attitudeComboBox")->setCurrentText("Boss");
        QCOMPARE(child<QLabel>(editor, "attitudeLabel")->text(), QString("<b>Attitude</b>"));
        // A randomized appearance has no name of its own: the randomizer goes first.
        QLineEdit *name = child<QLineEdit>(editor, "characterNameLineEdit");
        QVERIFY(!name->isEnabled());
        click(child<QToolButton>(editor, "randomRevert"));
        QVERIFY(name->isEnabled());
        name->selectAll();
        QTest::keyClicks(name, "Ganger Boss");
        QCOMPARE(child<QLabel>(editor, "karmaLevelLabel")->text(), QString("18"));
        click(child<QDialogButtonBox>(editor, "buttonBox")->button(QDialogButtonBox::Save));
    });

    ruravor::CharacterInstance expected = before;
    expected.mutable_character_mod()->mutable_stats()->set_body(2);
    expected.mutable_character_mod()->mutable_stats()->set_hp(0); // the HP row follows Body
    expected.mutable_character_mod()->mutable_vulnerabilities()->set_fire(
        ruravor::VulnerabilityLevel_Immune);
    expected.mutable_character_mod()->set_attitude(ruravor::AttitudeBoss);
    expected.set_char_name("Ganger Boss");
    expected.clear_hiring_set_randomizer();
    expected.set_karma(18);
    QCOMPARE(m_fixture->undoStack()->count(), 1);
    QCOMPARE(textOf(*m_fixture->actorInstance()), textOf(expected));
    QVERIFY(m_fixture->window()->isWindowModified());
    m_fixture->undoStack()->undo();
    QCOMPARE(textOf(*m_fixture->actorInstance()), textOf(original));
    m_fixture->undoStack()->redo();
    QCOMPARE(textOf(*m_fixture->actorInstance()), textOf(expected));

    // Saved and read back, the overrides show as they were made.
    QVERIFY(m_fixture->window()->getActiveScene()->save());
    QVERIFY(m_fixture->window()->getActiveScene()->openScene(
        ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    m_fixture->selectActor();
    m_fixture->editActor([](CharEditor *editor) {
        QCOMPARE(child<QLabel>(editor, "bodyLabel")->text(), QString("<b>Body</b>"));
        QCOMPARE(child<QLabel>(editor, "bodyMod")->text(), QString("(+2)"));
        QCOMPARE(child<QSpinBox>(editor, "hpSpinBox")->value(), 50);
        QCOMPARE(child<QLabel>(editor, "vulnerabilityFireLabel")->text(), QString("<b>Fire</b>"));
        QCOMPARE(child<QComboBox>(editor, "attitudeComboBox")->currentText(), QString("Boss"));
        QCOMPARE(child<QLineEdit>(editor, "characterNameLineEdit")->text(), QString("Ganger Boss"));
        QVERIFY(child<QLabel>(editor, "charSheetModified")->isVisible());
        editor->reject();
    });
    QCOMPARE(m_fixture->undoStack()->count(), 0);
}

void TestCharEditor::cancelAndEscapePushNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestCharEditor::cancelAndEscapePushNothing()
{
    QFETCH(bool, escape);
    m_fixture->selectActor();
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    m_fixture->editActor([escape](CharEditor *editor) {
        const auto leave = [editor, escape] {
            if (escape)
                QTest::keyClick(editor, Qt::Key_Escape);
            else
                click(
                    child<QDialogButtonBox>(editor, "buttonBox")->button(QDialogButtonBox::Cancel));
        };
        QSpinBox *body = child<QSpinBox>(editor, "bodySpinBox");
        // An edit taken back leaves nothing to lose: no question.
        body->setValue(9);
        body->setValue(4);
        QVERIFY(!editor->hasChanges());
        body->setValue(9);
        QVERIFY(editor->hasChanges());
        {
            ModalSteps ask({ ModalSteps::press(QMessageBox::Cancel) });
            leave();
            QCOMPARE(ask.titles(), QStringList("Confirm Discard"));
        }
        QVERIFY(editor->isVisible());
        QCOMPARE(body->value(), 9);
        {
            ModalSteps ask({ ModalSteps::press(QMessageBox::Discard) });
            leave();
            QCOMPARE(ask.titles(), QStringList("Confirm Discard"));
        }
        QVERIFY(!editor->isVisible());
    });
    QCOMPARE(m_fixture->undoStack()->count(), 0);
    QVERIFY(!m_fixture->window()->isWindowModified());
    QCOMPARE(m_fixture->actorInstance()->character_mod().stats().body(), 1);
}

void TestCharEditor::openAndSaveUnchanged_data()
{
    QTest::addColumn<QString>("sheetLine");
    QTest::addColumn<QString>("sheetId");
    QTest::addColumn<int>("karma");
    QTest::addColumn<QString>("attitude");
    QTest::addColumn<QString>("archetype");
    QTest::addColumn<bool>("modified");

    // elite sorts first in the sheet list, ganger does not; no id takes the first.
    QTest::newRow("first in the list") << "character_sheet_id: 'elite'"
                                       << "elite" << 5 << "Aggressive"
                                       << "" << true;
    QTest::newRow("not first") << "character_sheet_id: 'ganger'"
                               << "ganger" << 17 << "Cautious"
                               << "Guard - Protect" << true;
    QTest::newRow("no sheet id") << ""
                                 << "elite" << 5 << "Aggressive"
                                 << "" << true;
    QTest::newRow("no differences") << "character_sheet_id: 'elite' "
                                       "character_mod { stats { body: 0 } }"
                                    << "elite" << 0 << "Aggressive"
                                    << "" << false;
}

void TestCharEditor::openAndSaveUnchanged()
{
    QFETCH(QString, sheetLine);
    QFETCH(QString, sheetId);
    QFETCH(int, karma);
    QFETCH(QString, attitude);
    QFETCH(QString, archetype);
    QFETCH(bool, modified);

    QString text = sheetLine;
    if (modified) {
        // Values outside the form's ranges, an unknown randomizer, sheet and cyberware ids
        // that do not load, equipment with custom properties, markup in the description.
        text += " character_mod { stats { body: 1 quickness: 2 hp: 1000 armor: -3 }"
                " skills { dodge: 1 } }"
                " spawn_type: SpawnType_Matrix hiring_set_randomizer: 'ghosts'"
                " equipment_sheet_id: 'guard_kit' equipment_sheet_id: 'lost_kit'"
                " equipment { prefab_name: 'pistol' properties { property_id: 'ammo'"
                " int_value: 3 } }"
                " cyberware_eyes: 'no_such_eye' char_name: 'Dock Guard'"
                " description_bio: '<b>Watch</b> & wait' disable_pickups: true"
                " ready_priority: -5";
    }
    const ruravor::CharacterInstance input = instanceFrom(text);
    std::unique_ptr<CharEditor> editor(open(input));
    QCOMPARE(child<QComboBox>(editor.get(), "charSheetComboBox")->currentText(), sheetId);
    QCOMPARE(child<QComboBox>(editor.get(), "attitudeComboBox")->currentText(), attitude);
    QCOMPARE(child<QComboBox>(editor.get(), "archetypeComboBox")->currentText(), archetype);
    QCOMPARE(child<QLabel>(editor.get(), "charSheetModified")->isVisible(), modified);
    QCOMPARE(child<QToolButton>(editor.get(), "charSheetSave")->isEnabled(), modified);
    if (modified) {
        QCOMPARE(child<QComboBox>(editor.get(), "randomizerComboBox")->currentText(),
                 QString("ghosts"));
        QCOMPARE(child<QLabel>(editor.get(), "hpMod")->text(), QString("(+1000)"));
        QCOMPARE(child<QLabel>(editor.get(), "armorMod")->text(), QString("(-3)"));
        QCOMPARE(child<QSpinBox>(editor.get(), "armorSpinBox")->value(), -3);
        QCOMPARE(child<LongTextField>(editor.get(), "characterDescriptionTextEdit")->toPlainText(),
                 QString("<b>Watch</b> & wait"));
        QStringList tree;
        auto *sheets = child<QTreeWidget>(editor.get(), "equipSheetTree");
        for (int i = 0; i < sheets->topLevelItemCount(); ++i)
            tree << sheets->topLevelItem(i)->text(0);
        QCOMPARE(tree, QStringList({ "guard_kit", "lost_kit (missing)" }));
    }
    QCOMPARE(child<QLabel>(editor.get(), "karmaLevelLabel")->text(), QString::number(karma));

    click(child<QDialogButtonBox>(editor.get(), "buttonBox")->button(QDialogButtonBox::Save));
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    ruravor::CharacterInstance expected = normalised(input);
    expected.set_character_sheet_id(sheetId.toStdString());
    expected.set_karma(karma);
    QCOMPARE(textOf(*editor->getCharacterInstance()), textOf(expected));
}

void TestCharEditor::editActivePropOpensTheEditor()
{
    m_fixture->selectActor();
    MainWindow *window = m_fixture->window();
    window->activateWindow();
    window->getMapView()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), window->getMapView());
    bool opened = false;
    ModalDriver driver([&opened](QWidget *modal) {
        auto *editor = qobject_cast<CharEditor *>(modal);
        QVERIFY(editor);
        opened = true;
        QCOMPARE(child<QSpinBox>(editor, "bodySpinBox")->value(), 4);
        editor->reject();
    });
    QTest::keyClick(window->getMapView(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(opened);
    QCOMPARE(m_fixture->undoStack()->count(), 0);
}

void TestCharEditor::assetLibraryOffersOnlyTemplate()
{
    auto *library = m_fixture->window()->findChild<AssetLibraryView *>("assetLibraryView");
    auto *tree = library->findChild<QTreeView *>("treeView");
    auto *proxy = static_cast<QSortFilterProxyModel *>(tree->model());
    QModelIndex guardRow;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 2);
        if (library->getContentPackModel()->itemFromIndex(proxy->mapToSource(index))->id
            == "dock_guard")
            guardRow = index;
    }
    QVERIFY(guardRow.isValid());

    QList<QString> saved;
    int answer = 0;
    CharEditor::saveAsTemplate = [&](ruravor::CharacterInstance *instance, const QString &name,
                                     PackContext *, const CharTemplateSave::OwnFile &own) {
        // The editor names its own file, as it was read.
        saved << name + " " + QString::fromStdString(instance->char_name()) + " "
                + QFileInfo(own.path).fileName() + (own.stamp.exists ? "" : " (no stamp)");
        return answer;
    };
    MessageLog log;
    bool ran = false;
    ModalDriver driver([&](QWidget *modal) {
        auto *editor = qobject_cast<CharEditor *>(modal);
        QVERIFY(editor);
        ran = true;
        auto *box = child<QDialogButtonBox>(editor, "buttonBox");
        QVERIFY(!box->button(QDialogButtonBox::Save));
        QVERIFY(box->button(QDialogButtonBox::Cancel));
        QCOMPARE(box->buttons().size(), 1);
        auto *templateButton = child<QPushButton>(editor, "saveAsTemplateButton");
        QVERIFY(templateButton->isVisible());
        // A cancelled template dialog keeps the editor open with its edits.
        click(templateButton);
        QVERIFY(editor->isVisible());
        answer = 1;
        click(templateButton);
        QVERIFY(!editor->isVisible());
    });
    QVERIFY(QMetaObject::invokeMethod(library, "on_treeView_doubleClicked",
                                      Q_ARG(QModelIndex, guardRow)));
    QVERIFY(ran);
    QCOMPARE(saved,
             QStringList({ "dock_guard Dock Guard dock_guard.ch_inst.txt",
                           "dock_guard Dock Guard dock_guard.ch_inst.txt" }));
    QCOMPARE(log.count("Character Editor requesting content refresh"), 1);
    const int request = log.lines().indexOf("Character Editor requesting content refresh");
    QVERIFY(log.lines().indexOf(">>>>>CONTENT PACK REFRESH<<<<<", request) > request);
}

void TestCharEditor::templateOfAnActorLeavesTheActor()
{
    CharEditor::saveAsTemplate = CharTemplateSave::saveAsTemplate;
    m_fixture->selectActor();
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    const auto before = textOf(*m_fixture->actorInstance());
    bool written = false;
    m_fixture->editActor([&](CharEditor *editor) {
        QSpinBox *body = child<QSpinBox>(editor, "bodySpinBox");
        body->setValue(5);
        ModalDriver save([&](QWidget *modal) {
            auto *dialog = qobject_cast<CharTemplateSave *>(modal);
            QVERIFY2(dialog, "the template dialog did not open");
            auto *names = child<QComboBox>(dialog, "nameComboBox");
            names->setCurrentIndex(names->findText("New"));
            child<QLineEdit>(dialog, "nameLineEdit")->setText("Harbor Guard");
            auto *types = child<QComboBox>(dialog, "hiringTypeComboBox");
            types->setCurrentIndex(types->findText("Hireable"));
            click(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok));
            written = !dialog->isVisible();
        });
        click(child<QPushButton>(editor, "saveAsTemplateButton"));
        QVERIFY(written);
        // The editor stays open with its edit, which nothing has saved yet.
        QVERIFY(editor->isVisible());
        QCOMPARE(body->value(), 5);
        QVERIFY(editor->hasChanges());
        QCOMPARE(editor->getCharacterInstance()->hiring_type(), ruravor::HiringType_None);
        ModalSteps ask({ ModalSteps::press(QMessageBox::Discard) });
        click(child<QDialogButtonBox>(editor, "buttonBox")->button(QDialogButtonBox::Cancel));
        QCOMPARE(ask.titles(), QStringList("Confirm Discard"));
        QVERIFY(!editor->isVisible());
    });
    // The actor is as it was: nothing applied, nothing to undo.
    QCOMPARE(textOf(*m_fixture->actorInstance()), before);
    QCOMPARE(m_fixture->undoStack()->count(), 0);
    QVERIFY(!m_fixture->window()->isWindowModified());

    // The template holds the form's values under an identifier, not the name's blanks.
    const QString templates = m_fixture->story() + "/data/chars/templates/";
    QCOMPARE(QDir(templates).entryList(QDir::Files), QStringList(TemplateFileName));
    ruravor::CharacterInstance saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(templates + TemplateFileName).toStdString(), &saved));
    QCOMPARE(saved.character_mod().stats().body(), 2);
    QCOMPARE(saved.hiring_type(), ruravor::HiringType_Hireable);
    QCOMPARE(QString::fromStdString(saved.id()), TemplateId);
}

void TestCharEditor::notAnInstance()
{
    QCOMPARE(CharEditor::editCharacterInstance(nullptr, "pack", nullptr, nullptr), 0);
    const QList<ContentPackItem *> props =
        m_fixture->window()->getContentPack()->getItems(ruravor::PropDef::descriptor());
    QVERIFY(!props.isEmpty());
    QCOMPARE(CharEditor::editCharacterInstance(props.first(), "pack", nullptr, nullptr), 0);
}

void TestCharEditor::karma_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");

    // elite's statistics are all 0: the karma comes from the instance alone.
    const QString elite = "character_sheet_id: 'elite' ";
    QTest::newRow("nothing") << elite << "0" << 0;
    QTest::newRow("2 gives 3") << elite + "character_mod { stats { body: 2 } }"
                               << "3" << 3;
    QTest::newRow("5 gives 15") << elite + "character_mod { skills { dodge: 5 } }"
                                << "15" << 15;
    QTest::newRow("-3 gives 3") << elite + "character_mod { specializations { pistol: -3 } }"
                                << "3" << 3;
    QTest::newRow("sheet plus modifier") << "character_sheet_id: 'ganger' "
                                            "character_mod { stats { body: 2 } }"
                                         << "18" << 18;
    QTest::newRow("etiquette and essence do not count")
        << elite + "character_mod { stats { essence: 4 } skills { etiquette_gang: 3 } }"
        << "0" << 0;
    QTest::newRow("hireable keeps its own")
        << elite + "hiring_type: HiringType_Hireable karma: 7 character_mod { stats { body: 5 } }"
        << "15" << 7;
    // Stored statistics may hold any int32: the sum neither wraps nor leaves the int range.
    QTest::newRow("46341 does not wrap") << elite + "character_mod { stats { body: 46341 } }"
                                         << "1073767311" << 1073767311;
    QTest::newRow("two large levels stop at the largest int")
        << elite + "character_mod { stats { body: 46341 } skills { dodge: 46341 } }"
        << "2147483647" << 2147483647;
    QTest::newRow("the largest int") << elite + "character_mod { stats { body: 2147483647 } }"
                                     << "2147483647" << 2147483647;
    QTest::newRow("sheet and modifier past the largest int")
        << "character_sheet_id: 'ganger' character_mod { stats { body: 2147483647 } }"
        << "2147483647" << 2147483647;
    QTest::newRow("the smallest int")
        << elite + "character_mod { specializations { smg: -2147483648 } }"
        << "2147483647" << 2147483647;
}

void TestCharEditor::karma()
{
    QFETCH(QString, instance);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    std::unique_ptr<CharEditor> editor(open(instanceFrom(instance)));
    QCOMPARE(child<QLabel>(editor.get(), "karmaLevelLabel")->text(), shown);
    QCOMPARE(editor->getCharacterInstance()->karma(), stored);
}

void TestCharEditor::hitPointsAndReaction_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<int>("defaultHP");
    QTest::addColumn<int>("hp");
    QTest::addColumn<QString>("hpMod");
    QTest::addColumn<int>("reaction");

    QTest::newRow("from the body") << "character_sheet_id: 'ganger' "
                                      "character_mod { stats { body: 1 } }"
                                   << 40 << 40 << "(+0)" << 0;
    QTest::newRow("body and a difference") << "character_sheet_id: 'ganger' "
                                              "character_mod { stats { body: 2 hp: 5 } }"
                                           << 50 << 55 << "(+5)" << 0;
    QTest::newRow("the sheet's own") << "character_sheet_id: 'elite' "
                                        "character_mod { stats { body: 3 hp: 5 quickness: 3 "
                                        "intelligence: 4 } }"
                                     << 12 << 17 << "(+5)" << 4;
    QTest::newRow("reaction 3") << "character_sheet_id: 'elite' "
                                   "character_mod { stats { quickness: 3 intelligence: 3 } }"
                                << 12 << 12 << "(+0)" << 3;
    QTest::newRow("reaction below zero") << "character_sheet_id: 'elite' "
                                            "character_mod { stats { quickness: -3 } }"
                                         << 12 << 12 << "(+0)" << -1;
    // Sums past the int range end at its edge instead of wrapping.
    QTest::newRow("HP of the largest body") << "character_sheet_id: 'ganger' "
                                               "character_mod { stats { body: 2147483647 } }"
                                            << 2147483647 << 2147483647 << "(+0)" << 0;
    QTest::newRow("reaction of the largest quickness")
        << "character_sheet_id: 'elite' "
           "character_mod { stats { quickness: 2147483647 intelligence: 1 } }"
        << 12 << 12 << "(+0)" << 1073741824;
}

void TestCharEditor::hitPointsAndReaction()
{
    QFETCH(QString, instance);
    QFETCH(int, defaultHP);
    QFETCH(int, hp);
    QFETCH(QString, hpMod);
    QFETCH(int, reaction);
    std::unique_ptr<CharEditor> editor(open(instanceFrom(instance)));
    QCOMPARE(editor->defaultHP(), defaultHP);
    QCOMPARE(child<QSpinBox>(editor.get(), "hpSpinBox")->value(), hp);
    QCOMPARE(child<QLabel>(editor.get(), "hpMod")->text(), hpMod);
    QCOMPARE(editor->reactionValue(), reaction);
}

void TestCharEditor::reverts_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("revert");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("labelText");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");

    const QString ganger = "character_sheet_id: 'ganger' ";
    QTest::newRow("attribute") << ganger + "character_mod { stats { body: 2 } }"
                               << "bodyRevert"
                               << "bodySpinBox"
                               << "3"
                               << "bodyLabel"
                               << "Body"
                               << "character_mod.stats.body"
                               << "0";
    QTest::newRow("HP") << ganger + "character_mod { stats { hp: 5 } }"
                        << "hpRevert"
                        << "hpSpinBox"
                        << "30"
                        << "hpMod"
                        << "(+0)"
                        << "character_mod.stats.hp"
                        << "0";
    QTest::newRow("skill") << ganger + "character_mod { skills { ranged_combat: -1 } }"
                           << "rangedCombatRevert"
                           << "rangedCombatSpinBox"
                           << "2"
                           << "rangedCombatLabel"
                           << "Ranged Combat"
                           << "character_mod.skills.ranged_combat"
                           << "0";
    QTest::newRow("specialization") << ganger + "character_mod { specializations { edged: 4 } }"
                                    << "edgedRevert"
                                    << "edgedSpinBox"
                                    << "0"
                                    << "edgedLabel"
                                    << "     Edged"
                                    << "character_mod.specializations.edged"
                                    << "0";
    // The later of two levels of one value is shown; the revert stores an explicit 0.
    QTest::newRow("perception") << ganger + "character_mod { stats { perception: 25 } }"
                                << "perceptionRevert"
                                << "perceptionComboBox"
                                << "Normal"
                                << "perceptionLabel"
                                << "Perception"
                                << "character_mod.stats.perception"
                                << "0";
    QTest::newRow("archetype") << ganger + "character_mod { archetypeName: 'guard' }"
                               << "archetypeRevert"
                               << "archetypeComboBox"
                               << "Guard - Protect"
                               << "archetypeLabel"
                               << "Archetype"
                               << "character_mod.archetypeName"
                               << "<absent>";
    QTest::newRow("attitude") << ganger + "character_mod { attitude: AttitudeBoss }"
                              << "attitudeRevert"
                              << "attitudeComboBox"
                              << "Cautious"
                              << "attitudeLabel"
                              << "Attitude"
                              << "character_mod.attitude"
                              << "<absent>";
    QTest::newRow("vulnerability")
        << ganger + "character_mod { vulnerabilities { fire: VulnerabilityLevel_Immune } }"
        << "vulnerabilityFireRevert"
        << "vulnerabilityFireComboBox"
        << "Less"
        << "vulnerabilityFireLabel"
        << "Fire"
        << "character_mod.vulnerabilities.fire"
        << "VulnerabilityLevel_Less";
    QTest::newRow("spawn type") << ganger + "spawn_type: SpawnType_Matrix"
                                << "spawnTypeRevert"
                                << "spawnTypeComboBox"
                                << "Normal"
                                << "spawnTypeLabel"
                                << "Spawn Type"
                                << "spawn_type"
                                << "<absent>";
    QTest::newRow("randomizer") << ganger + "hiring_set_randomizer: 'gangs'"
                                << "randomRevert"
                                << "randomizerComboBox"
                                << "None"
                                << "label_15"
                                << "Randomized from:"
                                << "hiring_set_randomizer"
                                << "<absent>";
}

void TestCharEditor::reverts()
{
    QFETCH(QString, instance);
    QFETCH(QString, revert);
    QFETCH(QString, widget);
    QFETCH(QString, shown);
    QFETCH(QString, label);
    QFETCH(QString, labelText);
    QFETCH(QString, field);
    QFETCH(QString, stored);

    std::unique_ptr<CharEditor> editor(open(instanceFrom(instance)));
    auto *button = child<QToolButton>(editor.get(), revert);
    QVERIFY(button->isEnabled());
    QVERIFY(child<QLabel>(editor.get(), "charSheetModified")->isVisible()
            || revert == "randomRevert");
    click(button);
    QCOMPARE(widgetText(child<QWidget>(editor.get(), widget)), shown);
    QCOMPARE(child<QLabel>(editor.get(), label)->text(), labelText);
    QCOMPARE(fieldText(*editor->getCharacterInstance(), field), stored);
    QVERIFY(!button->isEnabled());
    QVERIFY(!child<QLabel>(editor.get(), "charSheetModified")->isVisible());
    QVERIFY(child<QWidget>(editor.get(), "appearanceSelectionWidget")->isEnabled());
}

void TestCharEditor::nameAndDescriptionFollowTheText()
{
    std::unique_ptr<CharEditor> editor(
        open(instanceFrom("character_sheet_id: 'ganger' char_name: 'Ann'")));
    QLineEdit *name = child<QLineEdit>(editor.get(), "characterNameLineEdit");
    auto *nameRevert = child<QToolButton>(editor.get(), "characterNameRevert");
    QVERIFY(!nameRevert->isEnabled());
    QTest::keyClicks(name, "e");
    QCOMPARE(fieldText(*editor->getCharacterInstance(), "char_name"), QString("Anne"));
    QVERIFY(nameRevert->isEnabled());
    // Typed back, the field is what was loaded while the button stays enabled.
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(fieldText(*editor->getCharacterInstance(), "char_name"), QString("Ann"));
    QVERIFY(nameRevert->isEnabled());
    QTest::keyClicks(name, "x");
    click(nameRevert);
    QCOMPARE(name->text(), QString("Ann"));
    QCOMPARE(fieldText(*editor->getCharacterInstance(), "char_name"), QString("Ann"));
    QVERIFY(!nameRevert->isEnabled());

    // Without a stored description, an edit undone leaves the field absent again.
    auto *description = child<LongTextField>(editor.get(), "characterDescriptionTextEdit");
    auto *descriptionRevert = child<QToolButton>(editor.get(), "characterDescriptionRevert");
    QTest::keyClicks(description, "Tall");
    QCOMPARE(fieldText(*editor->getCharacterInstance(), "description_bio"), QString("Tall"));
    click(descriptionRevert);
    QCOMPARE(description->toPlainText(), QString());
    QCOMPARE(fieldText(*editor->getCharacterInstance(), "description_bio"), QString("<absent>"));
}

void TestCharEditor::sheetSwitchKeepsInstanceSettings()
{
    std::unique_ptr<CharEditor> editor(
        open(instanceFrom("character_sheet_id: 'ganger' spawn_type: SpawnType_Matrix "
                          "hiring_set_randomizer: 'gangs' "
                          "character_mod { stats { body: 2 } }")));
    auto *sheets = child<QComboBox>(editor.get(), "charSheetComboBox");
    sheets->setCurrentText("elite");
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    QCOMPARE(QString::fromStdString(instance->character_sheet_id()), QString("elite"));
    // The statistics follow the new sheet; the instance's own settings stay.
    QCOMPARE(child<QSpinBox>(editor.get(), "bodySpinBox")->value(), 0);
    QCOMPARE(instance->character_mod().stats().body(), 0);
    QCOMPARE(child<QSpinBox>(editor.get(), "hpSpinBox")->value(), 12);
    QCOMPARE(child<QComboBox>(editor.get(), "spawnTypeComboBox")->currentText(), QString("Matrix"));
    QCOMPARE(instance->spawn_type(), ruravor::SpawnType_Matrix);
    QCOMPARE(child<QComboBox>(editor.get(), "randomizerComboBox")->currentText(), QString("gangs"));
    QCOMPARE(QString::fromStdString(instance->hiring_set_randomizer()), QString("gangs"));
    // A switch ends with the sheet marked as not modified.
    QVERIFY(!child<QLabel>(editor.get(), "charSheetModified")->isVisible());

    // The revert reloads the current sheet: the overrides made since go.
    child<QSpinBox>(editor.get(), "bodySpinBox")->setValue(4);
    click(child<QToolButton>(editor.get(), "charSheetRevert"));
    QCOMPARE(child<QSpinBox>(editor.get(), "bodySpinBox")->value(), 0);
    QCOMPARE(instance->character_mod().stats().body(), 0);
    QCOMPARE(sheets->currentText(), QString("elite"));
}

void TestCharEditor::equipment()
{
    std::unique_ptr<CharEditor> editor(
        open(instanceFrom("character_sheet_id: 'ganger' equipment_sheet_id: 'guard_kit' "
                          "equipment_sheet_id: 'lost_kit' "
                          "equipment { prefab_name: 'rope' properties { property_id: 'len' "
                          "int_value: 3 } }")));
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    auto *tree = child<QTreeWidget>(editor.get(), "equipSheetTree");
    auto *sheetRemove = child<QToolButton>(editor.get(), "equipSheetRemove");
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QString("pistol"));
    QVERIFY(!sheetRemove->isEnabled());
    // The combo box opens on guard_kit, which is attached: nothing to add.
    auto *sheetLabel = child<QLabel>(editor.get(), "equipSheetLabel");
    QCOMPARE(child<QComboBox>(editor.get(), "equipSheetComboBox")->currentText(),
             QString("guard_kit"));
    QCOMPARE(sheetLabel->text(), QString("Equipment Sheet"));
    QVERIFY(!child<QToolButton>(editor.get(), "equipSheetAdd")->isEnabled());

    // An item line removes its whole sheet; the sheet can then be added again.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    click(sheetRemove);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("lost_kit (missing)"));
    QCOMPARE(instance->equipment_sheet_id_size(), 1);
    QCOMPARE(QString::fromStdString(instance->equipment_sheet_id(0)), QString("lost_kit"));
    QCOMPARE(sheetLabel->text(), QString("<b>Equipment Sheet</b>"));
    QCOMPARE(sheetLabel->styleSheet(), QString("QLabel { color : green; }"));
    QVERIFY(child<QToolButton>(editor.get(), "equipSheetAdd")->isEnabled());

    // Items from the menu, twice; the entries keep their custom properties.
    auto *list = child<QListWidget>(editor.get(), "equipList");
    for (int i = 0; i < 2; ++i) {
        chooseFromNextMenu({ "Generic Items", "Harbor Patrol Pistol" });
        click(child<QToolButton>(editor.get(), "equipAdd"));
    }
    QCOMPARE(list->count(), 3);
    QCOMPARE(instance->equipment_size(), 3);
    QCOMPARE(QString::fromStdString(instance->equipment(2).prefab_name()), QString("pistol"));
    QCOMPARE(instance->equipment(0).properties_size(), 1);
    auto *remove = child<QToolButton>(editor.get(), "equipRemove");
    QVERIFY(!remove->isEnabled());
    list->setCurrentRow(1);
    click(remove);
    QCOMPARE(list->count(), 2);
    QCOMPARE(QString::fromStdString(instance->equipment(0).prefab_name()), QString("rope"));
    QCOMPARE(QString::fromStdString(instance->equipment(1).prefab_name()), QString("pistol"));
}

void TestCharEditor::geometryIsKeptAndShrunk()
{
    const ruravor::CharacterInstance instance = instanceFrom("character_sheet_id: 'elite'");
    {
        std::unique_ptr<CharEditor> editor(open(instance));
        editor->resize(500, 400);
        click(child<QDialogButtonBox>(editor.get(), "buttonBox")->button(QDialogButtonBox::Cancel));
    }
    QSettings settings;
    QCOMPARE(settings.value("CharEdit/geometry").toRect().size(), QSize(500, 400));

    settings.setValue("CharEdit/geometry", QRect(-40, -40, 3000, 2000));
    settings.sync();
    std::unique_ptr<CharEditor> editor(open(instance));
    // Shrunk to the screen's available area; the platform's frame lies around it.
    const QRect area = editor->screen()->availableGeometry();
    QCOMPARE(editor->size(), area.size());
    QVERIFY(area.contains(editor->geometry().topLeft()));
}

void TestCharEditor::firstOpeningShowsEveryRow()
{
    // Without a size of its own yet, the editor is as tall as its rows need on this screen:
    // the last check boxes and the spawn type show without scrolling.
    QSettings().remove("CharEdit");
    std::unique_ptr<CharEditor> editor(open(instanceFrom("character_sheet_id: 'ganger'")));
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    auto *area = child<QScrollArea>(editor.get(), "scrollArea");
    const int room = editor->screen()->availableGeometry().height();
    QVERIFY(editor->height() < room);
    // A screen too low for them all: the editor takes its height before anything scrolls.
    if (area->verticalScrollBar()->maximum() > 0) {
        QVERIFY2(editor->height() >= room - 40, qPrintable(QString::number(editor->height())));
        return;
    }
    for (const char *name : { "revivableValueCheckbox", "spawnTypeComboBox" }) {
        QWidget *row = child<QWidget>(editor.get(), name);
        const QRect shown(row->mapTo(area->viewport(), QPoint()), row->size());
        QVERIFY2(area->viewport()->rect().contains(shown), name);
    }
}

void TestCharEditor::unchangedClosesWithoutQuestion()
{
    // Opening fills every widget through its slot; none of that counts as an edit.
    std::unique_ptr<CharEditor> editor(
        open(instanceFrom("character_sheet_id: 'ganger' spawn_type: SpawnType_Matrix "
                          "character_mod { stats { body: 2 } } char_name: 'Ann'")));
    QVERIFY(!editor->hasChanges());
    DialogScript none({});
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    QCOMPARE(none.shown(), 0);
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));
}

void TestCharEditor::returnInAFieldKeepsTheDialog()
{
    std::unique_ptr<CharEditor> editor(open(instanceFrom("character_sheet_id: 'ganger'")));
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QSpinBox *body = child<QSpinBox>(editor.get(), "bodySpinBox");
    body->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), body);
    body->selectAll();
    QTest::keyClicks(body, "6");
    QTest::keyClick(body, Qt::Key_Return);
    // The field took the value; the dialog is still open.
    QVERIFY(editor->isVisible());
    QCOMPARE(body->value(), 6);
    QCOMPARE(editor->getCharacterInstance()->character_mod().stats().body(), 3);
    QLineEdit *name = child<QLineEdit>(editor.get(), "characterNameLineEdit");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, "Ann");
    QTest::keyClick(name, Qt::Key_Enter);
    QVERIFY(editor->isVisible());

    // Away from any field, Return is the dialog's Save.
    QCheckBox *fearless = child<QCheckBox>(editor.get(), "fearlessCheckBox");
    fearless->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), fearless);
    QTest::keyClick(fearless, Qt::Key_Return);
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
}

void TestCharEditor::sheetListedByItsOwnId_data()
{
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("read by the content pack") << true;
    // The content pack's rows do not hold it yet: the file itself is read.
    QTest::newRow("written since the content pack was read") << false;
}

void TestCharEditor::sheetListedByItsOwnId()
{
    QFETCH(bool, refreshed);
    // A sheet whose unique_id is not its file name.
    ruravor::Character watch;
    watch.set_unique_id("Watch Post");
    watch.mutable_stats()->set_body(7);
    watch.mutable_stats()->set_hp(20);
    CharFixture::write(m_fixture->story(), "data/chars/watch_post.ch_sht.txt", watch);
    if (refreshed)
        m_fixture->window()->refreshStoryDataView();

    std::unique_ptr<CharEditor> editor(open(instanceFrom("character_sheet_id: 'ganger'")));
    auto *sheets = child<QComboBox>(editor.get(), "charSheetComboBox");
    const int listed = sheets->findText("Watch Post");
    QVERIFY(listed >= 0);
    sheets->setCurrentIndex(listed);
    QCOMPARE(child<QSpinBox>(editor.get(), "bodySpinBox")->value(), 7);
    QCOMPARE(child<QSpinBox>(editor.get(), "hpSpinBox")->value(), 20);
    // The instance names the file, which is how every reader finds the sheet.
    QCOMPARE(editor->getCharacterInstance()->character_sheet_id(), "watch_post");
    click(child<QDialogButtonBox>(editor.get(), "buttonBox")->button(QDialogButtonBox::Save));

    // Opened again on that reference, the entry and its values come back.
    std::unique_ptr<CharEditor> again(open(*editor->getCharacterInstance()));
    QCOMPARE(child<QComboBox>(again.get(), "charSheetComboBox")->currentText(),
             QString("Watch Post"));
    QCOMPARE(child<QSpinBox>(again.get(), "bodySpinBox")->value(), 7);
    QVERIFY(!child<QLabel>(again.get(), "charSheetModified")->isVisible());
    // The revert reads the same file again.
    child<QSpinBox>(again.get(), "bodySpinBox")->setValue(9);
    click(child<QToolButton>(again.get(), "charSheetRevert"));
    QCOMPARE(child<QSpinBox>(again.get(), "bodySpinBox")->value(), 7);
    QCOMPARE(child<QComboBox>(again.get(), "charSheetComboBox")->currentText(),
             QString("Watch Post"));
}

void TestCharEditor::activePackSheetHidesTheDependencys()
{
    // The story's file of the same name as the base pack's: the list shows the story's sheet,
    // whether the content pack holds it or not.
    ruravor::Character local;
    local.set_unique_id("Local Ganger");
    local.mutable_stats()->set_body(5);
    CharFixture::write(m_fixture->story(), "data/chars/ganger.ch_sht.txt", local);
    for (const bool refreshed : { false, true }) {
        if (refreshed)
            m_fixture->window()->refreshStoryDataView();
        std::unique_ptr<CharEditor> editor(open(instanceFrom("character_sheet_id: 'ganger'")));
        auto *sheets = child<QComboBox>(editor.get(), "charSheetComboBox");
        QVERIFY2(sheets->findText("Local Ganger") >= 0, refreshed ? "refreshed" : "on disk");
        QCOMPARE(sheets->findText("ganger"), -1);
        QCOMPARE(sheets->currentText(), QString("Local Ganger"));
        QCOMPARE(child<QSpinBox>(editor.get(), "bodySpinBox")->value(), 5);
    }
}

void TestCharEditor::longDescription()
{
    // One line of a million characters: laying it all out would hold the window for minutes.
    const QString bio = QString(1000000, QChar('x')) + "END";
    ruravor::CharacterInstance input = instanceFrom("character_sheet_id: 'ganger'");
    input.set_description_bio(bio.toStdString());
    std::unique_ptr<CharEditor> editor(open(input));
    auto *description = child<LongTextField>(editor.get(), "characterDescriptionTextEdit");
    const qsizetype shown = LongTextField::shownLength(description);
    QCOMPARE(description->document()->toPlainText().size(), shown);
    // The dialog says so.
    auto *note = child<QLabel>(editor.get(), "longTextNote");
    QVERIFY2(note->text().contains(QLocale().toString(1000003)), qPrintable(note->text()));
    QVERIFY(!editor->hasChanges());

    // Unedited, the whole text is handed back.
    QCOMPARE(QString::fromStdString(editor->getCharacterInstance()->description_bio()), bio);
    // An edit of the part shown keeps the rest; the revert brings back the stored text.
    description->moveCursor(QTextCursor::End);
    QTest::keyClicks(description, "!");
    QCOMPARE(QString::fromStdString(editor->getCharacterInstance()->description_bio()),
             bio.left(shown) + '!' + bio.mid(shown));
    click(child<QToolButton>(editor.get(), "characterDescriptionRevert"));
    QCOMPARE(QString::fromStdString(editor->getCharacterInstance()->description_bio()), bio);
    // The revert is a step of its own, after the typing's.
    QCOMPARE(QString::fromStdString(editor->document()->content().description_bio()), bio);
    QCOMPARE(editor->document()->undoStack()->undoText(), QString("Change Description"));
}

void TestCharEditor::vulnerabilityLabelsReadWhole()
{
    // Overrides show their labels in bold, the widest the labels get.
    std::unique_ptr<CharEditor> editor(open(
        instanceFrom("character_sheet_id: 'ganger' character_mod { vulnerabilities { "
                     "permadeath: VulnerabilityLevel_Immune "
                     "actionpoints: VulnerabilityLevel_Less moverange: VulnerabilityLevel_More "
                     "insecticide: VulnerabilityLevel_More } }")));
    auto *tabs = child<QTabWidget>(editor.get(), "tabWidget");
    tabs->setCurrentWidget(child<QWidget>(editor.get(), "vulnerabilitiesTab"));
    QCOMPARE(child<QLabel>(editor.get(), "vulnerabilityPermaDeathLabel")->text(),
             QString("<b>Perma Death</b>"));
    QCOMPARE(child<QLabel>(editor.get(), "vulnerabilityActionPointsLabel")->text(),
             QString("<b>Action Points</b>"));
    QApplication::processEvents();
    for (QLabel *label :
         editor->findChildren<QLabel *>(QRegularExpression("^vulnerability\\w+Label$"))) {
        const QString stem = label->objectName().mid(13).chopped(5);
        auto *box = child<QComboBox>(editor.get(), "vulnerability" + stem + "ComboBox");
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(stem));
        QVERIFY2(box->x() - (label->x() + label->sizeHint().width()) >= 8, qPrintable(stem));
    }
}

QTEST_MAIN(TestCharEditor)
#include "tst_chareditor.moc"
