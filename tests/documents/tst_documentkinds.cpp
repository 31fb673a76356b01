// Every kind of document without a window, one row per kind, through the checks every kind
// passes (documentkindchecks.h). The scene's row is the scene tests' own: it needs the scene.
#include "documentkindrows.h"

#include <QTest>

class TestDocumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }
    void editUndoRedoSave_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void editUndoRedoSave();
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

DocumentKindRows TestDocumentKinds::allKinds()
{
    return allDocumentKinds();
}

void TestDocumentKinds::editUndoRedoSave()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.editUndoRedoSave(kind);
}

void TestDocumentKinds::failedSaveKeepsTheFile()
{
    QFETCH(DocumentKindCase, kind);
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

QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
