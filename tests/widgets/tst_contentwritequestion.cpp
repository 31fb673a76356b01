// The changed-on-disk question an editor asks before it writes over a file it opened outside a
// document: asked for another program's change, never for a touch or a change put back.
#include "contentwritequestion.h"
#include "filestamp.h"
#include "testfiles.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestContentWriteQuestion : public QObject
{
    Q_OBJECT

private slots:
    void askedOnlyForARealChange_data();
    void askedOnlyForARealChange();
};

void TestContentWriteQuestion::askedOnlyForARealChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("asked");
    QTest::newRow("touched") << "touched" << false;
    QTest::newRow("changed and put back") << "changed and put back" << false;
    QTest::newRow("changed") << "changed" << true;
    QTest::newRow("changed, same size") << "changed, same size" << true;
    QTest::newRow("deleted") << "deleted" << true;
}

void TestContentWriteQuestion::askedOnlyForARealChange()
{
    QFETCH(QString, how);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    const QString path = dir.filePath("guard.ch_inst.txt");
    const QByteArray mine = "char_name: \"Guard\"\n";
    QVERIFY(writeFile(path, mine));
    const FileStamp opened = FileStamp::withHash(path);
    QTest::qWait(20); // a later time for the touch
    if (how == "touched") {
        QVERIFY(writeFile(path, mine));
    } else if (how == "changed and put back") {
        QVERIFY(writeFile(path, "char_name: \"Someone Else\"\n"));
        QVERIFY(writeFile(path, mine));
    } else if (how == "changed") {
        QVERIFY(writeFile(path, "char_name: \"Someone Else\"\n"));
    } else if (how == "changed, same size") {
        QVERIFY(writeFile(path, "char_name: \"Gaard\"\n"));
    } else {
        QVERIFY(QFile::remove(path));
    }
    QString title;
    // The box is answered with its default, Cancel.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->reject();
        }
    });
    answer.start(10);
    const bool writes = ContentWriteQuestion::askChangedOnDisk(path, opened);
    QCOMPARE(writes, !asked);
    QCOMPARE(title, asked ? QString("File Changed on Disk") : QString());
}

QTEST_MAIN(TestContentWriteQuestion)
#include "tst_contentwritequestion.moc"
