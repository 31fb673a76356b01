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
#include "packwrites.h"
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
    QTemporaryDir m_home;
    std::unique_ptr<PackWrites> m_packs;
};

void TestStoryRosterWrites::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestStoryRosterWrites::init()
{
    m_packs = std::make_unique<PackWrites>();
    // A hireable character in Alpha: adding Alpha as a dependency changes the story's roster.
    ruravor::CharacterInstance merc;
    merc.set_id("aaaa0000000000000000a001");
    merc.set_char_name("Merc");
    merc.set_karma(7);
    merc.set_hiring_type(ruravor::HiringType_Hireable);
    writeFile(m_packs->path("packs/Alpha/data/chars/merc.ch_inst.txt"), textOf(merc));
}

void TestStoryRosterWrites::cleanup()
{
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_packs.reset();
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
    window.openContentPack(m_packs->forest(), false);
    PackDocuments *documents = PackDocuments::instance();
    QVERIFY(documents->story());
    ScriptedQuestionsInPlace questions;
    QString expectedDescription;
    if (before == QLatin1String("outside")) {
        ruravor::StoryDef theirs = readStory(m_packs->storyFile());
        theirs.set_description("their story");
        QTest::qWait(20);
        writeFile(m_packs->storyFile(), textOf(theirs));
        DocumentController::instance()->checkFiles();
        QCoreApplication::processEvents();
        QTRY_COMPARE(documents->story()->content().description(), "their story");
        expectedDescription = "their story";
    } else {
        ruravor::StoryDef mine = documents->story()->content();
        mine.set_description("my story");
        QVERIFY(documents->saveStory(mine, "Change Story", &window));
        QCOMPARE(readStory(m_packs->storyFile()).description(), "my story");
        documents->story()->undoStack()->undo();
        QTRY_VERIFY(readStory(m_packs->storyFile()).description().empty());
        expectedDescription.clear();
    }

    PackWrites::run(window, QStringLiteral("dependencies"), [] {});
    QCoreApplication::processEvents();
    QCOMPARE(dependencyIds(readProject(m_packs->forest())),
             QStringList({ QString(BaseContentPackId), QString(PackWrites::AlphaId) }));

    // The roster took Alpha's hireable character ...
    const ruravor::StoryDef written = readStory(m_packs->storyFile());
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
