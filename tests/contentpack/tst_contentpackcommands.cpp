// The content-pack menu commands end to end: a new pack made through the wizard, its
// properties and dependencies edited, the files on disk, and the command line accepting it.
#include "contentpack.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "dialogfixtures.h"
#include "mainwindow.h"
#include "objectid.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWizard>
#include <QtTest>

namespace {

// The ids written into the Alpha and Beta packs. Project files are compared by these ids, while
// the rows of the dependency tables are found by pack name.
const QString AlphaId = QStringLiteral("aaaa0001");
const QString BetaId = QStringLiteral("bbbb0002");

// Runs a menu command of the window by the object name of its action. A dialog the command opens
// must have its answer queued with onNextModal before this call, because a modal loop started
// inside the command would otherwise hold the test here.
void trigger(MainWindow &window, const char *action)
{
    window.findChild<QAction *>(QLatin1String(action))->trigger();
}

// Finds a widget by type and object name below parent. A missing one is named in the log and
// returned as null, so a renamed widget can be traced from the test output.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

// Looks for a cell whose whole text equals name, in whichever column it stands, and gives the
// first match, or null when there is none.
QTableWidgetItem *rowNamed(QTableWidget *table, const QString &name)
{
    const QList<QTableWidgetItem *> found = table->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Runs the editor binary with the given arguments and returns its exit code. A process that cannot
// start, runs longer than two minutes or crashes gives -1, so comparing with 0 covers those cases
// too.
int runEditor(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    // Merging puts the error stream into standard output, so the one readAll below returns both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(DUSKWIREL_EDITOR_BINARY), arguments);
    if (!process.waitForFinished(120000))
        return -1;
    *output = process.readAll();
    // After a crash exitCode() has no meaning, so the exit status is looked at first.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// The packs on disk are shared: initTestCase writes Core, Alpha and Beta once, and the test
// functions run in declaration order over the same m_work. A test that adds a folder under packs
// leaves it for the later ones unless it removes it, as newPackFailures does with Stones. The
// hooks and the registry, in contrast, are put back after each test function and data row by
// cleanup.
class TestContentPackCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void newPackPropertiesAndDependencies();
    void newPackFailures_data();
    void newPackFailures();
    void dependenciesNeedAPack();
    void archivePackOpensAndKeepsItsDependencies();

private:
    QString path(const QString &relative) const { return m_work.path() + '/' + relative; }
    // Answers the next wizard: the folder button, name, author, description, the named
    // dependencies ticked, Finish.
    void answerWizard(const QString &name, const QStringList &dependencies, bool resourceOnly);

    // Both folders live as long as the test object and are deleted with it.
    QTemporaryDir m_home;
    QTemporaryDir m_work;
};

void TestContentPackCommands::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_work.isValid());
    useTemporaryHome(m_home.path());

    writePack(path("packs/Core"), { BaseContentPackId, "Core", "The base pack", {}, false });
    // This picture must turn up as the preview of a pack made by the wizard;
    // newPackPropertiesAndDependencies compares the two files byte for byte.
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(path("packs/Core/userDefault.png")));
    writePack(path("packs/Alpha"), { AlphaId, "Alpha", "First optional", { BaseContentPackId } });
    writePack(path("packs/Beta"), { BetaId, "Beta", "Second optional", { BaseContentPackId } });
}

