// A definition saved in the prop editor reaches the props it draws in every open scene, not
// only in the scene the window shows.
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"

#include <memory>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

// Opens one crate definition in the prop editor while two scenes draw it: the window's own, and
// one built by hand that the window never shows. Both crates are then asked for the definition's
// new name.
class TestPropEditorOpenScenes : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savedDefinitionReachesEveryOpenScene();

private:
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestPropEditorOpenScenes::cleanup()
{
    // The window goes before m_work, so the directory its pack was opened from is still there
    // while it closes.
    m_window.reset();
    resetWindowTestState();
    m_work.reset();
}

void TestPropEditorOpenScenes::savedDefinitionReachesEveryOpenScene()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window));
    SceneDocument *shown = m_window->getActiveScene();
    PropInstance *shownCrate = nullptr;
    // Null entries are skipped, and with no break the last crate in the list is the one kept.
    for (PropInstance *prop : std::as_const(shown->sceneMap()->propInstances())) {
        if (prop && prop->propDefId() == QLatin1String("crate"))
            shownCrate = prop;
    }
    QVERIFY(shownCrate);

    // A second scene open beside the window's, with a crate of its own.
    SceneDocument other;
    const ruravor::PropDef *definition =
        shown->sceneMap()->placeableDefinition(QStringLiteral("crate"));
    QVERIFY(definition);
    ruravor::PropInstance message;
    message.set_name("crate");
    auto *otherCrate = new PropInstance(definition, m_window->getActiveProjectId(), &message, true,
                                        false, nullptr);
    other.mapObjects().placeMapProp(otherCrate, QVector3(1, 0, 1), -1, nullptr);
    QVERIFY(otherCrate->propDef());
    // Without this check the comparisons at the end could pass with no edit made.
    QVERIFY(otherCrate->propDef()->ui_name() != "Sturdy Crate");

    ContentPack *pack = m_window->getContentPack();
    ContentPackItem *item =
        pack->itemFromIndex(pack->getItem(QStringLiteral("crate"), ruravor::PropDef::descriptor()));
    QVERIFY(item);
    bool edited = false;
    // Must exist before editItem(), since it acts on the dialog while that call is running. A
    // QVERIFY that fails in here leaves only the lambda, so edited stays false and the check after
    // editItem() stops the test.
    ModalDriver driver([&](QWidget *modal) {
        auto *sheet = modal->findChild<QtTreePropertyBrowser *>(QStringLiteral("propertyBrowser"));
        QVERIFY2(sheet, "the prop editor did not open");
        QtProperty *row = propertyRow(sheet, QStringLiteral("Name"));
        QVERIFY(row);
        typeIntoRow(sheet, row, QStringLiteral("Sturdy Crate"));
        modal->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
        edited = true;
    });
    m_window->findChild<AssetLibraryView *>()->editItem(item);
    QVERIFY(edited);

    // propDef() is asked again after the save, so the check holds whether the definition was
    // changed in place or exchanged for another.
    QCOMPARE(shownCrate->propDef()->ui_name(), std::string("Sturdy Crate"));
    QCOMPARE(otherCrate->propDef()->ui_name(), std::string("Sturdy Crate"));
    // Neither scene took a step for it: the definition is the prop editor's document.
    QVERIFY(!other.isModified());
}

QTEST_MAIN(TestPropEditorOpenScenes)
#include "tst_propeditoropenscenes.moc"
