// The dependency table in its dialog and in the new-pack wizard.
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "dialogfixtures.h"
#include "mainwindow.h"
#include "newcontentpackwizard.h"
#include "objectid.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "storydependenciesdialog.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

const QString AlphaId = QStringLiteral("aaaa0001");
const QString BetaId = QStringLiteral("bbbb0002");
const QString CarrierId = QStringLiteral("cccc0003"); // depends on Alpha
const QString MissingId = QStringLiteral("eeee0005"); // registered nowhere
// The pack being edited. It has no row in its own dialog, while the wizard offers it like the
// others.
const QString PackId = QStringLiteral("pppp0009");

// Gives null when no descendant has both the type and the name.
template<typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// One word per row: the name, then [x] or [ ] for a check box, [-] for a locked row, and
// "?" for a row that no registered pack provides.
QStringList rowSummary(QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, 0);
        QString text = item->text();
        // A locked row is told by its item having no check state at all. That has to be asked
        // first, because checkState() reports a missing state as unchecked.
        if (item->data(Qt::CheckStateRole).isValid())
            text += item->checkState() == Qt::Checked ? "[x]" : "[ ]";
        else
            text += "[-]";
        if (table->item(row, 2)->text().isEmpty())
            text += "?";
        rows.append(text);
    }
    return rows;
}

// The search covers every column and matches whole cells, so "A" does not find "Alpha", but a name
// used here must not also stand in another column. Null when nothing matches.
QTableWidgetItem *rowNamed(QTableWidget *table, const QString &name)
{
    const QList<QTableWidgetItem *> found = table->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// The packs are written to disk once, and each test builds its own main window on them. The dialog
// tests trigger the window's menu action with a handler armed beforehand, because the action
// returns only after the dialog has closed; they then compare the project file and the definition
// the window holds. The wizard test needs no such handler: it shows the wizard without blocking
// and walks its pages back and forth. Both read the table through rowSummary, so one string per
// row covers order, check state and locking.
class TestStoryDependencies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void dialog_data();
    void dialog();
    void escapeKeepsTheProject();
    void wizard();

private:
    QString path(const QString &relative) const { return m_work.path() + '/' + relative; }

    QTemporaryDir m_home;
    QTemporaryDir m_work;
};

// Runs once for all tests. Only Pack is written again later, with the dependencies a test needs;
// the other four stay as they are here, and the expected rows rely on their names and on Carrier
// needing Alpha.
void TestStoryDependencies::initTestCase()
{
    QVERIFY(m_home.isValid() && m_work.isValid());
    useTemporaryHome(m_home.path());
    writePack(path("packs/Core"), { BaseContentPackId, "Core", "Base", {} });
    writePack(path("packs/Alpha"), { AlphaId, "Alpha", "A", { BaseContentPackId } });
    writePack(path("packs/Beta"), { BetaId, "Beta", "B", { BaseContentPackId } });
    writePack(path("packs/Carrier"), { CarrierId, "Carrier", "C", { BaseContentPackId, AlphaId } });
    writePack(path("packs/Pack"), { PackId, "Pack", "Mine", { BaseContentPackId } });
}

