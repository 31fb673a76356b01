// The writes of a pack's project and story files from the window: Content Pack Properties,
// Dependencies, a story variable and Publish, each a step of the file's document written
// through the document controller, met with no outside change, another program's change or
// delete, and a folder that cannot be written; their Undo and Redo through the window; and an
// unwritten step's recovery copy coming back.
#include "contentpack.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "dialogfixtures.h"
#include "documentcontrollerchecks.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "objectid.h"
#include "packdocuments.h"
#include "packwrites.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <memory>

#include <QAction>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUndoGroup>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString ForestId = PackWrites::ForestId;
const QString AlphaId = PackWrites::AlphaId;

} // namespace

class TestPackFileWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writeMeetsTheDisk_data();
    void writeMeetsTheDisk();
    void undoAndRedoThroughTheWindow_data();
    void undoAndRedoThroughTheWindow();
    void unwrittenStepIsRecovered();

private:
    QString path(const QString &relative) const { return m_packs->path(relative); }
    QString forest() const { return m_packs->forest(); }
    QString projectFile() const { return m_packs->projectFile(); }
    QString storyFile() const { return m_packs->storyFile(); }
    // Runs the write path in the window; a publish's own boxes (its news) are read and closed.
    void runPath(MainWindow &window, const QString &which, const std::function<void()> &outside);

    QTemporaryDir m_home;
    std::unique_ptr<PackWrites> m_packs;
};

void TestPackFileWrites::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestPackFileWrites::init()
{
    m_packs = std::make_unique<PackWrites>();
}

void TestPackFileWrites::cleanup()
{
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_packs.reset();
}

void TestPackFileWrites::runPath(MainWindow &window, const QString &which,
                                 const std::function<void()> &outside)
{
    std::unique_ptr<ModalWatcher> news;
    if (which == QLatin1String("publish"))
        news = std::make_unique<ModalWatcher>();
    PackWrites::run(window, which, outside);
}

void TestPackFileWrites::writeMeetsTheDisk_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("how");
    for (const char *which : { "properties", "dependencies", "story variable", "publish" }) {
        for (const char *how : { "unchanged", "changed", "deleted", "read-only", "full" })
            QTest::addRow("%s, %s", which, how)
                << QString::fromLatin1(which) << QString::fromLatin1(how);
    }
}

void TestPackFileWrites::writeMeetsTheDisk()
{
    QFETCH(QString, which);
    QFETCH(QString, how);
    const bool story = which == QLatin1String("story variable");
    const QString file = story ? storyFile() : projectFile();
    const QByteArray original = readFile(file);
    const QByteArray theirs = story ? m_packs->theirStory() : m_packs->theirProject();

    const QString archive = PackWrites::archive();
    QFile::remove(archive);
    MainWindow window { QString() };
    window.openContentPack(forest(), false);
    PackDocuments *documents = PackDocuments::instance();
    Document *document = story ? static_cast<Document *>(documents->story())
                               : static_cast<Document *>(documents->project());
    QVERIFY(document);
    QCOMPARE(document->filePath(), file);
    const int stepsBefore = document->undoStack()->count();
    ScriptedQuestionsInPlace questions;
    std::unique_ptr<SaveFailure> failure;
    bool skipped = false;
    QString skipReason;
    runPath(window, which, [&] {
        if (how == QLatin1String("changed")) {
            QTest::qWait(20);
            writeFile(file, theirs);
        } else if (how == QLatin1String("deleted")) {
            QFile::remove(file);
        } else if (how != QLatin1String("unchanged")) {
            failure = std::make_unique<SaveFailure>(how, file);
            skipped = !failure->ready();
            skipReason = failure->skipReason();
        }
        // As the window does when it comes to the front; the watch does it on its own.
        DocumentController::instance()->checkFiles();
    });
    if (skipped)
        QSKIP(qPrintable(skipReason));
    QCoreApplication::processEvents();

    // Dependencies and a publish change the project as its document holds it, another
    // program's change read in as the watch found it: nothing of it is lost, nothing asked.
    // The properties dialog was showing what it read before: that change is asked about.
    const bool onTheDocument =
        which == QLatin1String("publish") || which == QLatin1String("dependencies");
    const bool written = how == QLatin1String("unchanged") || how == QLatin1String("deleted")
        || (onTheDocument && how == QLatin1String("changed"));
    if (written) {
        QCOMPARE(questions->asked, QStringList());
        QVERIFY(!document->isModified());
        if (which == QLatin1String("properties"))
            QCOMPARE(readProject(forest()).project_version(), "1.1");
        else if (which == QLatin1String("dependencies"))
            QCOMPARE(dependencyIds(readProject(forest())),
                     QStringList({ BaseContentPackId, AlphaId }));
        else if (story)
            QCOMPARE(readStory(file).variables(0).name(), "pace");
        else
            QTRY_VERIFY(QFileInfo::exists(archive));
        if (onTheDocument && how == QLatin1String("changed"))
            QCOMPARE(readProject(forest()).author_name(), "Someone Else");
    } else {
        if (how == QLatin1String("changed")) {
            // Asked, and Cancel (the default) keeps the other program's bytes.
            QCOMPARE(questions->asked, QStringList { QStringLiteral("changed: ") + file });
            QCOMPARE(readFile(file), theirs);
        } else {
            // The one failed-save box, with the file and the system's reason.
            QCOMPARE(questions->asked, QStringList { QStringLiteral("failed: ") + file });
            questions.checkFailure(file, *failure);
            failure.reset();
            QCOMPARE(readFile(file), original);
        }
        // The step stays on the document's history, unwritten: it is modified.
        QVERIFY(document->isModified());
        QVERIFY(!QFileInfo::exists(archive));
    }
    // A renamed story variable that was written: the rename of its uses is a step of its own
    // above the story's.
    const bool renamed = story && written;
    QCOMPARE(document->undoStack()->count(), stepsBefore + (renamed ? 2 : 1));
    if (renamed)
        QCOMPARE(document->undoStack()->undoText(),
                 QStringLiteral("Rename Story Variable \"speed\" to \"pace\""));
    const QString step = which == QLatin1String("properties") ? "Change Content Pack Properties"
        : which == QLatin1String("dependencies")              ? "Change Dependencies"
        : story                                               ? "Change Story"
                                                              : "Publish Content Pack";
    QCOMPARE(document->undoStack()->text(document->undoStack()->count() - (renamed ? 2 : 1)), step);
    // The window closes without asking again.
    questions->closeAnswer = DocumentQuestions::CloseAnswer::Discard;
}

