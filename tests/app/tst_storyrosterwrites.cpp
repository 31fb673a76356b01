// The story's hiring roster is written through the story's document: what the document holds
// (another program's change read in, an Undo) is never written over by the window's own copy.

#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "dialogfixtures.h"
#include "documentcontrollerchecks.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "objectid.h"
#include "packdocuments.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <memory>

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString ForestId = QStringLiteral("ffff0003");
const QString AlphaId = QStringLiteral("aaaa0001");

} // namespace

class TestStoryRosterWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rosterKeepsWhatTheStoryDocumentHolds_data();
    void rosterKeepsWhatTheStoryDocumentHolds();

private:
    QString path(const QString &relative) const { return m_work->path() + '/' + relative; }
    QString forest() const { return path("packs/Forest"); }
    QString storyFile() const { return forest() + "/data/stories/story.story.txt"; }

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestStoryRosterWrites::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestStoryRosterWrites::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    writePack(path("packs/Core"), { BaseContentPackId, "Core", "The base pack", {}, false });
    writeFile(path("packs/Core/userDefault.png"), "png");
    writePack(path("packs/Alpha"), { AlphaId, "Alpha", "First optional", { BaseContentPackId } });
    // A hireable character in Alpha: adding Alpha as a dependency changes the story's roster.
    ruravor::CharacterInstance merc;
    merc.set_id("aaaa0000000000000000a001");
    merc.set_char_name("Merc");
    merc.set_karma(7);
    merc.set_hiring_type(ruravor::HiringType_Hireable);
    writeFile(path("packs/Alpha/data/chars/merc.ch_inst.txt"), textOf(merc));
    writePack(forest(), { ForestId, "Forest", "A forest walk", { BaseContentPackId }, true });
    writeEditorSettings({ path("packs") });
}

void TestStoryRosterWrites::cleanup()
{
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_work.reset();
}

void TestStoryRosterWrites::rosterKeepsWhatTheStoryDocumentHolds_data()
{
    QTest::addColumn<QString>("before"); // what changes the story's document before the roster
    QTest::newRow("another program's change, read in") << "outside";
    QTest::newRow("Undo of the story's step") << "undo";
}

// The story's document takes a change (another program's, read in as the window does when it
// comes to the front; or an Undo of Change Story); then Dependencies adds a pack with a
// hireable character, whose roster entry is written into the story: the change stays.
void TestStoryRosterWrites::rosterKeepsWhatTheStoryDocumentHolds()
{
    QFETCH(QString, before);
    MainWindow window { QString() };
    window.openContentPack(forest(), false);
    PackDocuments *documents = PackDocuments::instance();
    QVERIFY(documents->story());
    ScriptedQuestionsInPlace questions;
    QString expectedDescription;
    if (before == QLatin1String("outside")) {
        ruravor::StoryDef theirs = readStory(storyFile());
        theirs.set_description("their story");
        QTest::qWait(20);
        writeFile(storyFile(), textOf(theirs));
        DocumentController::instance()->checkFiles();
        QCoreApplication::processEvents();
        QTRY_COMPARE(documents->story()->content().description(), "their story");
        expectedDescription = "their story";
    } else {
        ruravor::StoryDef mine = documents->story()->content();
        mine.set_description("my story");
        QVERIFY(documents->saveStory(mine, "Change Story", &window));
        QCOMPARE(readStory(storyFile()).description(), "my story");
        documents->story()->undoStack()->undo();
        QTRY_VERIFY(readStory(storyFile()).description().empty());
        expectedDescription.clear();
    }

    onNextModal([&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("StoryDependenciesDialog"))
            return false;
        auto *table = modal->findChild<QTableWidget *>("storyDependenciesTable");
        const QList<QTableWidgetItem *> alpha =
            table->findItems(QStringLiteral("Alpha"), Qt::MatchExactly);
        if (!alpha.isEmpty())
            clickCheckBox(table, alpha.first());
        QTest::mouseClick(modal->findChild<QDialogButtonBox *>("buttonBox")
                              ->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        return true;
    });
    window.findChild<QAction *>(QStringLiteral("actionEdit_Project_Dependencies"))->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(dependencyIds(readProject(forest())), QStringList({ BaseContentPackId, AlphaId }));

    // The roster took Alpha's hireable character ...
    const ruravor::StoryDef written = readStory(storyFile());
    QCOMPARE(written.character_roster().roster_entries_size(), 1);
    // ... and the story is otherwise as its document held it, nothing asked.
    QCOMPARE(QString::fromStdString(written.description()), expectedDescription);
    QCOMPARE(QString::fromStdString(documents->story()->content().description()),
             expectedDescription);
    QCOMPARE(questions->asked, QStringList());
    questions->closeAnswer = DocumentQuestions::CloseAnswer::Discard;
}

QTEST_MAIN(TestStoryRosterWrites)
#include "tst_storyrosterwrites.moc"