void TestStoryDependencies::cleanup()
{
    // The wizard test installs a hook that refers to its local variables, so it must not outlive
    // that test.
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// Each row gives the stored ids, one action, the table after it and the ids saved by Ok. An empty
// last column means the file must stay byte for byte the same, not that an empty list is saved.
void TestStoryDependencies::dialog_data()
{
    QTest::addColumn<QStringList>("stored"); // the pack's dependency ids
    QTest::addColumn<QString>(
        "action"); // "" | "check <name>" | "uncheck <name>" | "up <name>" | "down <name>"
    QTest::addColumn<QStringList>("rows"); // after the action
    QTest::addColumn<QStringList>("saved"); // empty: the project file is not written

    const QString base = BaseContentPackId;
    QTest::newRow("same list: nothing written")
        << QStringList { base, AlphaId } << ""
        << QStringList { "Core[-]", "Alpha[x]", "Beta[ ]", "Carrier[ ]" } << QStringList();
    // No action is taken, yet the file is written: with the base pack put first the list differs
    // from the stored one.
    QTest::newRow("base pack listed last moves to the front")
        << QStringList { AlphaId, BetaId, base } << ""
        << QStringList { "Core[-]", "Alpha[x]", "Beta[x]", "Carrier[ ]" }
        << QStringList { base, AlphaId, BetaId };
    // Checked rows come first in their stored order and the unchecked ones follow, which is why
    // Beta stands above Alpha here.
    QTest::newRow("unknown dependency keeps its row")
        << QStringList { base, MissingId, BetaId } << ""
        << QStringList { "Core[-]", "eeee0005 pack[x]?", "Beta[x]", "Alpha[ ]", "Carrier[ ]" }
        << QStringList();
    // Once unchecked, the row leaves the checked group and goes to the end, still marked "?", and
    // its id is missing from the saved list.
    QTest::newRow("unknown dependency dropped when unchecked")
        << QStringList { base, MissingId, BetaId } << "uncheck eeee0005 pack"
        << QStringList { "Core[-]", "Beta[x]", "Alpha[ ]", "Carrier[ ]", "eeee0005 pack[ ]?" }
        << QStringList { base, BetaId };
    // Carrier needs Alpha, so checking Carrier alone locks Alpha in the row above it. Both ids are
    // saved, the needed one first.
    QTest::newRow("checked pack implies its dependency")
        << QStringList { base } << "check Carrier"
        << QStringList { "Core[-]", "Alpha[-]", "Carrier[x]", "Beta[ ]" }
        << QStringList { base, AlphaId, CarrierId };
    QTest::newRow("moved up") << QStringList { base, AlphaId, BetaId } << "up Beta"
                              << QStringList { "Core[-]", "Beta[x]", "Alpha[x]", "Carrier[ ]" }
                              << QStringList { base, BetaId, AlphaId };
    QTest::newRow("nothing moves above the base pack")
        << QStringList { base, AlphaId } << "up Alpha"
        << QStringList { "Core[-]", "Alpha[x]", "Beta[ ]", "Carrier[ ]" } << QStringList();
    QTest::newRow("the base pack does not move down")
        << QStringList { base, AlphaId } << "down Core"
        << QStringList { "Core[-]", "Alpha[x]", "Beta[ ]", "Carrier[ ]" } << QStringList();
    // Carrier is row 3 of rows 0 to 3. It is unchecked as well, so the saved list could not show a
    // move; the row order does.
    QTest::newRow("the last row does not move down")
        << QStringList { base, AlphaId } << "down Carrier"
        << QStringList { "Core[-]", "Alpha[x]", "Beta[ ]", "Carrier[ ]" } << QStringList();
}

void TestStoryDependencies::dialog()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, action);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, saved);

    const QString pack = path("packs/Pack");
    // Written anew for each data row, since the row before may have saved another list.
    writePack(pack, { PackId, "Pack", "Mine", stored });
    const QString file = pack + "/project.cpack.txt";
    // A text-format comment is lost when a message is parsed and printed again. With this line in
    // the file, even a rewrite with equal content shows up in the byte comparison.
    writeFile(file, "# by hand\n" + readFile(file));
    writeEditorSettings({ path("packs") }, pack);
    MainWindow window { QString() };
    // The window is given no path, so the active pack comes from the settings written just before.
    QCOMPARE(window.getActiveProjectId(), PackId);
    const QByteArray before = readFile(file);

    QStringList shown;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<StoryDependenciesDialog *>(modal);
        if (!dialog)
            return false;
        auto *table = child<QTableWidget>(dialog, "storyDependenciesTable");
        // Only the first space separates: "uncheck eeee0005 pack" gives the verb "uncheck" and the
        // name "eeee0005 pack". An empty action gives an empty verb, and neither branch below
        // runs.
        const QString verb = action.section(' ', 0, 0);
        QTableWidgetItem *item = rowNamed(table, action.section(' ', 1));
        if (verb == QLatin1String("check") || verb == QLatin1String("uncheck")) {
            clickCheckBox(table, item);
            // Lets anything the click has queued run before the rows are read.
            QCoreApplication::processEvents();
        } else if (!verb.isEmpty()) {
            // The arrow buttons take no row of their own, so the row to move is made the current
            // one first.
            table->setCurrentItem(item);
            QTest::mouseClick(
                child<QToolButton>(dialog, verb == QLatin1String("up") ? "upButton" : "downButton"),
                Qt::LeftButton);
        }
        // Taken before Ok is pressed, while the table is still there to read. If the dialog never
        // opens, the list stays empty and the comparison with the expected rows fails.
        shown = rowSummary(table);
        QTest::mouseClick(
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
        return true;
    });
    window.findChild<QAction *>(QStringLiteral("actionEdit_Project_Dependencies"))->trigger();

    QCOMPARE(shown, rows);
    if (saved.isEmpty()) {
        QCOMPARE(readFile(file), before);
        return;
    }
    const ruravor::ProjectDef project = readProject(pack);
    QCOMPARE(dependencyIds(project), saved);
    // Ok must reach the definition in memory as well as the file, or the two would disagree until
    // the pack is loaded again.
    QCOMPARE(dependencyIds(*window.getActiveProjectDef()), saved);
    // Each saved reference carries the name, version and description of its pack, not just the id,
    // and leaves the URL unset.
    for (const ruravor::PackageRef &ref : project.content_pack_dependencies()) {
        QVERIFY(ref.has_package_name() && ref.has_package_version()
                && ref.has_package_description());
        QVERIFY(!ref.has_package_url());
    }
}

