// Every kind of document below the window through the one document controller, without a
// window: the questions are the test's, the files real.
#include "documentchangebar.h"
#include "documentcontrollerchecks.h"
#include "documentkindrows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Each test fetches its row's columns and hands them to m_checks, where the checking itself is
// done. QFETCH finds a column by name and type, so the variables here must match the columns that
// the row builders add.
class TestDocumentController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, not once per test, so every kind of
    // document starts from its own setup.
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }
    void saveAndSaveAs_data() { DocumentKindChecks::addKindRows(allDocumentKinds()); }
    void saveAndSaveAs();
    void close_data() { DocumentControllerChecks::addCloseRows(allDocumentKinds()); }
    void close();
    void changedOnDisk_data() { DocumentControllerChecks::addDiskChangeRows(allDocumentKinds()); }
    void changedOnDisk();
    void renameAroundAnOutsideChange_data()
    {
        DocumentControllerChecks::addRenameRows(allDocumentKinds());
    }
    void renameAroundAnOutsideChange();
    void failedSave_data() { DocumentKindChecks::addSaveFailureRows(allDocumentKinds()); }
    void failedSave();

private:
    // One object serves all rows of all tests; only init and cleanup separate one row from the
    // next.
    DocumentControllerChecks m_checks;
};

void TestDocumentController::saveAndSaveAs()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.saveAndSaveAs(kind);
}

void TestDocumentController::close()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(int, answer);
    // The answer travels through the table as an int, and QFETCH insists on the column's exact
    // type, so it becomes the enum only here.
    m_checks.close(kind, DocumentQuestions::CloseAnswer(answer));
}

void TestDocumentController::changedOnDisk()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, how);
    QFETCH(bool, edited);
    m_checks.changedOnDisk(kind, how, edited);
}

void TestDocumentController::renameAroundAnOutsideChange()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, order);
    m_checks.renameAroundAnOutsideChange(kind, order);
}

void TestDocumentController::failedSave()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, how);
    m_checks.failedSave(kind, how);
}

QTEST_MAIN(TestDocumentController)
#include "tst_documentcontroller.moc"
