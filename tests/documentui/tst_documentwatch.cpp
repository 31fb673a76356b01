// The watch on every kind of document's file, without a window and without the window's own
// check when it comes to the front: each way another program replaces or removes the file,
// with and without changes of its own, as the view's change bar shows it.
#include "documentcontrollerchecks.h"
#include "documentkindrows.h"

#include <QTest>

class TestDocumentWatch : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }
    void watched_data() { DocumentControllerChecks::addWatchRows(allDocumentKinds()); }
    void watched();
    void deletedAndPutBack_data();
    void deletedAndPutBack();
    void ownWritesTellNothing_data() { DocumentKindChecks::addKindRows(allDocumentKinds()); }
    void ownWritesTellNothing();

private:
    DocumentControllerChecks m_checks;
};

void TestDocumentWatch::watched()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, how);
    QFETCH(bool, edited);
    m_checks.watched(kind, how, edited);
}

void TestDocumentWatch::deletedAndPutBack_data()
{
    QTest::addColumn<DocumentKindCase>("kind");
    QTest::addColumn<bool>("edited");
    for (const auto &[name, kind] : allDocumentKinds()) {
        for (const bool edited : { false, true })
            QTest::addRow("%s, %s", name.constData(), edited ? "edited" : "unedited")
                << kind << edited;
    }
}

void TestDocumentWatch::deletedAndPutBack()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(bool, edited);
    m_checks.deletedAndPutBack(kind, edited);
}

void TestDocumentWatch::ownWritesTellNothing()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.ownWritesTellNothing(kind);
}

QTEST_MAIN(TestDocumentWatch)
#include "tst_documentwatch.moc"