void TestPackFileWrites::undoAndRedoThroughTheWindow_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("Content Pack Properties") << "properties";
    QTest::newRow("Dependencies") << "dependencies";
}

void TestPackFileWrites::undoAndRedoThroughTheWindow()
{
    QFETCH(QString, which);
    MainWindow window { QString() };
    window.show();
    window.openContentPack(forest(), false);
    const QByteArray before = readFile(projectFile());
    runPath(window, which, [] {});
    QCoreApplication::processEvents();
    const QByteArray after = readFile(projectFile());
    QVERIFY(after != before);

    ProjectDocument *project = PackDocuments::instance()->project();
    QVERIFY(project);
    // Edit > Undo and the Undo History follow the document the dialog changed.
    QTRY_COMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), project->undoStack());
    auto *undo = window.findChild<QAction *>(QStringLiteral("actionUndo"));
    auto *redo = window.findChild<QAction *>(QStringLiteral("actionRedo"));
    QVERIFY(undo->isEnabled());
    QVERIFY(undo->text().contains(which == QLatin1String("properties")
                                      ? QStringLiteral("Change Content Pack Properties")
                                      : QStringLiteral("Change Dependencies")));
    undo->trigger();
    // Written at once, and the pack opened again with it.
    QTRY_COMPARE(readFile(projectFile()), before);
    QVERIFY(!project->isModified());
    QCOMPARE(PackDocuments::instance()->project(), project);
    if (which == QLatin1String("dependencies"))
        QTRY_COMPARE(window.getContentPack()->packIds(),
                     QStringList({ BaseContentPackId, ForestId }));
    QTRY_VERIFY(redo->isEnabled());
    redo->trigger();
    QTRY_COMPARE(readFile(projectFile()), after);
    QVERIFY(!project->isModified());
    if (which == QLatin1String("dependencies"))
        QTRY_COMPARE(window.getContentPack()->packIds(),
                     QStringList({ BaseContentPackId, AlphaId, ForestId }));
    else
        QCOMPARE(readProject(forest()).project_version(), "1.1");
}

void TestPackFileWrites::unwrittenStepIsRecovered()
{
    RecoveryCopy copy;
    {
        MainWindow window { QString() };
        window.openContentPack(forest(), false);
        ProjectDocument *project = PackDocuments::instance()->project();
        QVERIFY(project);
        ScriptedQuestionsInPlace questions;
        // Another program's change, and the save over it cancelled: the step is unwritten.
        runPath(window, QStringLiteral("properties"), [&] {
            QTest::qWait(20);
            writeFile(projectFile(), m_packs->theirProject());
            DocumentController::instance()->checkFiles();
        });
        QCOMPARE(questions->asked, QStringList { QStringLiteral("changed: ") + projectFile() });
        QVERIFY(project->isModified());
        // What the copy holds when the editor is killed now.
        const QList<RecoveryPart> parts = project->recovery()->takeSnapshot();
        const QString saved = path("killed.recovery");
        writeFile(saved,
                  RecoveryStore::encodeCopy(project->kind(), project->displayName(),
                                            project->packId(), project->packPath(), QDateTime(),
                                            parts, project->recovery()->extra()));
        copy = RecoveryStore::readCopy(saved);
        QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
        questions->closeAnswer = DocumentQuestions::CloseAnswer::Discard;
    }
    QCOMPARE(readProject(forest()).author_name(), "Someone Else");

    MainWindow window { QString() };
    window.openContentPack(forest(), false);
    ScriptedQuestionsInPlace questions;
    questions->saveOver = true;
    QString why;
    QVERIFY2(DocumentRegistry::instance()->recover(copy, &why), qPrintable(why));
    ProjectDocument *project = PackDocuments::instance()->project();
    QCOMPARE(project->undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
    // Written as any step is; the file is as the copy recorded it, so nothing is asked.
    QTRY_COMPARE(readProject(forest()).project_version(), "1.1");
    QCOMPARE(questions->asked, QStringList());
    QVERIFY(!project->isModified());
    // Undo goes back to the file as it was, and writes it.
    project->undoStack()->undo();
    QTRY_COMPARE(readProject(forest()).author_name(), "Someone Else");
}

QTEST_MAIN(TestPackFileWrites)
#include "tst_packfilewrites.moc"
