// The pack and its scene opened again (Content Pack Properties' OK) after a user's edits: the
// scene that comes back owns each of its objects once, and nothing of the scene before stays.
// A second object under a number in use is refused by the scene (its model, or its actors before
// the model) with a critical line, which fails the test: letting the first go would leave it
// owned by nobody.
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

class TestPackReopen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reopenedSceneOwnsEachObjectOnce_data();
    void reopenedSceneOwnsEachObjectOnce();

private:
    // What of the scene is owned twice, by nobody, or by another model; empty when all is well.
    QString ownershipFaults() const;

    // The scene models' refusals of a second object under a number in use, while one is set.
    static QStringList *s_refusals;
    static QtMessageHandler s_previous;
    static void keepRefusals(QtMsgType type, const QMessageLogContext &context,
                             const QString &message);

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

QStringList *TestPackReopen::s_refusals = nullptr;
QtMessageHandler TestPackReopen::s_previous = nullptr;

void TestPackReopen::keepRefusals(QtMsgType type, const QMessageLogContext &context,
                                  const QString &message)
{
    if (s_refusals && type == QtCriticalMsg
        && (message.startsWith(QLatin1String("SceneModel:"))
            || message.startsWith(QLatin1String("SceneActorList:"))))
        s_refusals->append(message);
    s_previous(type, context, message);
}

void TestPackReopen::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
    s_previous = qInstallMessageHandler(keepRefusals);
}

void TestPackReopen::cleanup()
{
    s_refusals = nullptr;
    m_window.reset();
    resetWindowTestState();
}

QString TestPackReopen::ownershipFaults() const
{
    SceneDocument *scene = m_window->getActiveScene();
    const SceneModel *model = scene->sceneModel();
    QStringList faults;
    QHash<int, const PlacedObject *> byNumber;
    const auto own = [&](const PlacedObject *object, const char *what) {
        if (object->sceneModel() != model)
            faults << QStringLiteral("%1 %2 is not the model's").arg(what).arg(object->uniqueId());
        if (const PlacedObject *other = byNumber.value(object->uniqueId());
            other && other != object)
            faults << QStringLiteral("%1 %2 shares its number").arg(what).arg(object->uniqueId());
        byNumber.insert(object->uniqueId(), object);
        if (model->placedObject(object->uniqueId()) != object)
            faults << QStringLiteral("%1 %2 is not found by its number")
                          .arg(what)
                          .arg(object->uniqueId());
    };
    for (int row = 0; row < scene->actors().actorCount(); ++row)
        own(scene->actors().getActorAt(row), "actor");
    for (const PropInstance *prop : std::as_const(scene->sceneMap()->propInstances()))
        own(prop, "map prop");
    return faults.join(QLatin1Char('\n'));
}

void TestPackReopen::reopenedSceneOwnsEachObjectOnce_data()
{
    QTest::addColumn<QString>("opened");
    // What the double-click in the Asset Library opens before the pack is opened again.
    QTest::newRow("nothing") << QString();
    QTest::newRow("the street lamp") << QStringLiteral("street_lamp");
    QTest::newRow("the dock guard") << QStringLiteral("dock_guard");
}

// A street lamp dragged out of the Asset Library onto the map (in large icons), something
// opened from it, then Content Pack Properties' OK, which opens the pack and the scene again.
void TestPackReopen::reopenedSceneOwnsEachObjectOnce()
{
    QFETCH(QString, opened);
    QStringList refusals;
    s_refusals = &refusals;
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    MapView *view = m_window->getMapView();
    QVERIFY(view);
    SceneDocument *scene = m_window->getActiveScene();
    const int actors = scene->actors().actorCount();
    QVERIFY(actors > 0);
    QCOMPARE(ownershipFaults(), QString());

    // Story Data shown or hidden (Ctrl+1) as the window had it.
    windowAction(*m_window, "actionStory_Data")->trigger();
    auto *assets = m_window->findChild<AssetLibraryView *>();
    QVERIFY(assets);
    assets->findChild<QAction *>(QStringLiteral("actionLarge_Icons"))->trigger();
    const QString lampPack = ProjectFileIndex::instance()->getProjectFile("street_lamp.pb").packId;
    const int props = scene->sceneMap()->propInstances().size();
    dropAsset(view->viewport(), lampPack + "||street_lamp",
              view->mapFromScene(QPointF(MapView::gridToScene(5, 5))));
    QCOMPARE(scene->sceneMap()->propInstances().size(), props + 1);
    if (!opened.isEmpty()) {
        // Whatever opens is closed again, unchanged.
        DialogScript script({ [](QWidget *modal) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        } });
        auto *library = assets->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        QVERIFY(library);
        QModelIndex index;
        for (QModelIndex at = library->model()->index(0, 0); at.isValid();
             at = library->model()->index(at.row() + 1, 0)) {
            for (int column = 0; column < library->model()->columnCount(); ++column) {
                if (library->model()
                        ->index(at.row(), column)
                        .data()
                        .toString()
                        .contains(opened, Qt::CaseInsensitive))
                    index = library->model()->index(at.row(), column);
            }
        }
        QVERIFY2(index.isValid(), qPrintable(opened));
        QVERIFY(QMetaObject::invokeMethod(assets, "on_treeView_doubleClicked",
                                          Q_ARG(QModelIndex, index)));
        QApplication::processEvents();
    }

    // A changed author and OK, with the dropped lamp discarded when asked about the scene's
    // edit: the pack and the scene are opened again.
    {
        DialogScript script({ DialogScript::typeAndPress("projectBox1Author", "Someone", "OK"),
                              DialogScript::press("Discard") });
        windowAction(*m_window, "actionEdit_Project_Properties")->trigger();
        QVERIFY(script.done());
    }
    QApplication::processEvents();
    scene = m_window->getActiveScene();
    QCOMPARE(scene->actors().actorCount(), actors);
    QCOMPARE(ownershipFaults(), QString());
    QCOMPARE(scene->sceneMap()->propInstances().size(), props);
    QCOMPARE(refusals, QStringList());
}

QTEST_MAIN(TestPackReopen)
#include "tst_packreopen.moc"
