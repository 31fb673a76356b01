// Every kind of document without a window, one row per kind, through the checks every kind
// passes (documentkindchecks.h). The scene's row is the scene tests' own: it needs the scene.
#include "documentkindrows.h"
#include "packfiledocuments.h"

#include <QTest>

// Each test is a thin slot that fetches its row and hands it to m_checks, which holds the steps
// shared by the kinds. Qt Test calls the matching _data slot first to build the rows, so a kind
// added to allKinds() goes through every check here.
class TestDocumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }
    void editUndoRedoSave_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void editUndoRedoSave();
    // These rows carry a second column, how, so each kind is tried against the different ways a
    // save can fail.
    void failedSaveKeepsTheFile_data() { DocumentKindChecks::addSaveFailureRows(allKinds()); }
    void failedSaveKeepsTheFile();
    void recoveryCopyGoesWithTheSave_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void recoveryCopyGoesWithTheSave();
    void recoveryIsAStepOverTheFile_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void recoveryIsAStepOverTheFile();
    void recoveryTurnedOnAgain_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void recoveryTurnedOnAgain();
    void newDocumentHasACopy_data() { DocumentKindChecks::addNewDocumentRows(allKinds()); }
    void newDocumentHasACopy();

private:
    static DocumentKindRows allKinds();

    DocumentKindChecks m_checks;
};

// Builds a new list on each call, extending the shared rows with two kinds that only this test
// adds. Each row gives a file path, a starting content and one edit to apply.
DocumentKindRows TestDocumentKinds::allKinds()
{
    DocumentKindRows rows = allDocumentKinds();
    // A pack's project and story files: a whole dialog's change is one step.
    rows.append({ "project file",
                  messageCase<ProjectDocument>(
                      "project.cpack.txt", textFixture<ruravor::ProjectDef>(R"pb(
                          project_id: "ffff0003" project_name: "Forest" project_version: "1"
                          has_story: true)pb"),
                      [](ProjectDocument *project) {
                          // Works on a copy of the content and hands it back whole, so
                          // replaceWith() can record one step however many fields changed.
                          ruravor::ProjectDef changed = project->content();
                          changed.set_project_version("1.1");
                          project->replaceWith(QStringLiteral("Change Content Pack Properties"),
                                               changed);
                      }) });
    rows.append({ "story file",
                  messageCase<StoryDocument>(
                      "data/stories/story.story.txt", textFixture<ruravor::StoryDef>(R"pb(
                          id: "forest" variables { name: "speed" typeName: "int" })pb"),
                      [](StoryDocument *story) {
                          ruravor::StoryDef changed = story->content();
                          // Index 0 exists because the fixture above declares one variable, speed;
                          // without it this access would be out of range.
                          changed.mutable_variables(0)->set_name("pace");
                          story->replaceWith(QStringLiteral("Change Story"), changed);
                      }) });
    return rows;
}

void TestDocumentKinds::editUndoRedoSave()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.editUndoRedoSave(kind);
}

void TestDocumentKinds::failedSaveKeepsTheFile()
{
    QFETCH(DocumentKindCase, kind);
    // QFETCH finds columns by name and type, so kind and how must match what addSaveFailureRows()
    // declares.
    QFETCH(QString, how);
    m_checks.failedSaveKeepsTheFile(kind, how);
}

void TestDocumentKinds::recoveryCopyGoesWithTheSave()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryCopyGoesWithTheSave(kind);
}

void TestDocumentKinds::recoveryIsAStepOverTheFile()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryIsAStepOverTheFile(kind);
}

void TestDocumentKinds::recoveryTurnedOnAgain()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryTurnedOnAgain(kind);
}

void TestDocumentKinds::newDocumentHasACopy()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.newDocumentHasACopy(kind);
}

// No GUI application is created, so a kind that needed a window could not pass here.
QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
