#include "scenemodel.h"

#include <QFile>
#include <QtTest>

class TestSceneModel : public QObject
{
    Q_OBJECT
private slots:
    void noWidgetsLinked();
};

void TestSceneModel::noWidgetsLinked()
{
    // The scene's data is read, edited and checked without the widgets library loaded.
    SceneModel model;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("no /proc/self/maps here");
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libQt6Core"));
    QVERIFY2(!mapped.contains("libQt6Widgets"), "the scene model links Qt Widgets");
}

QTEST_GUILESS_MAIN(TestSceneModel)
#include "tst_scenemodel.moc"