// The folder and file hooks hold lambdas that refer to a test's locals and to the test object, so
// they are reset before another test can reach them. The registry is replaced by an empty one for
// the same reason: no pack of the finished test stays registered.
void TestContentPackCommands::cleanup()
{
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestContentPackCommands::answerWizard(const QString &name, const QStringList &dependencies,
                                           bool resourceOnly)
{
    // The callback runs after answerWizard has returned, when the command opens the wizard. It
    // therefore captures by value; references to name and dependencies could be dangling by then.
    // Returning false tells onNextModal that this window is not the one meant.
    onNextModal([=](QWidget *modal) {
        auto *wizard = qobject_cast<QWizard *>(modal);
        if (!wizard)
            return false;
        // The button asks the pickFolder hook for a folder, so a test sets that hook before it
        // triggers the command. The new pack ends up in a subfolder named after it: packs and
        // "Forest" give packs/Forest.
        QTest::mouseClick(child<QToolButton>(wizard, "directoryEditButton"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(wizard, "contentPackNameBox"), name);
        QTest::keyClicks(child<QLineEdit>(wizard, "authorNameBox"), QStringLiteral("Ann Author"));
        QTest::keyClicks(child<QLineEdit>(wizard, "contentPackSynopsisBox"),
                         QStringLiteral("A forest walk"));
        // click() toggles the box, which counts on it being unchecked when the wizard opens.
        if (resourceOnly)
            child<QCheckBox>(wizard, "resourceOnlyCheckBox")->click();
        wizard->next();
        auto *table = child<QTableWidget>(wizard, "storyDependenciesTable");
        for (const QString &dependency : dependencies) {
            clickCheckBox(table, rowNamed(table, dependency));
            // Pending events run after each tick, and the next row is looked up afresh, so no item
            // pointer is kept across a change the tick may cause in the table.
            QCoreApplication::processEvents();
        }
        wizard->next();
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        return true;
    });
}

// One pack goes through four stages, each starting from the files the one before left: created by
// the wizard, edited in the properties dialog, reordered in the dependencies dialog, then built
// and validated by the command line. After each of the three dialogs the project file is read from
// disk again, so the checks see what was saved and not what the window holds.
void TestContentPackCommands::newPackPropertiesAndDependencies()
{
    writeEditorSettings({ path("packs") });
    MainWindow window { QString() };
    ContentPackDialogHooks::pickFolder = [&](QWidget *, const QString &, const QString &) {
        return path("packs");
    };
    answerWizard(QStringLiteral("Forest"), { "Alpha", "Beta" }, false);
    trigger(window, "actionNew_Project");

    const QString pack = path("packs/Forest");
    QCOMPARE(window.getActiveProjectPath(), pack);
    ruravor::ProjectDef project = readProject(pack);
    // The id is generated anew for each pack, so just its form can be checked: 24 lowercase
    // hexadecimal digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$"))
                .match(QString::fromStdString(project.project_id()))
                .hasMatch());
    QCOMPARE(project.project_name(), "Forest");
    QCOMPARE(project.project_version(), "1");
    QCOMPARE(project.author_name(), "Ann Author");
    QCOMPARE(project.synopsis(), "A forest walk");
    // The first call asks whether the field is present in the file, the second for its value. A
    // resource-only pack lacks the field altogether, see newPackFailures.
    QVERIFY(project.has_has_story() && project.has_story());
    QCOMPARE(project.preview_image(), "preview");
    // The base pack comes first although the wizard was told to tick just Alpha and Beta; those
    // two follow in order. Index 1 below is therefore Alpha.
    QCOMPARE(dependencyIds(project), QStringList({ BaseContentPackId, AlphaId, BetaId }));
    const ruravor::PackageRef &alpha = project.content_pack_dependencies(1);
    QCOMPARE(alpha.package_name(), "Alpha");
    QCOMPARE(alpha.package_version(), "2");
    QCOMPARE(alpha.package_description(), "First optional");
    // The new story takes its id from the description typed into the wizard, not from the pack
    // name.
    QCOMPARE(readStory(pack + "/data/stories/story.story.txt").id(), "A forest walk");
    QCOMPARE(readFile(pack + "/preview.png"), readFile(path("packs/Core/userDefault.png")));

    // Properties: a new version, a story setting and a float variable.
    bool askedToSave = false;
    onNextModal([&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("ProjectPropertiesDialog"))
            return false;
        auto *version = child<QLineEdit>(modal, "projectBox2Version");
        // Without the selection the typed text would be added to the version already there, giving
        // "11.1" instead of "1.1".
        version->selectAll();
        QTest::keyClicks(version, QStringLiteral("1.1"));
        child<QCheckBox>(modal, "chargenCheckBox")->click();
        // The handler for the inner dialog is queued while the outer one is open, right before the
        // click that opens it. The question about the scene below is prepared in the same way
        // before OK is clicked.
        onNextModal([](QWidget *add) {
            if (add->objectName() != QLatin1String("AddProperty"))
                return false;
            QTest::keyClicks(child<QLineEdit>(add, "nameLineEdit"), QStringLiteral("speed"));
            auto *type = child<QComboBox>(add, "typeComboBox");
            type->setCurrentIndex(type->findText(QStringLiteral("Float")));
            QTest::mouseClick(
                child<QDialogButtonBox>(add, "buttonBox")->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(child<QToolButton>(modal, "addVariableBtn"), Qt::LeftButton);
        // The new pack's unsaved scene goes when the pack opens again: the window asks first.
        onNextModal([&](QWidget *question) {
            auto *box = qobject_cast<QMessageBox *>(question);
            if (!box)
                return false;
            // The text is noted here and checked after the command returns. The box is closed
            // whatever it says, so a changed wording fails the check and does not leave the dialog
            // open.
            askedToSave = box->text().contains(QStringLiteral("unsaved changes to the scene"));
            QTest::mouseClick(box->button(QMessageBox::Discard), Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        return true;
    });
    trigger(window, "actionEdit_Project_Properties");
    QVERIFY(askedToSave);

    project = readProject(pack);
    QCOMPARE(project.project_version(), "1.1");
    QVERIFY(project.has_story());
    const ruravor::StoryDef story = readStory(pack + "/data/stories/story.story.txt");
    QVERIFY(story.allowcharactergen());
    QCOMPARE(story.variables_size(), 1);
    const ruravor::TsParam &speed = story.variables(0);
    QCOMPARE(speed.name(), "speed");
    QCOMPARE(speed.typename_(), "float");
    // The default is zero, yet it must be stored explicitly: has_float_value() tells a written 0.0
    // from a default with no float value.
    QVERIFY(speed.defaultvalue().has_float_value());
    QCOMPARE(speed.defaultvalue().float_value(), 0.0f);
    // The default value also carries a reference back to the variable itself, with story scope and
    // the same name and type.
    QCOMPARE(speed.defaultvalue().variableref_value().scope(), ruravor::TsVariableScope_Story);
    QCOMPARE(speed.defaultvalue().variableref_value().name(), "speed");
    QCOMPARE(speed.defaultvalue().variableref_value().typename_(), "float");

    // Dependencies: Beta moved above Alpha.
    onNextModal([&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("StoryDependenciesDialog"))
            return false;
        auto *table = child<QTableWidget>(modal, "storyDependenciesTable");
        table->setCurrentItem(rowNamed(table, QStringLiteral("Beta")));
        // The button moves the current row, so Beta is made current first. One step turns Alpha,
        // Beta into Beta, Alpha, and the base pack stays first in the saved list.
        QTest::mouseClick(child<QToolButton>(modal, "upButton"), Qt::LeftButton);
        QTest::mouseClick(child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        return true;
    });
    trigger(window, "actionEdit_Project_Dependencies");

    project = readProject(pack);
    QCOMPARE(dependencyIds(project), QStringList({ BaseContentPackId, BetaId, AlphaId }));
    const ruravor::PackageRef &beta = project.content_pack_dependencies(1);
    QCOMPARE(beta.package_name(), "Beta");
    QCOMPARE(beta.package_version(), "2");
    QCOMPARE(beta.package_description(), "Second optional");
    // The open model has followed the edit too: its packs stand in the new dependency order, with
    // the edited pack itself last.
    QCOMPARE(window.getContentPack()->packIds(),
             QStringList({ BaseContentPackId, BetaId, AlphaId,
                           QString::fromStdString(project.project_id()) }));

    QByteArray output;
    // The first run both validates and builds into a separate folder; the second validates the
    // sources alone. Exit code 0 means that the command line accepts what the dialogs wrote.
    QCOMPARE(runEditor(
                 { "--cp-build", "--cp-validate", "--srcdir=" + pack, "--outdir=" + path("built") },
                 &output),
             0);
    QCOMPARE(runEditor({ "--cp-validate", "--srcdir=" + pack }, &output), 0);
}

void TestContentPackCommands::newPackFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("resourceOnly");
    QTest::addColumn<QString>("expectedWarning"); // empty: none
    QTest::addColumn<QStringList>("expectedFiles");

    // The file list is the same as before the command, which shows that the refused pack added
    // nothing to Alpha's folder.
    QTest::newRow("existing folder")
        << "Alpha" << false << "Could not create the folder" << QStringList { "project.cpack.txt" };
    QTest::newRow("resource only")
        << "Stones" << true << "" << QStringList { "preview.png", "project.cpack.txt" };
}

// A folder that exists already is refused with a message and the open pack stays open; a
// resource-only pack gets neither story folder nor story.
void TestContentPackCommands::newPackFailures()
{
    QFETCH(QString, name);
    QFETCH(bool, resourceOnly);
    QFETCH(QString, expectedWarning);
    QFETCH(QStringList, expectedFiles);

    // The second argument names the pack to open, so the window built next starts with Beta
    // active. The refused row needs an open pack to show that it stays open.
    writeEditorSettings({ path("packs") }, path("packs/Beta"));
    MainWindow window { QString() };
    QCOMPARE(window.getActiveProjectId(), BetaId);
    const QByteArray alphaBefore = readFile(path("packs/Alpha/project.cpack.txt"));
    ContentPackDialogHooks::pickFolder = [&](QWidget *, const QString &, const QString &) {
        return path("packs");
    };
    QString warning;
    answerWizard(name, {}, resourceOnly);
    // A message box is expected just for the row that names a warning; the answer stores its text
    // in warning for the check below.
    if (!expectedWarning.isEmpty())
        answerMessageBox(QStringLiteral("&OK"), &warning);
    trigger(window, "actionNew_Project");

    QCOMPARE(fileTree(path("packs/") + name, QDir::Files), expectedFiles);
    if (expectedWarning.isEmpty()) {
        QCOMPARE(window.getActiveProjectPath(), path("packs/") + name);
        // The field is left out of the file, not written as false.
        QVERIFY(!readProject(path("packs/") + name).has_has_story());
    } else {
        QVERIFY2(warning.startsWith(expectedWarning), qPrintable(warning));
        QCOMPARE(window.getActiveProjectId(), BetaId);
        QCOMPARE(readFile(path("packs/Alpha/project.cpack.txt")), alphaBefore);
    }
    // Removes the pack of the resource-only row so that later tests do not meet it in the packs
    // folder. After the other row there is no such folder and nothing happens.
    QDir(path("packs/Stones")).removeRecursively();
}

void TestContentPackCommands::dependenciesNeedAPack()
{
    writeEditorSettings({ path("packs") });
    MainWindow window { QString() };
    QVERIFY(window.getActiveProjectId().isEmpty());
    QString warning;
    answerMessageBox(QStringLiteral("&OK"), &warning);
    // The action is enabled by hand so that the trigger reaches the command whatever state the
    // window gave it with no pack open. The command must then refuse by itself.
    window.findChild<QAction *>(QStringLiteral("actionEdit_Project_Dependencies"))
        ->setEnabled(true);
    trigger(window, "actionEdit_Project_Dependencies");
    QCOMPARE(
        warning,
        QStringLiteral("You must have a Content Pack selected before you can edit dependencies."));
}

// A pack opened from an archive shows its dependencies but does not let them be edited. The test
// compares the archive's bytes before and after the command, and the list held by the window with
// the one written here.
void TestContentPackCommands::archivePackOpensAndKeepsItsDependencies()
{
    writeEditorSettings({ path("packs") });
    // An archive whose ending is in capitals, as another system may name it.
    ruravor::ProjectDef project;
    project.set_project_id("cccc0003");
    project.set_project_name("Forest");
    project.set_project_version("2");
    ruravor::PackageRef *core = project.add_content_pack_dependencies();
    core->set_package_id(QString(BaseContentPackId).toStdString());
    core->set_package_version("2");
    const QString archive = path("zips/Forest.ZIP");
    QVERIFY(QDir().mkpath(path("zips")));
    // The archive holds the project as a binary message named project.cpack.bytes, where the pack
    // folders above have the text form project.cpack.txt.
    QVERIFY(writeArchive(archive, { { "project.cpack.bytes", binaryOf(project) } }));
    const QByteArray archiveBytes = readFile(archive);

    MainWindow window { QString() };
    ContentPackDialogHooks::pickFile = [&](QWidget *, const QString &, const QString &,
                                           const QString &) { return archive; };
    trigger(window, "actionOpen_Project");
    QCOMPARE(window.getActiveProjectId(), QStringLiteral("cccc0003"));
    QVERIFY(window.getActiveProjectArchive());

    // The archive cannot take an edited list: the command says so before any dialog.
    QString said;
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Whatever opens is closed, so that the command cannot hang. If it is not a message box,
        // its class name goes into said, and the check below then fails with the name of the
        // dialog that came up.
        said = box ? box->text() : QStringLiteral("a %1").arg(modal->metaObject()->className());
        if (box)
            box->accept();
        else
            static_cast<QDialog *>(modal)->reject();
        return true;
    });
    trigger(window, "actionEdit_Project_Dependencies");
    // The message may appear after trigger has returned, so this keeps the event loop running
    // until the callback has filled said or the wait runs out.
    QTRY_VERIFY(!said.isEmpty());
    QVERIFY2(said.startsWith(QStringLiteral("The dependencies are stored in the Content Pack's "
                                            "project file, and ")),
             qPrintable(said));
    QCOMPARE(dependencyIds(*window.getActiveProjectDef()), QStringList { BaseContentPackId });
    QCOMPARE(readFile(archive), archiveBytes);
}

QTEST_MAIN(TestContentPackCommands)
#include "tst_contentpackcommands.moc"