void TestStoryDependencies::escapeKeepsTheProject()
{
    const QString pack = path("packs/Pack");
    writePack(pack, { PackId, "Pack", "Mine", { BaseContentPackId } });
    writeEditorSettings({ path("packs") }, pack);
    MainWindow window { QString() };
    const QByteArray before = readFile(pack + "/project.cpack.txt");
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<StoryDependenciesDialog *>(modal);
        if (!dialog)
            return false;
        auto *table = child<QTableWidget>(dialog, "storyDependenciesTable");
        // Makes a pending change first; without one, Escape would leave the same list whether or
        // not it discards.
        clickCheckBox(table, rowNamed(table, QStringLiteral("Beta")));
        QCoreApplication::processEvents();
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    window.findChild<QAction *>(QStringLiteral("actionEdit_Project_Dependencies"))->trigger();
    QCOMPARE(readFile(pack + "/project.cpack.txt"), before);
    // The definition in memory is checked too, as a change applied there would not show in the
    // file.
    QCOMPARE(dependencyIds(*window.getActiveProjectDef()), QStringList { BaseContentPackId });
}

void TestStoryDependencies::wizard()
{
    // No active pack is named this time, unlike in the dialog tests.
    writeEditorSettings({ path("packs") });
    MainWindow window { QString() };
    NewContentPackWizard wizard(&window);
    wizard.show();
    const QString folder = DuskwirelDocumentsContentPackPath();
    auto *directory = child<QLineEdit>(&wizard, "directoryBox");
    auto *name = child<QLineEdit>(&wizard, "contentPackNameBox");
    auto *table = child<QTableWidget>(&wizard, "storyDependenciesTable");
    QVERIFY(directory->isReadOnly());
    QCOMPARE(directory->text(), folder);
    // isVisibleTo asks whether the frame itself is hidden inside the wizard, whatever the state of
    // the wizard's own window.
    QVERIFY(!child<QWidget>(&wizard, "currentDataFrame")->isVisibleTo(&wizard));
    QCOMPARE(rowSummary(table),
             QStringList({ "Core[-]", "Alpha[ ]", "Beta[ ]", "Carrier[ ]", "Pack[ ]" }));

    QTest::keyClicks(name, QStringLiteral("Forest"));
    QCOMPARE(directory->text(), folder + "/Forest");
    name->clear();
    // The path follows the name on every edit, so clearing the name leaves the folder with its
    // slash.
    QCOMPARE(directory->text(), folder + "/");
    QCOMPARE(child<QLineEdit>(&wizard, "contentPackSynopsisBox")->maxLength(), 50);

    // An empty name stops the wizard at the summary, with the caption in red.
    wizard.next();
    // Two steps lead from the first page over the table page to the summary, whose id is 2.
    wizard.next();
    auto *caption = child<QLabel>(&wizard, "contentPackNameLbl");
    QCOMPARE(wizard.currentId(), 2);
    QCOMPARE(caption->palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY(!wizard.button(QWizard::FinishButton)->isEnabled());
    QCOMPARE(child<QLabel>(&wizard, "finalResourceOnlyBox")->text(), QStringLiteral("NO"));
    QVERIFY(!wizard.isResourceOnly());
    // The base pack is listed though nobody checked it, since its row is locked.
    QCOMPARE(child<QLabel>(&wizard, "finalDependencyBox")->text(), QStringLiteral("Core, "));

    // Back: a name and two packs; the summary lists them, each followed by ", ".
    wizard.back();
    // Beta is clicked before Alpha on purpose: the summary further down lists Alpha first, so it
    // does not follow the order of the clicks.
    clickCheckBox(table, rowNamed(table, QStringLiteral("Beta")));
    QCoreApplication::processEvents();
    clickCheckBox(table, rowNamed(table, QStringLiteral("Alpha")));
    QCoreApplication::processEvents();
    // The name box is on the first page, one further back than the table.
    wizard.back();
    QTest::keyClicks(name, QStringLiteral("Forest"));
    // Stands in for the folder chooser. It answers only when the start folder is the parent and
    // not the pack's own "/Forest" folder; any other start gives an empty path, and the comparison
    // after the click fails.
    ContentPackDialogHooks::pickFolder = [&](QWidget *, const QString &, const QString &start) {
        return start == folder ? path("elsewhere") : QString();
    };
    QTest::mouseClick(child<QToolButton>(&wizard, "directoryEditButton"), Qt::LeftButton);
    // The chosen folder replaces the parent only; the name typed earlier is appended again.
    QCOMPARE(directory->text(), path("elsewhere/Forest"));
    wizard.next();
    wizard.next();
    // The red set on the first visit has to be taken back once there is a name.
    QCOMPARE(caption->palette().color(QPalette::Text), QColor(Qt::black));
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
    QCOMPARE(child<QLabel>(&wizard, "finalDependencyBox")->text(),
             QStringLiteral("Core, Alpha, Beta, "));
    QCOMPARE(wizard.getDirectoryPath(), path("elsewhere/Forest"));
    QCOMPARE(wizard.getContentPackName(), QStringLiteral("Forest"));
    // The base pack counts too: Core, Alpha and Beta.
    QCOMPARE(wizard.getDependencies().size(), 3);

    // A second visit with a pack unchecked shows the shorter list.
    wizard.back();
    clickCheckBox(table, rowNamed(table, QStringLiteral("Beta")));
    QCoreApplication::processEvents();
    // The summary is built anew on each visit; if it were added to, Beta would still be in it.
    wizard.next();
    QCOMPARE(child<QLabel>(&wizard, "finalDependencyBox")->text(), QStringLiteral("Core, Alpha, "));
}

QTEST_MAIN(TestStoryDependencies)
#include "tst_storydependencies.moc"
