/*
 * Checks what the prop editor does to the files of a content pack and to an open map when
 * definitions are edited, renamed, deleted or given new images. Before each test, init writes a
 * pack with a crate definition, images and several maps that name the crate; the test may add
 * files and then opens the window, which reads them. An editor run as a modal dialog blocks its
 * caller, so its script is registered first and later checked with done(). Boxes raised from
 * within that script get a nested one. Results are then read back from disk, from the open map or
 * from the undo history.
 */
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "browserhooks.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "dialogscript.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propertyrows.h"
#include "propfixtures.h"
#include "propinstance.h"
#include "propmapview.h"
#include "qtpropertybrowser.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "tile.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {

// Drops an image file on a canvas of the editor, as a drag from a file manager does.
void dropImage(QWidget *editor, const QString &path)
{
    auto *canvas = editor->findChild<PropMapView *>("northView");
    // Lives on the stack for both events. That is enough because sendEvent delivers at once and
    // returns when the event has been handled, including a question box the drop may raise.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    const QPoint middle = canvas->viewport()->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &enter);
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &drop);
}

// Appends a prop facing south and returns it, still owned by the map, for further fields. The
// number is used for both x and z and also marks the prop in placedNames.
ruravor::PropInstance *placed(ruravor::MapDef *map, const char *name, int x)
{
    ruravor::PropInstance *prop = map->add_props();
    prop->set_name(name);
    prop->set_orientation(ruravor::ORIENTATION_S);
    prop->mutable_gridpoint()->set_x(float(x));
    prop->mutable_gridpoint()->set_z(float(x));
    return prop;
}

// Lists the props in the map's order as name@x, for example "ts_barrel@1". The order is part of
// the result, which the delete test relies on.
QStringList placedNames(const ruravor::MapDef &map)
{
    QStringList names;
    for (const ruravor::PropInstance &prop : map.props())
        names << QString::fromStdString(prop.name()) + QLatin1Char('@')
                + QString::number(prop.gridpoint().x());
    return names;
}

} // namespace

// The prop editor in the window: opened from the asset library and the map, saving, renaming
// and deleting in packs on disk.
class TestPropEditorWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editSaveReopen();
    void cancelLeavesTheItem();
    void returnCommitsTheField();
    void newPropFromAnImage();
    void saveAsksBeforeReplacing_data();
    void saveAsksBeforeReplacing();
    void renameRewritesMaps();
    void renameReachesEveryMap_data();
    void renameReachesEveryMap();
    void renameAndDeleteWithTheMapOpen_data();
    void renameAndDeleteWithTheMapOpen();
    void deleteUndoAfterAnOutsideChange_data();
    void deleteUndoAfterAnOutsideChange();
    void renameWithTheMapOpenThen_data();
    void renameWithTheMapOpenThen();
    void recoveredEditorRenamesBeforeTheWindowCloses();
    void savingOneDefinitionLeavesItsFamilyAlone_data();
    void savingOneDefinitionLeavesItsFamilyAlone();
    void saveAsksWhenTheFileChanged_data();
    void saveAsksWhenTheFileChanged();
    void subFolderDefinitionSavesInPlace();
    void reimportAsksToReplaceTheImage_data();
    void reimportAsksToReplaceTheImage();
    void replacedImageWaitsForTheSave_data();
    void replacedImageWaitsForTheSave();
    void twinStaysInThePack();
    void importAsksBeforeChangingTheIdentifier_data();
    void importAsksBeforeChangingTheIdentifier();
    void packImageNotYetIndexedIsShown();
    void browseStartsInTheArtFolder();
    void importRefusesWhatItCannotUse_data();
    void importRefusesWhatItCannotUse();
    void failedSaveKeepsEverything();
    void deleteRemovesInstances();
    void editActiveProp();
    void undoneEditsAreNotSaved();
    void undoKeysStayInThePropEditor();

private:
    ContentPackItem *item(const QString &id) const;
    // The window, shown and active, on the dock map with its big crate selected and the map
    // focused; the crate comes back in crate.
    void openDockWithCrateSelected(PropInstance **crate);
    QString activeFile(const QString &relative) const
    {
        return m_packs->activeRoot() + '/' + relative;
    }

    // Declared before the window so that it is destroyed after it; the window works on the packs'
    // files.
    std::unique_ptr<PropPacks> m_packs;
    std::unique_ptr<MainWindow> m_window;
    // One folder for the whole class: init does not empty it, so files left by one test are still
    // there in the next. Tests write their images over old ones, except where QFile::copy is used,
    // which leaves an existing file as it is.
    QTemporaryDir m_outside;
};

// Builds the pack afresh but opens no window. Tests that need other files write them first and
// then call openWindow, so the window finds them when it reads the pack.
void TestPropEditorWindow::init()
{
    BrowserHooks::reset();
    m_packs = std::make_unique<PropPacks>();
    writeBigCrate(*m_packs);
    // The wall's north image is in the pack and its east image outside it, so importing the east
    // one can be checked to pick up both.
    PropPacks::writeImage(activeFile("art/ts/ts_wall_brick_n.png"), boxSprite(Qt::darkRed));
    PropPacks::writeImage(m_outside.path() + "/ts_wall_brick_e.png", boxSprite(Qt::red));

    // Maps naming the crate: a label and a custom property value that read like its
    // identifier, a tag of that name, and a longer name.
    ruravor::MapDef map;
    map.set_name("Harbour");
    placed(&map, "ts_barrel", 1);
    placed(&map, "ts_crate_big", 2)->set_displayname("ts_crate_big");
    ruravor::PropInstance *barrel = placed(&map, "ts_barrel", 3);
    ruravor::CustomProperty *spawns = barrel->add_properties();
    spawns->set_property_id("spawns");
    spawns->set_string_value("ts_crate_big");
    barrel->add_generaltags("ts_crate_big");
    // Starts with the crate's identifier without being it: a rename that replaced part of a string
    // would turn it into "ts_crate_huge_x".
    placed(&map, "ts_crate_big_x", 4);
    // The same content goes into two files, so a rename or delete that stopped at the first match
    // would be noticed.
    m_packs->writeActive("data/maps/harbour.qvm.txt", map);
    m_packs->writeActive("data/maps/other.qvm.txt", map);
    // A map in binary form with the crate at 5 and a barrel at 6. It must be found, changed and
    // written back as binary.
    ruravor::MapDef binary;
    placed(&binary, "ts_crate_big", 5);
    placed(&binary, "ts_barrel", 6);
    writeFile(activeFile("data/maps/cellar.qvm.bytes"), binaryOf(binary));
    // The same map in the read-only pack, which names the crate too and must keep its bytes
    // through renames and deletes.
    m_packs->writeReadOnly("data/maps/stock.qvm.txt", map);
    // A map the window can open: every prop on it has its definition.
    ruravor::MapDef dock;
    // The property's value is the crate's own identifier, so a rename has two strings to change in
    // this one prop: its name and this value.
    ruravor::CustomProperty *stacked = placed(&dock, "ts_crate_big", 7)->add_properties();
    stacked->set_property_id("stacked_on");
    stacked->set_string_value("ts_crate_big");
    m_packs->writeActive("data/maps/dock.qvm.txt", dock);
}

void TestPropEditorWindow::cleanup()
{
    // A clean history leaves no unsaved steps in the scene when the window goes. The window is
    // null when a test destroyed it itself or stopped before opening it.
    if (m_window)
        m_window->sceneDocument()->undoStack()->setClean();
    m_window.reset();
    m_packs.reset();
    BrowserHooks::reset();
}

// Looks the definition up anew on each call, since a pointer kept from before a save may belong to
// an item the library has replaced. A null result is how the delete test sees that the definition
// is gone.
ContentPackItem *TestPropEditorWindow::item(const QString &id) const
{
    ContentPack *pack = m_window->getContentPack();
    return pack->itemFromIndex(pack->getItem(id, ruravor::PropDef::descriptor()));
}

// Takes one definition through edit, save and reopen. The saved file is compared with the
// library's refreshed item and then loaded into a second, independent editor.
void TestPropEditorWindow::editSaveReopen()
{
    m_window = m_packs->openWindow();
    ContentPackItem *crate = item("ts_crate_big");
    QVERIFY(crate);
    auto *library = m_window->findChild<AssetLibraryView *>("assetLibraryView");

    ModalSteps steps({ [&](QWidget *dialog) {
        auto *editor = qobject_cast<PropEditor *>(dialog);
        QVERIFY(editor);
        rowOf(editor, "propertyBrowser", "Name")->setValue(QStringLiteral("Big Crate"));
        // The footprint grows from 2 by 2 to 3 by 2, that is from four cells to six. This has to
        // come before the painting below, because cell 5 does not exist until then.
        rowOf(editor, "northPropertyBrowser", "Grid Tiles Width")->setValue(3);

        // Paint two cells of the north footprint with two brushes.
        auto *canvas = editor->findChild<PropMapView *>("northView");
        // Takes the tile from the canvas on each call instead of keeping it, as the tiles depend
        // on the grid's size. The result is in viewport coordinates, which the mouse events need.
        const auto cellPoint = [&](int cell) {
            QGraphicsItem *tile = canvas->tilesItem->childItems().at(cell);
            return canvas->mapFromScene(tile->pos() + canvas->tilesItem->pos());
        };
        // The brushes add to a cell's flags: cell 5 goes from 0 to 1, and cell 0, which already
        // holds 1, gets 2 added and becomes 3.
        editor->findChild<QToolButton *>("impassableFlagButton")->click();
        QTest::mouseMove(canvas->viewport(), cellPoint(5));
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, cellPoint(5));
        editor->findChild<QToolButton *>("opacityFullFlagButton")->click();
        QTest::mouseMove(canvas->viewport(), cellPoint(0));
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, cellPoint(0));

        // Both dialogs ask for the name "speed". The second property must not clash with the
        // first, so it is saved as "speed_1".
        ModalSteps add({ addPropertyNamed("speed", "Int"), addPropertyNamed("speed", "Int") });
        editor->findChild<QToolButton *>("addProperty")->click();
        editor->findChild<QToolButton *>("addProperty")->click();
        QVERIFY(add.done());
        clickOk(editor);
    } });
    library->editItem(crate);
    QVERIFY(steps.done());

    const auto saved =
        parsed<ruravor::PropDef>(readFile(activeFile("data/props/ts_crate_big.pb.txt")));
    // The library refreshed itself: the item is a new one, loaded from the file.
    crate = item("ts_crate_big");
    // The new item has to be loaded before its message can be compared with the file.
    QVERIFY(crate && crate->ensureLoaded());
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(saved, *crate->message));
    QCOMPARE(saved.ui_name(), std::string("Big Crate"));
    QCOMPARE(saved.properties_size(), 2);
    QCOMPARE(saved.properties(1).property_id(), std::string("speed_1"));
    const ruravor::PropView &north = saved.views(0);
    QCOMPARE(north.grid_data().width(), 3);
    // Flags kept, the new cells empty, then painted: cell 5 impassable, cell 0 opaque.
    QCOMPARE(QList<int>(north.grid_data().flagmap().begin(), north.grid_data().flagmap().end()),
             QList<int>({ 3, 2, 4, 8, 0, 1 }));
    // The mirrored east view follows with its depth.
    QCOMPARE(saved.views(1).grid_data().depth(), 3);
    // The save also puts the view's mesh into the definition; without triangles there would be
    // nothing to draw.
    QVERIFY(!north.mesh().meshdata().ibuf16_triangles().empty());

    // Reopened, it shows what was saved.
    PropDefDocument document;
    // Loaded straight from the file, apart from the window's items, so values that lived only in
    // memory would be missing here. The document is declared before the editor and so outlives it.
    document.setPack(PropPacks::ActiveId);
    QString why;
    QVERIFY2(document.load(activeFile("data/props/ts_crate_big.pb.txt"), &why), qPrintable(why));
    PropEditor editor(&document, nullptr);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Prop Editor - Big Crate[*]"));
    QVERIFY(!editor.isWindowModified());
    // Added without a value, the Int property reads back as 0.
    QCOMPARE(rowOf(&editor, "propertyBrowser", "speed_1")->value().toInt(), 0);
    QCOMPARE(rowOf(&editor, "eastPropertyBrowser", "Grid Tiles Depth")->value().toInt(), 3);
    QCOMPARE(editor.findChild<PropMapView *>("northView")->tilesItem->childItems().size(), 6);
}

// Two edits are made and thrown away. Both the library item's message and the file must keep their
// bytes, so the editor may not work directly on the item.
void TestPropEditorWindow::cancelLeavesTheItem()
{
    m_window = m_packs->openWindow();
    ContentPackItem *crate = item("ts_crate_big");
    const std::string before = crate->message->SerializeAsString();
    const QByteArray file = readFile(activeFile("data/props/ts_crate_big.pb.txt"));
    ModalSteps steps({ [&](QWidget *dialog) {
        rowOf(dialog, "propertyBrowser", "Name")->setValue(QStringLiteral("Changed"));
        rowOf(dialog, "northPropertyBrowser", "Grid Tiles Depth")->setValue(1);
        // Cancel asks before dropping edits, and the click does not return until that box is
        // answered.
        ModalSteps discard({ answerBox(static_cast<QString *>(nullptr), "Discard") });
        dialog->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
        QVERIFY(discard.done());
    } });
    // The result is 0 when nothing was saved and 1 after a save. An editor asked to open no item
    // also gives 0, as checked at the end.
    QCOMPARE(PropEditor::editPropDef(crate), 0);
    QVERIFY(steps.done());
    QVERIFY(crate->message->SerializeAsString() == before);
    QCOMPARE(readFile(activeFile("data/props/ts_crate_big.pb.txt")), file);
    QCOMPARE(PropEditor::editPropDef(nullptr), 0);
}

// Return has two meanings in the dialog: in a field it commits the value, elsewhere it presses OK.
// What was seen after the first Return is stored and checked after the dialog has closed.
void TestPropEditorWindow::returnCommitsTheField()
{
    m_window = m_packs->openWindow();
    const QString file = activeFile("data/props/ts_crate_big.pb.txt");
    const QByteArray before = readFile(file);
    bool openAfterReturn = false;
    QByteArray afterReturn;
    ModalSteps steps({ [&](QWidget *dialog) {
        // Typed keys need an active window with focus, so the test waits for it before it types.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Return in a field commits the field; the dialog stays and writes nothing.
        typeInto(dialog, "northPropertyBrowser", "Grid Tiles Depth", "1");
        // Taken between the two Returns. If the first had closed the dialog or saved, the
        // visibility or the file's bytes would show it.
        openAfterReturn = dialog->isVisible();
        afterReturn = readFile(file);
        QCOMPARE(rowOf(dialog, "northPropertyBrowser", "Grid Tiles Depth")->value().toInt(), 1);
        // Return where no field is edited is OK.
        dialog->setFocus();
        QTest::keyClick(dialog, Qt::Key_Return);
    } });
    QCOMPARE(PropEditor::editPropDef(item("ts_crate_big")), 1);
    QVERIFY(steps.done());
    QVERIFY(openAfterReturn);
    QCOMPARE(afterReturn, before);
    const auto saved = parsed<ruravor::PropDef>(readFile(file));
    QCOMPARE(saved.views(0).grid_data().depth(), 1);
}

// A new prop grows out of one dropped image: its file name gives the identifier ts_wall_brick, and
// the north image of the same name is found in the pack. Two images then serve four views.
void TestPropEditorWindow::newPropFromAnImage()
{
    m_window = m_packs->openWindow();
    auto *library = m_window->findChild<AssetLibraryView *>("assetLibraryView");
    QString nameBox;
    ModalSteps steps({ [&](QWidget *dialog) {
        auto *editor = qobject_cast<PropEditor *>(dialog);
        // The east image, dropped from outside the pack.
        auto *canvas = editor->findChild<PropMapView *>("westView");
        // Must outlive both events below; they are delivered synchronously, so a local is enough.
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(m_outside.path() + "/ts_wall_brick_e.png") });
        const QPoint middle = canvas->viewport()->rect().center();
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A drop goes where the drag entered.
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QApplication::sendEvent(canvas->viewport(), &drop);

        QTest::keyClick(editor, Qt::Key_B);
        // OK refuses an unnamed prop; named, it is saved.
        ModalSteps refusal({ answerBox(&nameBox) });
        // The first OK is refused with a box and leaves the editor open; the second, after the
        // name is set, saves and closes it.
        clickOk(editor);
        QVERIFY(refusal.done());
        QVERIFY(editor->isVisible());
        rowOf(editor, "propertyBrowser", "Name")->setValue(QStringLiteral("Brick Wall"));
        clickOk(editor);
    } });
    library->findChild<QAction *>("actionNew_Prop")->trigger();
    QVERIFY(steps.done());
    QCOMPARE(nameBox, QStringLiteral("Warning: This PropDef requires a name before saving."));

    // The east image was copied in; the north one was already there.
    QCOMPARE(readFile(activeFile("art/ts/ts_wall_brick_e.png")),
             readFile(m_outside.path() + "/ts_wall_brick_e.png"));
    const auto saved =
        parsed<ruravor::PropDef>(readFile(activeFile("data/props/ts_wall_brick.pb.txt")));
    QCOMPARE(saved.ui_name(), std::string("Brick Wall"));
    QCOMPARE(saved.views_size(), 4);
    // Keyed by orientation, so values() comes out in the enum's order however the views are stored
    // in the file. A star marks a flipped view: each of the two images appears once as it is and
    // once mirrored.
    QMap<int, QString> images;
    for (const ruravor::PropView &view : saved.views()) {
        images.insert(view.orientation(),
                      QString::fromStdString(view.texture().filename())
                          + (view.texture().flip_horizontal() ? "*" : ""));
        // Each view needs a footprint of at least one cell, bounds at least one wide and a mesh of
        // its own, the mirrored ones included.
        QVERIFY(view.grid_data().width() >= 1);
        for (int flag : view.grid_data().flagmap())
            QCOMPARE(flag, 1);
        QVERIFY(view.render().bounds().width() >= 1.0f);
        QVERIFY(!view.mesh().meshdata().ibuf16_triangles().empty());
    }
    QCOMPARE(images.values(),
             QStringList({ "ts/ts_wall_brick_n.png", "ts/ts_wall_brick_e.png",
                           "ts/ts_wall_brick_e.png*", "ts/ts_wall_brick_n.png*" }));
}

void TestPropEditorWindow::saveAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("rename"); // else a new prop made from the other's image
    QTest::addColumn<QString>("answer");
    // The file of the other definition: the build folds letter case and sub-folders, so each
    // of these builds to the same game file as "ts_crate_small".
    QTest::addColumn<QString>("other");
    const QString plain = "data/props/ts_crate_small.pb.txt";
    // A rename never merges two definitions: it is refused, whatever the spelling.
    QTest::newRow("rename") << true << "OK" << plain;
    QTest::newRow("rename, case variant") << true << "OK"
                                          << "data/props/ts_crate_SMALL.pb.txt";
    QTest::newRow("rename, sub-folder") << true << "OK"
                                        << "data/props/old/ts_crate_small.pb.txt";
    // A new prop takes its identifier from the dropped image, ts_crate_big, so here the clash is
    // with the big crate and the small one is a bystander.
    QTest::newRow("new, cancel") << false << "Cancel" << plain;
    QTest::newRow("new, replace") << false << "Replace" << plain;
}

// Saves under an identifier that is taken, in two ways: by renaming the big crate to "small", or
// by making a new prop from the big crate's image. A rename is refused outright, while a new prop
// may replace the old definition after a question.
void TestPropEditorWindow::saveAsksBeforeReplacing()
{
    QFETCH(bool, rename);
    QFETCH(QString, answer);
    QFETCH(QString, other);
    // The definition that would be replaced, with a property of its own.
    ruravor::PropDef small = propWithViews("Small Crate", { "ts/ts_crate_big_n.png" });
    // Makes the small crate's file differ from what the editor would write for another prop, so a
    // merge or overwrite shows in the byte comparison.
    ruravor::CustomProperty *own = small.add_properties();
    own->set_property_id("lid");
    own->set_int_value(1);
    m_packs->writeActive(other, small);
    const QByteArray smallFile = readFile(activeFile(other));
    const QByteArray bigFile = readFile(activeFile("data/props/ts_crate_big.pb.txt"));
    // The big crate's image, dropped from outside: the same picture as the pack's.
    QFile::copy(activeFile("art/ts/ts_crate_big_n.png"), m_outside.path() + "/ts_crate_big_n.png");
    m_window = m_packs->openWindow();

    SeenBox question;
    bool openAfterCancel = false;
    QString keptName;
    ModalSteps steps({ [&](QWidget *dialog) {
        if (rename) {
            // The field holds the last part of the identifier: "small" turns ts_crate_big into
            // ts_crate_small.
            rowOf(dialog, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("small"));
        } else {
            dropImage(dialog, m_outside.path() + "/ts_crate_big_n.png");
            rowOf(dialog, "propertyBrowser", "Name")->setValue(QStringLiteral("Other Crate"));
        }
        ModalSteps box({ [&](QWidget *modal) { answerBox(&question, answer)(modal); } });
        clickOk(dialog);
        QVERIFY(box.done());
        openAfterCancel = dialog->isVisible();
        // After a refusal or Cancel the editor is still open. It has to be closed here, or the
        // call that opened it would not return.
        if (dialog->isVisible()) {
            keptName = rowOf(dialog, "propertyBrowser", "Internal Name")->value().toString();
            ModalSteps discard({ answerBox(static_cast<QString *>(nullptr), "Discard") });
            dialog->findChild<QDialogButtonBox *>("buttonBox")
                ->button(QDialogButtonBox::Cancel)
                ->click();
        }
    } });
    // Renaming opens the editor on an existing item; a new prop starts from the library's action.
    // The script above serves both.
    if (rename)
        PropEditor::editPropDef(item("ts_crate_big"));
    else
        m_window->findChild<AssetLibraryView *>("assetLibraryView")
            ->findChild<QAction *>("actionNew_Prop")
            ->trigger();
    QVERIFY(steps.done());
    // The box names the definition that has the name.
    QCOMPARE(question.title,
             rename ? QStringLiteral("Rename Refused") : QStringLiteral("Replace Prop Definition"));
    QVERIFY2(question.text.contains(rename ? QFileInfo(other).fileName() : "ts_crate_big"),
             qPrintable(question.text));
    // Covers the refused rename as well as the cancelled replacement: in both cases neither
    // definition may change on disk.
    if (answer != "Replace") {
        // The user's name stays in the field for another try.
        QVERIFY(openAfterCancel);
        if (rename)
            QCOMPARE(keptName, QString("small"));
        QCOMPARE(readFile(activeFile(other)), smallFile);
        QCOMPARE(readFile(activeFile("data/props/ts_crate_big.pb.txt")), bigFile);
        // Counts the files directly in data/props, to show that no third one was written. A path
        // with two slashes lies there beside the big crate, which makes 2; one in the "old"
        // sub-folder has three slashes and is not counted, which leaves 1.
        QCOMPARE(QDir(activeFile("data/props")).entryList(QDir::Files).size(),
                 other.count('/') == 2 ? 2 : 1);
        return;
    }
    // After Replace the big crate's file holds the new prop, and the small crate's file keeps its
    // bytes.
    const auto saved =
        parsed<ruravor::PropDef>(readFile(activeFile("data/props/ts_crate_big.pb.txt")));
    QCOMPARE(saved.ui_name(), std::string("Other Crate"));
    QCOMPARE(readFile(activeFile(other)), smallFile);
}

// Renames the crate with no map open, so every map of the active pack that names it has to be
// rewritten on disk: text or binary, and whether the name stands in a placed prop or only in a
// custom property.
void TestPropEditorWindow::renameRewritesMaps()
{
    // A map that names the crate only in a prop's custom property and its own.
    ruravor::MapDef notes;
    ruravor::CustomProperty *spawns = placed(&notes, "ts_barrel", 1)->add_properties();
    spawns->set_property_id("spawns");
    spawns->set_string_value("ts_crate_big");
    ruravor::CustomProperty *own = notes.add_properties();
    own->set_property_id("theme_prop");
    own->set_string_value("ts_crate_big");
    m_packs->writeActive("data/maps/notes.qvm.txt", notes);
    m_window = m_packs->openWindow();
    // Kept for two opposite checks: the binary map must have changed, the read-only pack's map
    // must not.
    const QByteArray cellar = readFile(activeFile("data/maps/cellar.qvm.bytes"));
    const QByteArray stock = readFile(m_packs->readOnlyRoot() + "/data/maps/stock.qvm.txt");
    ModalSteps steps({ [&](QWidget *dialog) {
        // Tileset "ts" and category "crate" stay.
        rowOf(dialog, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("huge"));
        clickOk(dialog);
    } });
    QCOMPARE(PropEditor::editPropDef(item("ts_crate_big")), 1);
    QVERIFY(steps.done());
    QVERIFY(!QFile::exists(activeFile("data/props/ts_crate_big.pb.txt")));
    QVERIFY(QFile::exists(activeFile("data/props/ts_crate_huge.pb.txt")));
    for (const char *name : { "data/maps/harbour.qvm.txt", "data/maps/other.qvm.txt" }) {
        const auto map = parsed<ruravor::MapDef>(readFile(activeFile(name)));
        // Names are matched whole: the crate at 2 follows, while "ts_crate_big_x" at 4 stays. The
        // order of the props stays too.
        QCOMPARE(
            placedNames(map),
            QStringList({ "ts_barrel@1", "ts_crate_huge@2", "ts_barrel@3", "ts_crate_big_x@4" }));
        // The game may read any string of a map as a prop's name: a label and a custom
        // property value that read like the identifier follow it; a tag is the scene's own.
        QCOMPARE(map.props(1).displayname(), std::string("ts_crate_huge"));
        QCOMPARE(map.props(2).properties(0).string_value(), std::string("ts_crate_huge"));
        QCOMPARE(map.props(2).generaltags(0), std::string("ts_crate_big"));
    }
    // No prop in this map is a crate, so a search through placed names alone would have passed it
    // by.
    const auto renamedNotes =
        parsed<ruravor::MapDef>(readFile(activeFile("data/maps/notes.qvm.txt")));
    QCOMPARE(renamedNotes.props(0).properties(0).string_value(), std::string("ts_crate_huge"));
    QCOMPARE(renamedNotes.properties(0).string_value(), std::string("ts_crate_huge"));
    // The binary map is rewritten in its own form.
    ruravor::MapDef binary;
    QVERIFY(
        binary.ParseFromString(readFile(activeFile("data/maps/cellar.qvm.bytes")).toStdString()));
    // Parsing it as binary and getting both props back shows that the form was kept and the barrel
    // survived.
    QCOMPARE(placedNames(binary), QStringList({ "ts_crate_huge@5", "ts_barrel@6" }));
    QVERIFY(readFile(activeFile("data/maps/cellar.qvm.bytes")) != cellar);
    QCOMPARE(readFile(m_packs->readOnlyRoot() + "/data/maps/stock.qvm.txt"), stock);
}

// Each row puts a map in a place or form that a simple search could miss: below a sub-folder, in
// binary, with the name escaped, or next to a file that does not parse.
void TestPropEditorWindow::renameReachesEveryMap_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("map"); // below the active pack
    QTest::addColumn<bool>("broken"); // another map of the pack cannot be read
    QTest::newRow("text map in a sub-folder") << "ts_crate_big"
                                              << "data/maps/district/pier.qvm.txt" << false;
    QTest::newRow("binary map in a sub-folder") << "ts_crate_big"
                                                << "data/maps/district/hold.qvm.bytes" << false;
    QTest::newRow("apostrophe, stored escaped") << "ts_crate_o'big"
                                                << "data/maps/quay.qvm.txt" << false;
    QTest::newRow("an unreadable map is left alone") << "ts_crate_big"
                                                     << "data/maps/district/pier.qvm.txt" << true;
}

// Writes one referring map as the row describes, renames the definition, and checks that the map
// follows, the old file is gone and no warning came up.
void TestPropEditorWindow::renameReachesEveryMap()
{
    QFETCH(QString, identifier);
    QFETCH(QString, map);
    QFETCH(bool, broken);
    const QString oldFile = activeFile("data/props/" + identifier + ".pb.txt");
    // The file's name gives the identifier, so renaming it on disk before the window opens is
    // enough to get one with an apostrophe.
    if (identifier != "ts_crate_big") {
        QVERIFY(QFile::rename(activeFile("data/props/ts_crate_big.pb.txt"), oldFile));
    }
    ruravor::MapDef referring;
    placed(&referring, qPrintable(identifier), 1);
    placed(&referring, "ts_barrel", 2);
    if (map.endsWith(".bytes"))
        QVERIFY(writeFile(activeFile(map), binaryOf(referring)));
    else
        m_packs->writeActive(map, referring);
    // Confirms that the row tests what it says: the text form stores o'big as o\'big, so looking
    // for the plain identifier in the file's raw text would not find it.
    if (identifier.contains('\''))
        QVERIFY(readFile(activeFile(map)).contains("o\\'big"));
    // Text that ends in the middle of a field and cannot be parsed. The rename must go through
    // without it and leave its bytes alone.
    if (broken)
        QVERIFY(writeFile(activeFile("data/maps/district/torn.qvm.txt"), "props { name: "));
    m_window = m_packs->openWindow();
    QString warning;
    ModalSteps steps({ [&](QWidget *dialog) {
        // Set up in case a warning appears; whether it ran is deliberately left unchecked here.
        // The text it would collect must still be empty at the end.
        ModalSteps box({ answerBox(&warning, "OK") });
        rowOf(dialog, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("huge"));
        clickOk(dialog);
    } });
    QCOMPARE(PropEditor::editPropDef(item(identifier)), 1);
    QVERIFY(steps.done());
    QVERIFY(QFile::exists(activeFile("data/props/ts_crate_huge.pb.txt")));
    ruravor::MapDef rewritten;
    if (map.endsWith(".bytes"))
        QVERIFY(rewritten.ParseFromString(readFile(activeFile(map)).toStdString()));
    else
        rewritten = parsed<ruravor::MapDef>(readFile(activeFile(map)));
    QCOMPARE(placedNames(rewritten), QStringList({ "ts_crate_huge@1", "ts_barrel@2" }));
    QVERIFY(!QFile::exists(oldFile));
    QVERIFY2(warning.isEmpty(), qPrintable(warning));
    if (broken)
        QCOMPARE(readFile(activeFile("data/maps/district/torn.qvm.txt")),
                 QByteArray("props { name: "));
}

void TestPropEditorWindow::renameAndDeleteWithTheMapOpen_data()
{
    QTest::addColumn<bool>("remove"); // else rename
    QTest::addColumn<QString>("answer"); // to the delete's question
    QTest::newRow("rename") << false << "";
    QTest::newRow("delete") << true << "Yes";
    QTest::newRow("delete, cancelled") << true << "No";
}

// Renames or deletes the crate while a map that places it is open. The open map must take the
// change as an undoable edit in memory, and its file must wait until the scene is saved.
void TestPropEditorWindow::renameAndDeleteWithTheMapOpen()
{
    QFETCH(bool, remove);
    QFETCH(QString, answer);
    m_window = m_packs->openWindow();
    const QString dock = activeFile("data/maps/dock.qvm.txt");
    QVERIFY(m_window->openMapWindow(dock, PropPacks::ActiveId));
    MapView *view = m_window->getMapView();
    QCOMPARE(view->sceneMap()->propInstances().size(), 1);
    // The pointer shows that a rename or a cancelled delete keeps the same object. After a delete
    // and Undo the instance is looked up by its id instead, as the object may be another one.
    PropInstance *crate = view->sceneMap()->propInstances().first();
    const int crateId = crate->uniqueId();
    const QByteArray onDisk = readFile(dock);
    QUndoStack *undo = m_window->sceneDocument()->undoStack();
    QVERIFY(undo);
    // Cleared after the map is open, so that the history holds nothing but the steps of the rename
    // or delete and the loops below undo just those.
    undo->clear();

    QString question;
    ModalSteps steps({ [&](QWidget *dialog) {
        if (remove) {
            ModalSteps box({ answerBox(&question, answer) });
            dialog->findChild<QToolButton *>("deletePropButton")->click();
            QVERIFY(box.done());
            // Answered "No", the delete leaves the editor open, and it must be closed for the call
            // below to return. Answered "Yes", the editor has closed by itself.
            if (dialog->isVisible())
                dialog->findChild<QDialogButtonBox *>("buttonBox")
                    ->button(QDialogButtonBox::Cancel)
                    ->click();
        } else {
            rowOf(dialog, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("huge"));
            clickOk(dialog);
        }
    } });
    PropEditor::editPropDef(item("ts_crate_big"));
    QVERIFY(steps.done());
    // The open map changes in memory, not behind it on disk.
    QCOMPARE(readFile(dock), onDisk);
    if (remove) {
        // The question names what still places the definition, the open map with it.
        QVERIFY2(question.contains("harbour.qvm.txt") && question.contains("cellar.qvm.bytes")
                     && question.contains("open map"),
                 qPrintable(question));
        // The open map is mentioned as such and must not be listed a second time by its file.
        QVERIFY(!question.contains("dock.qvm.txt"));
    }
    // A cancelled delete leaves the definition's file, the placed object and the map's unmodified
    // state as they were.
    if (answer == "No") {
        QVERIFY(QFile::exists(activeFile("data/props/ts_crate_big.pb.txt")));
        QCOMPARE(view->sceneMap()->propInstances().value(crateId), crate);
        QVERIFY(!m_window->isWindowModified());
        return;
    }
    QVERIFY(m_window->isWindowModified());
    if (remove) {
        QVERIFY(!view->sceneMap()->propInstances().contains(crateId));
        QVERIFY(!QFile::exists(activeFile("data/props/ts_crate_big.pb.txt")));
    } else {
        // The rename changes the placed prop in place: same object, new definition identifier.
        QCOMPARE(view->sceneMap()->propInstances().value(crateId), crate);
        QCOMPARE(crate->propDefId(), QStringLiteral("ts_crate_huge"));
        // Its custom property naming the definition follows, as in a map on disk.
        QCOMPARE(crate->instanceData()->properties(0).string_value(), std::string("ts_crate_huge"));
    }
    // Undo gives the map back as it was; redo does the edit again, and saving writes it.
    while (undo->canUndo())
        undo->undo();
    QVERIFY(view->sceneMap()->propInstances().contains(crateId));
    QCOMPARE(view->sceneMap()->propInstances().value(crateId)->instanceData()->name(),
             std::string("ts_crate_big"));
    QCOMPARE(view->sceneMap()
                 ->propInstances()
                 .value(crateId)
                 ->instanceData()
                 ->properties(0)
                 .string_value(),
             std::string("ts_crate_big"));
    // Redo brings the edit back after the full Undo, so the save below writes the redone state: no
    // props after a delete, "ts_crate_huge@7" after a rename.
    while (undo->canRedo())
        undo->redo();
    QVERIFY(saveScene(m_window->sceneDocument(), activeFile("data/scenes/dock.qvt.txt")));
    const auto saved = parsed<ruravor::MapDef>(readFile(dock));
    QCOMPARE(placedNames(saved), remove ? QStringList() : QStringList { "ts_crate_huge@7" });
    if (!remove)
        QCOMPARE(saved.props(0).properties(0).string_value(), std::string("ts_crate_huge"));
}

// An empty answer stands for rows without a File Changed on Disk question; the read-only row still
// gets a box, which is answered with OK.
void TestPropEditorWindow::deleteUndoAfterAnOutsideChange_data()
{
    QTest::addColumn<QString>("outside"); // what another program does to harbour.qvm.txt
    QTest::addColumn<QString>("answer"); // to File Changed on Disk, when it comes
    QTest::newRow("no outside change") << "none" << QString();
    QTest::newRow("changed, cancel") << "changed"
                                     << "Cancel";
    QTest::newRow("changed, save") << "changed"
                                   << "Save";
    QTest::newRow("deleted, cancel") << "deleted"
                                     << "Cancel";
    QTest::newRow("read-only folder") << "read-only" << QString();
}

// A definition deleted with the map open takes its placed props out of the closed maps; another
// program then changes one of those maps. Undo asks before it puts that map back over the
// change: Cancel keeps the other program's map, Save puts back the map as the delete found it.
void TestPropEditorWindow::deleteUndoAfterAnOutsideChange()
{
    QFETCH(QString, outside);
    QFETCH(QString, answer);
    m_window = m_packs->openWindow();
    const QString harbour = activeFile("data/maps/harbour.qvm.txt");
    const QString definition = activeFile("data/props/ts_crate_big.pb.txt");
    const QByteArray harbourBefore = readFile(harbour);
    // With a map open, the delete becomes part of that map's history, and undoing it there also
    // has to put files back.
    QVERIFY(m_window->openMapWindow(activeFile("data/maps/dock.qvm.txt"), PropPacks::ActiveId));
    QUndoStack *undo = m_window->findChild<QUndoStack *>();
    undo->clear();
    // Only the confirmation needs an answer: after "Yes" the editor closes without a further
    // click.
    ModalSteps steps({ [&](QWidget *dialog) {
        ModalSteps box({ answerBox(static_cast<QString *>(nullptr), "Yes") });
        dialog->findChild<QToolButton *>("deletePropButton")->click();
        QVERIFY(box.done());
    } });
    PropEditor::editPropDef(item("ts_crate_big"));
    QVERIFY(steps.done());
    QVERIFY(!QFile::exists(definition));
    const QByteArray harbourDeleted = readFile(harbour);
    // Shows that the delete did rewrite the closed map; otherwise Undo would have nothing to put
    // back there.
    QVERIFY(harbourDeleted != harbourBefore);

    std::unique_ptr<SaveFailure> readOnly;
    QByteArray theirs;
    // The change builds on the map as the delete left it and adds a description, so the three
    // states of the file (before, deleted from, changed by others) all differ.
    if (outside == "changed") {
        auto map = parsed<ruravor::MapDef>(harbourDeleted);
        map.set_description("Changed by another program.");
        theirs = textOf(map);
        writeFile(harbour, theirs);
    } else if (outside == "deleted") {
        QVERIFY(QFile::remove(harbour));
    } else if (outside == "read-only") {
        // Makes writing in the map's folder fail. Where the system cannot provide that, the row is
        // skipped instead of failing.
        readOnly = std::make_unique<SaveFailure>("read-only", harbour);
        if (!readOnly->ready())
            QSKIP(qPrintable(readOnly->skipReason()));
    }
    SeenBox box;
    {
        // Without an outside change no box is expected and the list is empty. Otherwise exactly
        // one is scripted, whose text is kept for the checks below.
        ModalSteps boxes(outside == "none" ? QList<std::function<void(QWidget *)>>()
                                           : QList<std::function<void(QWidget *)>> {
                                               answerBox(&box, answer.isEmpty() ? "OK" : answer) });
        // A failed Undo leaves the history where it stood: one try.
        const int steps = undo->index();
        // Runs a fixed number of times, taken before the first Undo. A loop that went on while
        // canUndo() holds would not end after a failed Undo, since the index does not move.
        for (int i = 0; i < steps; ++i)
            undo->undo();
        QVERIFY2(boxes.done(), qPrintable(box.text));
    }
    // The expected reason comes from the failure object, so it is read before that object is
    // released. The file checks follow after the release.
    const QString reason = readOnly ? readOnly->expectedReason() : QString();
    readOnly.reset();
    if (outside == "read-only") {
        // The one failed-save box, with a file of the folder and the system's reason; nothing
        // was put back.
        QVERIFY2(box.informative.contains(QDir::toNativeSeparators(QFileInfo(harbour).path()))
                     && box.informative.contains(QRegularExpression(reason)),
                 qPrintable(box.informative));
        // A failed Undo is all or nothing: the map keeps the state the delete gave it and the step
        // stays in the history for another try.
        QCOMPARE(readFile(harbour), harbourDeleted);
        QVERIFY(undo->canUndo());
        return;
    }
    if (outside != "none") {
        QCOMPARE(box.title, QStringLiteral("File Changed on Disk"));
        // Named by its path in its pack.
        QVERIFY2(
            box.text.contains(QDir::toNativeSeparators(QStringLiteral("data/maps/harbour.qvm.txt")))
                && !box.text.contains(QDir::toNativeSeparators(harbour)),
            qPrintable(box.text));
    }
    // The definition is back either way; the map as the answer says.
    QVERIFY(QFile::exists(definition));
    // Three outcomes: no change or Save gives the map as it was before the delete; Cancel after a
    // change keeps the other program's bytes; Cancel after a deletion leaves the map missing.
    if (outside == "none" || answer == "Save")
        QCOMPARE(readFile(harbour), harbourBefore);
    else if (outside == "changed")
        QCOMPARE(readFile(harbour), theirs);
    else
        QVERIFY(!QFile::exists(harbour));
}

void TestPropEditorWindow::renameWithTheMapOpenThen_data()
{
    // undo: in the open map; save: the map; discard: the window closed discarding.
    QTest::addColumn<QString>("then");
    QTest::newRow("undo") << "undo";
    QTest::newRow("save") << "save";
    QTest::newRow("discard") << "discard";
}

// Renames the crate with the dock map open and then goes one of three ways. After each, the open
// map's file and the definition's file must agree on the name.
void TestPropEditorWindow::renameWithTheMapOpenThen()
{
    QFETCH(QString, then);
    m_window = m_packs->openWindow();
    const QString dock = activeFile("data/maps/dock.qvm.txt");
    QVERIFY(m_window->openMapWindow(dock, PropPacks::ActiveId));
    SceneDocument *scene = m_window->sceneDocument();
    MapView *view = m_window->getMapView();
    const QString oldFile = activeFile("data/props/ts_crate_big.pb.txt");
    const QString newFile = activeFile("data/props/ts_crate_huge.pb.txt");
    const QString harbour = activeFile("data/maps/harbour.qvm.txt");
    const QByteArray definition = readFile(oldFile);
    const QByteArray harbourBefore = readFile(harbour);
    const QByteArray dockBefore = readFile(dock);
    // Reads the names from the open map's instances in memory, not from its file, which still has
    // the old name after the rename.
    const auto onTheMap = [&] {
        QStringList names;
        for (const PropInstance *prop : std::as_const(view->sceneMap()->propInstances()))
            names << QString::fromStdString(prop->instanceData()->name());
        return names;
    };

    ModalSteps steps({ [&](QWidget *dialog) {
        rowOf(dialog, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("huge"));
        clickOk(dialog);
    } });
    // Checked before the ways part: the definition's file has moved, the closed harbour map is
    // rewritten and the dock's file is untouched.
    QCOMPARE(PropEditor::editPropDef(item("ts_crate_big")), 1);
    QVERIFY(steps.done());
    // The closed maps follow on disk, the open one in memory as an edit.
    QVERIFY(!QFile::exists(oldFile));
    QVERIFY(QFile::exists(newFile));
    QVERIFY(placedNames(parsed<ruravor::MapDef>(readFile(harbour))).contains("ts_crate_huge@2"));
    QCOMPARE(readFile(dock), dockBefore);
    QCOMPARE(onTheMap(), QStringList { "ts_crate_huge" });
    QVERIFY(scene->isModified());

    // The single Undo has to reach beyond the map: it restores the old definition's file, removes
    // the new one and gives harbour.qvm.txt back its earlier bytes.
    if (then == "undo") {
        // One step in the map takes the whole rename back.
        scene->undoStack()->undo();
        QCOMPARE(readFile(oldFile), definition);
        QVERIFY(!QFile::exists(newFile));
        QCOMPARE(readFile(harbour), harbourBefore);
        QCOMPARE(onTheMap(), QStringList { "ts_crate_big" });
        QVERIFY(!scene->isModified());
        return;
    }
    if (then == "save") {
        QVERIFY(saveScene(m_window->sceneDocument(), activeFile("data/scenes/dock.qvt.txt")));
    } else {
        // Discarding drops the scene's edits but not the rename, whose files are already written.
        // The dock's file must still get the new name, or it would point to a definition that no
        // longer exists.
        QString question;
        ModalSteps discard({ answerBox(&question, "Discard") });
        QVERIFY(m_window->close());
        QVERIFY(discard.done());
        // The scene and view pointers taken above are invalid from here on; the remaining checks
        // read files alone.
        m_window.reset();
    }
    // Either way the open map's file names the definition's new file, which is there.
    const auto saved = parsed<ruravor::MapDef>(readFile(dock));
    // The prop is still at 7, and both its name and its custom property carry the new identifier.
    QCOMPARE(placedNames(saved), QStringList { "ts_crate_huge@7" });
    QCOMPARE(saved.props(0).properties(0).string_value(), std::string("ts_crate_huge"));
    QVERIFY(QFile::exists(newFile));
}

// A recovered editor, beside the window, closed with the window: its Save renames the
// definition in the open map before the window asks about the map, whose file then names the
// new one (a Discard keeps the rename, as it does for a rename made before the close).
void TestPropEditorWindow::recoveredEditorRenamesBeforeTheWindowCloses()
{
    // The recovery copy is made from a separate document first, then opened as an editor beside
    // the window. Closing the window must settle that editor before the map, because the editor's
    // rename changes the map.
    m_window = m_packs->openWindow();
    const QString dock = activeFile("data/maps/dock.qvm.txt");
    QVERIFY(m_window->openMapWindow(dock, PropPacks::ActiveId));
    RecoveryStore *store = RecoveryStore::instance();
    QVERIFY(store && store->isActive());
    RecoveryCopy copy;
    {
        // The scope limits this document's life: what is recovered afterwards comes from the copy,
        // not from an editor document that is still alive.
        PropDefDocument edited;
        edited.setPack(PropPacks::ActiveId, m_packs->activeRoot());
        QString why;
        QVERIFY2(edited.load(activeFile("data/props/ts_crate_big.pb.txt"), &why), qPrintable(why));
        edited.edit(QStringLiteral("Edit Name"), QString(),
                    [&] { edited.mutableDefinition()->set_ui_name("Night Crate"); });
        // The copy is written now and the store flushed, so that the file is there when the folder
        // is listed next.
        edited.recovery()->writeNow();
        store->flush();
        const QDir session(store->sessionFolder());
        // The session folder can hold copies of other documents, so the right one is picked by the
        // edited name, which serves as its title.
        for (const QString &file : session.entryList({ "*.recovery" }, QDir::Files)) {
            if (RecoveryStore::readCopy(session.filePath(file)).title == "Night Crate")
                copy = RecoveryStore::readCopy(session.filePath(file));
        }
        QVERIFY(!copy.path.isEmpty());
    }
    QString why;
    QVERIFY2(DocumentRegistry::instance()->recover(copy, &why), qPrintable(why));
    PropEditor *editor = m_window->findChild<PropEditor *>();
    // A recovered editor is not modal and does not block, so the test can work on its rows
    // directly, without a script.
    QVERIFY(editor && editor->isVisible() && !editor->isModal());
    rowOf(editor, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("huge"));

    SeenBox editorAsked;
    SeenBox mapAsked;
    {
        // The answers are given in this order: the editor's box first, then the map's. Were the
        // window to ask about the map first, the texts checked below would not match.
        DialogScript answers(
            { answerBox(&editorAsked, "Save Changes"), answerBox(&mapAsked, "Discard") });
        const bool closed = m_window->close();
        QVERIFY2(answers.done() && closed, qPrintable(answers.texts().join('\n')));
    }
    QVERIFY2(editorAsked.text.contains("prop definition"), qPrintable(editorAsked.text));
    QVERIFY2(mapAsked.text.contains("scene"), qPrintable(mapAsked.text));
    m_window.reset();
    QVERIFY(QFile::exists(activeFile("data/props/ts_crate_huge.pb.txt")));
    QVERIFY(!QFile::exists(activeFile("data/props/ts_crate_big.pb.txt")));
    // The map was answered with Discard, and its file still names the renamed definition.
    QCOMPARE(placedNames(parsed<ruravor::MapDef>(readFile(dock))),
             QStringList { "ts_crate_huge@7" });
}

void TestPropEditorWindow::savingOneDefinitionLeavesItsFamilyAlone_data()
{
    QTest::addColumn<QString>("texture"); // of both definitions
    // Both definitions use the same image, so anything that identified a definition by its image
    // would take one for the other.
    QTest::newRow("one image family") << "ts/ts_crate_big_n.png";
    QTest::newRow("an image without a folder") << "ts_crate_big_n.png";
}

// Saves one of two definitions that share an image while both are placed in the open map. The map
// must show the new name for the twin and the old one for the crate.
void TestPropEditorWindow::savingOneDefinitionLeavesItsFamilyAlone()
{
    QFETCH(QString, texture);
    m_packs->writeActive("data/props/ts_crate_big.pb.txt", propWithViews("Crate", { texture }));
    m_packs->writeActive("data/props/ts_crate_twin.pb.txt", propWithViews("Twin", { texture }));
    // Replaces the dock map from init with one that places both definitions.
    ruravor::MapDef dock;
    placed(&dock, "ts_crate_big", 1);
    placed(&dock, "ts_crate_twin", 2);
    m_packs->writeActive("data/maps/dock.qvm.txt", dock);
    m_window = m_packs->openWindow();
    QVERIFY(m_window->openMapWindow(activeFile("data/maps/dock.qvm.txt"), PropPacks::ActiveId));
    MapView *view = m_window->getMapView();
    ModalSteps steps({ [&](QWidget *dialog) {
        rowOf(dialog, "propertyBrowser", "Name")->setValue(QStringLiteral("Twin Crate"));
        clickOk(dialog);
    } });
    QCOMPARE(PropEditor::editPropDef(item("ts_crate_twin")), 1);
    QVERIFY(steps.done());
    // Reads each placed prop's definition as the open map holds it, so a refresh that reached the
    // wrong prop would be seen here.
    QMap<QString, QString> shown; // identifier to the definition's name
    for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances()))
        shown.insert(QString::fromStdString(prop->instanceData()->name()),
                     QString::fromStdString(prop->propDef()->ui_name()));
    QCOMPARE(shown,
             (QMap<QString, QString> { { "ts_crate_big", "Crate" },
                                       { "ts_crate_twin", "Twin Crate" } }));
    // The map shows the new definition, but saving a definition is not an edit of the map.
    QVERIFY(!m_window->isWindowModified());
}

void TestPropEditorWindow::saveAsksWhenTheFileChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("answer");
    QTest::newRow("deleted, cancel") << "delete"
                                     << "Cancel";
    QTest::newRow("replaced, cancel") << "replace"
                                      << "Cancel";
    QTest::newRow("renamed, cancel") << "rename"
                                     << "Cancel";
    QTest::newRow("replaced, save") << "replace"
                                    << "Save";
}

// The file is deleted, renamed or replaced while the editor is open, so the save finds something
// other than what was loaded and must ask before writing.
void TestPropEditorWindow::saveAsksWhenTheFileChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, answer);
    m_window = m_packs->openWindow();
    const QString file = activeFile("data/props/ts_crate_big.pb.txt");
    const QString renamed = activeFile("data/props/ts_crate_moved.pb.txt");
    QByteArray left;
    SeenBox question;
    ModalSteps steps({ [&](QWidget *dialog) {
        // Another editor changes the file while this one is open.
        if (change == "delete")
            QFile::remove(file);
        else if (change == "rename")
            QFile::rename(file, renamed);
        else
            m_packs->writeActive("data/props/ts_crate_big.pb.txt",
                                 propWithViews("Someone Else's", { "ts/ts_crate_big_n.png" }));
        // Read after the outside change: this is the state that Cancel has to preserve.
        left = readFile(file);
        rowOf(dialog, "propertyBrowser", "Name")->setValue(QStringLiteral("Mine"));
        ModalSteps box({ [&](QWidget *modal) { answerBox(&question, answer)(modal); } });
        clickOk(dialog);
        QVERIFY(box.done());
        // Cancel returns to the editor, which is then closed by discarding. After Save it has
        // already closed.
        if (dialog->isVisible()) {
            ModalSteps discard({ answerBox(static_cast<QString *>(nullptr), "Discard") });
            dialog->findChild<QDialogButtonBox *>("buttonBox")
                ->button(QDialogButtonBox::Cancel)
                ->click();
        }
    } });
    PropEditor::editPropDef(item("ts_crate_big"));
    QVERIFY(steps.done());
    QCOMPARE(question.title, QStringLiteral("File Changed on Disk"));
    QVERIFY2(question.text.contains("ts_crate_big.pb.txt"), qPrintable(question.text));
    if (answer == "Cancel") {
        QCOMPARE(readFile(file), left);
        // Existence is checked apart from the content: of the three changes, a replacement alone
        // leaves a file at this path, so a cancelled save must not bring the file back in the
        // other two.
        QCOMPARE(QFile::exists(file), change == "replace");
        return;
    }
    // Save puts the editor's version over the other program's.
    QCOMPARE(parsed<ruravor::PropDef>(readFile(file)).ui_name(), std::string("Mine"));
}

// Saves and then renames a definition that lies in a sub-folder. Both times the result has to stay
// in that folder, with no copy appearing directly in data/props.
void TestPropEditorWindow::subFolderDefinitionSavesInPlace()
{
    // A definition below "/data/props" whose identifier has two parts.
    m_packs->writeActive("data/props/street/street_lamp.pb.txt",
                         propWithViews("Lamp", { "ts/ts_wall_brick_n.png" }));
    m_window = m_packs->openWindow();
    const QString lamp = activeFile("data/props/street/street_lamp.pb.txt");
    QString internalName;
    ModalSteps steps({ [&](QWidget *dialog) {
        internalName = rowOf(dialog, "propertyBrowser", "Internal Name")->value().toString();
        rowOf(dialog, "propertyBrowser", "Name")->setValue(QStringLiteral("Street Lamp"));
        clickOk(dialog);
    } });
    QCOMPARE(PropEditor::editPropDef(item("street_lamp")), 1);
    QVERIFY(steps.done());
    // With two parts there is no tileset and category to hold back, so the field shows the whole
    // identifier, and the rename below replaces all of it.
    QCOMPARE(internalName, QStringLiteral("street_lamp"));
    QCOMPARE(parsed<ruravor::PropDef>(readFile(lamp)).ui_name(), std::string("Street Lamp"));
    QVERIFY(!QFile::exists(activeFile("data/props/street_lamp.pb.txt")));

    // Renamed, it stays in its folder and the old file goes.
    ModalSteps rename({ [&](QWidget *dialog) {
        rowOf(dialog, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("street_light"));
        clickOk(dialog);
    } });
    // The item is looked up again, since the first save may have replaced it.
    QCOMPARE(PropEditor::editPropDef(item("street_lamp")), 1);
    QVERIFY(rename.done());
    QVERIFY(!QFile::exists(lamp));
    QCOMPARE(parsed<ruravor::PropDef>(readFile(activeFile("data/props/street/street_light.pb.txt")))
                 .ui_name(),
             std::string("Street Lamp"));
    QVERIFY(!QFile::exists(activeFile("data/props/street_light.pb.txt")));
}

void TestPropEditorWindow::reimportAsksToReplaceTheImage_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<double>("width"); // the north view's measured width; 0: nothing imported
    // The measured width tells which picture the view was made from: the pack's picture gives 1.01
    // and the wide outside one gives 2.01.
    QTest::newRow("keep") << "Keep Pack's Image" << 1.01;
    QTest::newRow("replace") << "Replace Pack's Image" << 2.01;
    QTest::newRow("cancel") << "Cancel" << 0.0;
}

// Imports an image whose name is already in the pack. The editor is used directly instead of being
// run as a dialog, so the state between the import and the save can be checked.
void TestPropEditorWindow::reimportAsksToReplaceTheImage()
{
    QFETCH(QString, answer);
    QFETCH(double, width);
    // An edited copy of the pack's image, twice as wide, with its high-resolution twin.
    const QString edited = m_outside.path() + "/ts_wall_brick_n.png";
    PropPacks::writeImage(edited, wideBoxSprite(Qt::blue));
    // The twin exists outside the pack only. It must come in together with a replacement and stay
    // out when the pack's image is kept.
    PropPacks::writeImage(m_outside.path() + "/ts_wall_brick_n@2x.png", wideBoxSprite(Qt::blue));
    const QString packImage = activeFile("art/ts/ts_wall_brick_n.png");
    const QByteArray old = readFile(packImage);
    m_window = m_packs->openWindow();

    SeenBox question;
    PropDefDocument document;
    document.setPack(PropPacks::ActiveId);
    document.setNew(ruravor::PropDef());
    PropEditor editor(&document, nullptr);
    {
        ModalSteps box({ [&](QWidget *modal) { answerBox(&question, answer)(modal); } });
        editor.importImage(edited);
        QVERIFY(box.done());
    }
    QCOMPARE(question.title, QStringLiteral("Replace Image"));
    QVERIFY2(question.text.contains(packImage), qPrintable(question.text));
    // The view is measured from the image it will show; the pack's files wait for the save.
    const ruravor::PropView *north = editor.findView(ruravor::ORIENTATION_N);
    // A cancelled import makes no north view at all; in the other two rows there must be one.
    QCOMPARE(bool(north), width > 0);
    if (north)
        QCOMPARE(north->render().bounds().width(), float(width));
    // Even after "Replace" the pack's image keeps its bytes and no twin appears before the save.
    QCOMPARE(readFile(packImage), old);
    QVERIFY(!QFile::exists(activeFile("art/ts/ts_wall_brick_n@2x.png")));

    QVERIFY(document.save(activeFile("data/props/ts_wall_brick.pb.txt")));
    // The save carries out the decision for both files: the image is replaced and the twin copied
    // in, or neither.
    QCOMPARE(readFile(packImage), answer.startsWith("Replace") ? readFile(edited) : old);
    QCOMPARE(QFile::exists(activeFile("art/ts/ts_wall_brick_n@2x.png")),
             answer.startsWith("Replace"));
}

void TestPropEditorWindow::replacedImageWaitsForTheSave_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("OK") << "OK" << true;
    // Undo takes the import out of what OK saves, so the image must stay while the definition is
    // still written.
    QTest::newRow("Undo, OK") << "Undo" << false;
    QTest::newRow("Cancel, Discard") << "Cancel" << false;
}

// An image replaced through the editor changes the pack's file at the save, with the
// definition: Undo takes the replacement back, and Cancel leaves every file as it was.
void TestPropEditorWindow::replacedImageWaitsForTheSave()
{
    // Replaces the crate's image in an open editor, checks that the pack's file is unchanged, and
    // then saves, undoes and saves, or cancels.
    QFETCH(QString, then);
    QFETCH(bool, replaced);
    const QString edited = m_outside.path() + "/ts_crate_big_n.png";
    PropPacks::writeImage(edited, wideBoxSprite(Qt::blue));
    const QString packImage = activeFile("art/ts/ts_crate_big_n.png");
    const QString file = activeFile("data/props/ts_crate_big.pb.txt");
    const QByteArray oldImage = readFile(packImage);
    const QByteArray oldFile = readFile(file);
    m_window = m_packs->openWindow();
    // Seen while the dialog is open and compared after it has closed, to prove that measuring used
    // the new image while the pack still had the old one.
    float measured = 0;
    QByteArray imageWhileOpen;
    QString discard;
    ModalSteps steps({ [&](QWidget *dialog) {
        auto *editor = qobject_cast<PropEditor *>(dialog);
        QVERIFY(editor);
        ModalSteps box({ answerBox(static_cast<QString *>(nullptr), "Replace Pack's Image") });
        dropImage(editor, edited);
        QVERIFY(box.done());
        measured = editor->findView(ruravor::ORIENTATION_N)->render().bounds().width();
        imageWhileOpen = readFile(packImage);
        // The import is one named step in the editor's history, which the Undo below takes back
        // whole.
        QCOMPARE(editor->undoStack()->undoText(), QStringLiteral("Import Image"));
        if (then == "Undo") {
            // The box took the activation with it.
            editor->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editor));
            // Focus goes to the dialog itself, so that the shortcut reaches the editor and not a
            // text field with an undo of its own.
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            // The width returns to the 1.0 stored in the crate's definition; it is not measured
            // again from the old image, which would not give a round number.
            QCOMPARE(editor->findView(ruravor::ORIENTATION_N)->render().bounds().width(), 1.0f);
        }
        if (then == "Cancel") {
            ModalSteps question({ answerBox(&discard, "Discard") });
            editor->findChild<QDialogButtonBox *>("buttonBox")
                ->button(QDialogButtonBox::Cancel)
                ->click();
            QVERIFY(question.done());
        } else {
            clickOk(editor);
        }
    } });
    PropEditor::editPropDef(item("ts_crate_big"));
    QVERIFY(steps.done());
    QCOMPARE(measured, 2.01f);
    QCOMPARE(imageWhileOpen, oldImage);
    // After Undo or Cancel the old bytes must be there, after a plain OK those of the outside
    // file.
    QCOMPARE(readFile(packImage), replaced ? readFile(edited) : oldImage);
    if (then == "Cancel") {
        QVERIFY2(discard.contains("discard unsaved changes"), qPrintable(discard));
        QCOMPARE(readFile(file), oldFile);
    } else {
        // OK writes the definition in the Undo row too, although its one edit was taken back.
        QVERIFY(readFile(file) != oldFile);
    }
}

// Imports an image with a high-resolution twin when folders on both paths have ".png" in their
// names. The twin's path must be made by changing the file name, not the first ".png" found in the
// path.
void TestPropEditorWindow::twinStaysInThePack()
{
    // A pack folder and a source folder whose names hold ".png".
    m_packs = std::make_unique<PropPacks>(QStringLiteral("Work.png.d"));
    // These packs replace the ones from init, so the wall, crate and maps written there are not
    // used in this test.
    QDir().mkpath(m_outside.path() + "/Art.png.d");
    const QString source = m_outside.path() + "/Art.png.d/ts_lamp_post_n.png";
    PropPacks::writeImage(source, boxSprite(Qt::gray));
    PropPacks::writeImage(m_outside.path() + "/Art.png.d/ts_lamp_post_n@2x.png",
                          boxSprite(Qt::darkGray));
    m_window = m_packs->openWindow();
    PropDefDocument document;
    document.setPack(PropPacks::ActiveId);
    document.setNew(ruravor::PropDef());
    PropEditor editor(&document, nullptr);
    editor.importImage(source);
    // The import alone copies nothing; the file comes with the save on the next line.
    QVERIFY(!QFileInfo::exists(activeFile("art/ts/ts_lamp_post_n.png")));
    QVERIFY(document.save(activeFile("data/props/ts_lamp_post.pb.txt")));
    // Only the file names change: both land in the pack's art folder at the save.
    QCOMPARE(readFile(activeFile("art/ts/ts_lamp_post_n.png")), readFile(source));
    QCOMPARE(readFile(activeFile("art/ts/ts_lamp_post_n@2x.png")),
             readFile(m_outside.path() + "/Art.png.d/ts_lamp_post_n@2x.png"));
    QVERIFY(!QFileInfo::exists(m_packs->path("packs/Work@2x.png.d")));
    QCOMPARE(editor.definition().views_size(), 2); // north, and west from it mirrored
}

void TestPropEditorWindow::importAsksBeforeChangingTheIdentifier_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("identifier");
    QTest::newRow("keep") << "Keep \"ts_crate_big\""
                          << "ts_crate_big";
    QTest::newRow("change") << "Change Identifier"
                            << "dock_props_bigcrate";
}

// Drops an image named after another prop on the crate. The question decides only about the
// identifier: the image is taken and the prop saved in both rows.
void TestPropEditorWindow::importAsksBeforeChangingTheIdentifier()
{
    QFETCH(QString, answer);
    QFETCH(QString, identifier);
    // The name gives the new identifier: without "_n.png" it reads dock_props_bigcrate, and its
    // first part, "dock", becomes the folder of the image in the pack.
    PropPacks::writeImage(m_outside.path() + "/dock_props_bigcrate_n.png",
                          wideBoxSprite(Qt::darkCyan));
    m_window = m_packs->openWindow();
    SeenBox question;
    ModalSteps steps({ [&](QWidget *dialog) {
        ModalSteps box({ [&](QWidget *modal) { answerBox(&question, answer)(modal); } });
        dropImage(dialog, m_outside.path() + "/dock_props_bigcrate_n.png");
        QVERIFY(box.done());
        clickOk(dialog);
    } });
    QCOMPARE(PropEditor::editPropDef(item("ts_crate_big")), 1);
    QVERIFY(steps.done());
    QCOMPARE(question.title, QStringLiteral("Change Identifier"));
    QVERIFY2(question.text.contains("dock_props_bigcrate")
                 && question.text.contains("ts_crate_big"),
             qPrintable(question.text));
    // The answer decides which file is written: ts_crate_big.pb.txt when the identifier is kept,
    // dock_props_bigcrate.pb.txt when it is changed.
    const auto saved =
        parsed<ruravor::PropDef>(readFile(activeFile("data/props/" + identifier + ".pb.txt")));
    // The north view takes the new image and keeps the flags set on its cells.
    const ruravor::PropView &north = saved.views(0);
    QCOMPARE(QString::fromStdString(north.texture().filename()),
             QStringLiteral("dock/dock_props_bigcrate_n.png"));
    // The grid is still two cells wide, so the four flags 1, 2, 4 and 8 stay on their cells.
    QCOMPARE(north.grid_data().width(), 2);
    QCOMPARE(QList<int>(north.grid_data().flagmap().begin(), north.grid_data().flagmap().end()),
             QList<int>({ 1, 2, 4, 8 }));
}

// An image can be in the art folder without being in what the window read at its start. Importing
// it from there must find the file itself.
void TestPropEditorWindow::packImageNotYetIndexedIsShown()
{
    m_window = m_packs->openWindow();
    // Put into the pack's art folder after the pack was read, then chosen there.
    const QString image = activeFile("art/ts/ts_shed_tin_n.png");
    PropPacks::writeImage(image, boxSprite(Qt::darkMagenta));
    PropDefDocument document;
    document.setPack(PropPacks::ActiveId);
    document.setNew(ruravor::PropDef());
    PropEditor editor(&document, nullptr);
    // A box saying the image cannot be loaded is closed and fails the test below.
    ModalSteps guard({ answerBox(static_cast<QString *>(nullptr)) });
    editor.importImage(image);
    // Here an unused script is the success: no box may have come up during the import.
    QVERIFY(!guard.done());
    auto *north = editor.findChild<PropMapView *>("northView");
    // The cast gives null when the canvas shows something other than a picture.
    auto *picture = dynamic_cast<QGraphicsPixmapItem *>(north->imageItem);
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().size(), QSize(101, 101));
    QVERIFY(editor.findView(ruravor::ORIENTATION_N)->render().bounds().width() > 1.0f);
}

// Opens the editor's browse dialog, notes its folder and name filters, and closes it without
// choosing a file.
void TestPropEditorWindow::browseStartsInTheArtFolder()
{
    m_window = m_packs->openWindow();
    QString folder;
    QStringList filters;
    ModalSteps steps({ [&](QWidget *dialog) {
        // Closes whatever dialog came up, so the test cannot hang. If it was not a file dialog,
        // the folder stays empty and the comparison below fails.
        ModalSteps browse({ [&](QWidget *modal) {
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                folder = files->directory().absolutePath();
                filters = files->nameFilters();
            }
            modal->close();
        } });
        dialog->findChild<QPushButton *>("textureBrowseButton")->click();
        QVERIFY(browse.done());
        // Browsing changed nothing, so Cancel closes the editor without a question, and the result
        // is 0.
        dialog->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
    } });
    QCOMPARE(PropEditor::editPropDef(item("ts_crate_big")), 0);
    QVERIFY(steps.done());
    // Where the crate's image lies; only what an import can use is offered.
    QCOMPARE(folder, QFileInfo(activeFile("art/ts")).absoluteFilePath());
    QCOMPARE(filters, QStringList("PNG Images (*.png)"));
}

void TestPropEditorWindow::importRefusesWhatItCannotUse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    const QString format = "was not imported, and nothing was copied into the content pack";
    QTest::newRow("a JPEG image") << "ts_shed_tin_n.jpg" << format;
    // The suffix is compared with its case: ".PNG" is refused like another format, though the
    // picture itself is the same kind.
    QTest::newRow("an upper-case suffix") << "ts_shed_tin_n.PNG" << format;
    // An accepted name ends in a letter for the orientation, such as "_n" or "_e"; "_x" is none of
    // them and gets a different message.
    QTest::newRow("no orientation letter") << "ts_shed_tin_x.png"
                                           << "is not valid";
}

// Drops an unusable file on the editor and checks that the message names it and that neither the
// pack nor the definition has changed.
void TestPropEditorWindow::importRefusesWhatItCannotUse()
{
    QFETCH(QString, name);
    QFETCH(QString, said);
    m_window = m_packs->openWindow();
    PropPacks::writeImage(m_outside.path() + '/' + name, boxSprite(Qt::darkCyan));
    PropDefDocument document;
    document.setPack(PropPacks::ActiveId);
    document.setNew(ruravor::PropDef());
    PropEditor editor(&document, nullptr);
    // This editor is not run as a dialog, so it is shown by hand, and the drop waits until its
    // window is on the screen.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QString text;
    ModalSteps steps({ answerBox(&text) });
    dropImage(&editor, m_outside.path() + '/' + name);
    QVERIFY(steps.done());
    // The file's name must stand in quotes, so that it can be told from the rest of the sentence.
    QVERIFY2(text.contains(said) && text.contains('"' + name + '"'), qPrintable(text));
    // Nothing lands in the pack, and the prop has no view made from it.
    QVERIFY(QDir(activeFile("art/ts")).entryList({ "ts_shed*" }, QDir::Files).isEmpty());
    QCOMPARE(editor.definition().views_size(), 0);
}

// Lets the write of a renamed definition fail and checks that nothing was half done: the editor
// stays open with the edit, the old definition is still there and the maps keep the old name.
void TestPropEditorWindow::failedSaveKeepsEverything()
{
    m_window = m_packs->openWindow();
    // The new file's place is taken by a folder: the write fails.
    QVERIFY(QDir().mkpath(activeFile("data/props/ts_crate_huge.pb.txt")));
    const QByteArray harbour = readFile(activeFile("data/maps/harbour.qvm.txt"));
    QString critical;
    ModalSteps steps({ [&](QWidget *dialog) {
        rowOf(dialog, "propertyBrowser", "Internal Name")->setValue(QStringLiteral("huge"));
        ModalSteps box({ answerBox(&critical) });
        clickOk(dialog);
        QVERIFY(box.done());
        // The failure must not close the editor, or the user's edit would be lost. It is then
        // discarded here to let the call below return.
        QVERIFY(dialog->isVisible());
        ModalSteps discard({ answerBox(static_cast<QString *>(nullptr), "Discard") });
        dialog->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
        QVERIFY(discard.done());
    } });
    // A save that failed and was then abandoned counts as not saved, hence 0.
    QCOMPARE(PropEditor::editPropDef(item("ts_crate_big")), 0);
    QVERIFY(steps.done());
    QVERIFY2(critical.contains(activeFile("data/props/ts_crate_huge.pb.txt")),
             qPrintable(critical));
    QVERIFY(QFile::exists(activeFile("data/props/ts_crate_big.pb.txt")));
    // Had the maps been rewritten before the failure was noticed, they would name a definition
    // that does not exist.
    QCOMPARE(readFile(activeFile("data/maps/harbour.qvm.txt")), harbour);
}

void TestPropEditorWindow::deleteRemovesInstances()
{
    // P1, X, P2, P3 becomes P1, P3, P2.
    ruravor::MapDef map;
    // The last prop moves into the place of a removed one. Here the crate at 2 goes and the lamp
    // at 4 takes its place, giving 1, 4, 3.
    placed(&map, "ts_barrel", 1);
    placed(&map, "ts_crate_big", 2);
    placed(&map, "ts_barrel", 3);
    placed(&map, "ts_lamp", 4);
    m_packs->writeActive("data/maps/harbour.qvm.txt", map);
    // A scene on disk whose actor is the definition: named in the question, and kept.
    ruravor::SceneDef pier;
    ruravor::PropInstance *actor = pier.add_characters();
    actor->set_name("ts_crate_big");
    // Calling the mutable accessor is enough to make the empty sub-message present in the file;
    // the same goes for the character instance below.
    actor->mutable_gridpoint();
    actor->set_orientation(ruravor::ORIENTATION_N);
    actor->mutable_character_instance();
    m_packs->writeActive("data/scenes/sub/pier.qvt.txt", pier);
    const QByteArray pierText = readFile(activeFile("data/scenes/sub/pier.qvt.txt"));
    m_window = m_packs->openWindow();
    const QByteArray stock = readFile(m_packs->readOnlyRoot() + "/data/maps/stock.qvm.txt");
    QString confirmation;
    QString title;
    ModalSteps steps({ [&](QWidget *dialog) {
        // An edit made before the delete asks nothing more: the definition goes.
        rowOf(dialog, "propertyBrowser", "Name")->setValue(QStringLiteral("Doomed"));
        // The title is read before answering, as the answer closes the box.
        ModalSteps confirm({ [&](QWidget *modal) {
            title = modal->windowTitle();
            answerBox(&confirmation, "Yes")(modal);
        } });
        dialog->findChild<QToolButton *>("deletePropButton")->click();
        QVERIFY(confirm.done());
    } });
    // Opened through the library and not by a direct call, because the library's own list is
    // checked afterwards.
    m_window->findChild<AssetLibraryView *>("assetLibraryView")->editItem(item("ts_crate_big"));
    QVERIFY(steps.done());
    QVERIFY2(confirmation.startsWith("Do you want to permanently delete this Prop Def?"),
             qPrintable(confirmation));
    // Titled, and every file by its path in its pack.
    QCOMPARE(title, QStringLiteral("Delete Prop Definition"));
    QVERIFY2(confirmation.contains(QDir::toNativeSeparators("data/props/ts_crate_big.pb.txt")),
             qPrintable(confirmation));
    QVERIFY2(confirmation.contains(QDir::toNativeSeparators("data/scenes/sub/pier.qvt.txt")
                                   + " (1 placed)"),
             qPrintable(confirmation));
    // Paths are given relative to the pack, so its root folder must not appear anywhere in the
    // question.
    QVERIFY2(!confirmation.contains(m_packs->activeRoot()), qPrintable(confirmation));
    QCOMPARE(readFile(activeFile("data/scenes/sub/pier.qvt.txt")), pierText);
    QVERIFY(!QFile::exists(activeFile("data/props/ts_crate_big.pb.txt")));
    // The library follows: the deleted prop is no longer listed.
    QVERIFY(!item("ts_crate_big"));
    QCOMPARE(
        placedNames(parsed<ruravor::MapDef>(readFile(activeFile("data/maps/harbour.qvm.txt")))),
        QStringList({ "ts_barrel@1", "ts_lamp@4", "ts_barrel@3" }));
    QCOMPARE(placedNames(parsed<ruravor::MapDef>(readFile(activeFile("data/maps/other.qvm.txt")))),
             QStringList({ "ts_barrel@1", "ts_crate_big_x@4", "ts_barrel@3" }));
    // The binary map stays binary; the read-only pack's map is not touched.
    ruravor::MapDef cellar;
    QVERIFY(
        cellar.ParseFromString(readFile(activeFile("data/maps/cellar.qvm.bytes")).toStdString()));
    // The crate at 5 was first of two props; the barrel at 6 is the one left.
    QCOMPARE(placedNames(cellar), QStringList({ "ts_barrel@6" }));
    QCOMPARE(readFile(m_packs->readOnlyRoot() + "/data/maps/stock.qvm.txt"), stock);
}

// Must be called with the caller's pointer set to null. A QVERIFY that fails in here returns from
// this helper alone, so callers check the pointer before they go on.
void TestPropEditorWindow::openDockWithCrateSelected(PropInstance **crate)
{
    m_window = m_packs->openWindow();
    QVERIFY(m_window->openMapWindow(activeFile("data/maps/dock.qvm.txt"), PropPacks::ActiveId));
    MapView *view = m_window->getMapView();
    PropInstance *found = nullptr;
    for (PropInstance *instance : std::as_const(view->sceneMap()->propInstances()))
        if (instance->instanceData()->name() == "ts_crate_big")
            found = instance;
    // The prop must have a tile in the view, since the selection below is made by tile.
    QVERIFY(found && mapTileOf(found));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The action that edits the active prop works on the selection, and the key presses of the
    // undo test need the map to have the focus.
    view->selectItems({ mapTileOf(found) });
    view->setFocus();
    QCOMPARE(QApplication::focusWidget(), view);
    // Only a window that got this far is the caller's.
    *crate = found;
}

// Opens the editor from the map's selection instead of the library. The title shows that the
// selected prop's definition was loaded; Cancel needs no answer because nothing was edited.
void TestPropEditorWindow::editActiveProp()
{
    PropInstance *crate = nullptr;
    openDockWithCrateSelected(&crate);
    QVERIFY(crate);
    MapView *view = m_window->getMapView();
    QString title;
    ModalSteps steps({ [&](QWidget *dialog) {
        title = dialog->windowTitle();
        dialog->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
    } });
    m_window->findChild<QAction *>("actionEdit_Active_Prop")->trigger();
    QVERIFY(steps.done());
    QCOMPARE(title, QStringLiteral("Prop Editor - Crate[*]"));
    view->clearSelection();
}

// Steps taken back before Save are not written; the rest is.
void TestPropEditorWindow::undoneEditsAreNotSaved()
{
    // Makes three edits and undoes two, so that OK must save the definition at step 1 of 3 and not
    // the latest state.
    m_window = m_packs->openWindow();
    ContentPackItem *crate = item("ts_crate_big");
    QVERIFY(crate);
    auto *library = m_window->findChild<AssetLibraryView *>("assetLibraryView");
    ModalSteps steps({ [&](QWidget *dialog) {
        auto *editor = qobject_cast<PropEditor *>(dialog);
        QVERIFY(editor);
        typeInto(editor, "propertyBrowser", "Name", "Big Crate");
        typeInto(editor, "propertyBrowser", "Group", "Boxes");
        editor->findChild<QToolButton *>("northTextureRemove")->click();
        QCOMPARE(editor->undoStack()->count(), 3);
        // Leaves the text field, so that the shortcut undoes the editor's steps and not typing in
        // the field.
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        // The Name edit remains done, so the editor still counts as modified; Group and the
        // removed view are taken back.
        QCOMPARE(editor->undoStack()->index(), 1);
        QVERIFY(editor->isWindowModified());
        clickOk(editor);
    } });
    library->editItem(crate);
    QVERIFY(steps.done());

    const auto saved =
        parsed<ruravor::PropDef>(readFile(activeFile("data/props/ts_crate_big.pb.txt")));
    QCOMPARE(saved.ui_name(), std::string("Big Crate"));
    // The group was empty before the edit, and both views are back with the grid at its width of
    // 2.
    QCOMPARE(saved.ui_group(), std::string());
    QCOMPARE(saved.views_size(), 2);
    QCOMPARE(saved.views(0).grid_data().width(), 2);
}

// Undo and Redo in the prop editor, by its keys or the window's Edit menu, act on the prop
// definition only: the map behind keeps its edits and its history.
void TestPropEditorWindow::undoKeysStayInThePropEditor()
{
    // Gives the map an undoable step first, then undoes and redoes in the editor. The map's
    // history index and the crate's position must not move, even when the editor has nothing left
    // to undo.
    PropInstance *crate = nullptr;
    openDockWithCrateSelected(&crate);
    QVERIFY(crate);
    MapView *view = m_window->getMapView();
    auto *sceneSteps = m_window->sceneDocument()->undoStack();
    QVERIFY(sceneSteps);
    // Moves the selected crate, which leaves a step in the map's history that a stray Undo would
    // take back.
    QTest::keyClick(view, Qt::Key_Right);
    QVERIFY(sceneSteps->canUndo());
    const int sceneIndex = sceneSteps->index();
    // A copy, not a reference, so a later move of the crate would show in the comparison at the
    // end.
    const QVector3 moved = crate->position();
    QAction *windowUndo = m_window->findChild<QAction *>("actionUndo");
    QAction *windowRedo = m_window->findChild<QAction *>("actionRedo");

    std::string name;
    ModalSteps steps({ [&](QWidget *dialog) {
        auto *editor = qobject_cast<PropEditor *>(dialog);
        QVERIFY(editor);
        // Waits until the editor is the active window, since the shortcuts below depend on it.
        QTRY_VERIFY(QApplication::activeWindow() == editor);
        rowOf(editor, "propertyBrowser", "Name")->setValue(QStringLiteral("Big Crate"));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        // Kept for the check after the dialog has closed: the shortcut has returned the name to
        // "Crate" while the map's index stood still.
        name = editor->propDef->ui_name();
        QCOMPARE(sceneSteps->index(), sceneIndex);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->propDef->ui_name(), std::string("Big Crate"));
        // The window's Edit menu follows the focused editor.
        QTRY_VERIFY(windowUndo->isEnabled());
        // The redo by Ctrl+Shift+Z has just used up the one undone step, so the menu offers Undo
        // but no Redo.
        QVERIFY(!windowRedo->isEnabled());
        windowUndo->trigger();
        QCOMPARE(editor->propDef->ui_name(), std::string("Crate"));
        QVERIFY(windowRedo->isEnabled());
        QVERIFY(!editor->isWindowModified());
        // Nothing left to take back: the map's history stays out of reach.
        QVERIFY(!windowUndo->isEnabled());
        // With the editor's history at its start, the key must do nothing, not fall through to the
        // map's step.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sceneSteps->index(), sceneIndex);
        // The edit was undone, so the editor closes without a question about unsaved changes.
        editor->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
    } });
    m_window->findChild<QAction *>("actionEdit_Active_Prop")->trigger();
    QVERIFY(steps.done());
    QCOMPARE(name, std::string("Crate"));
    // Checked again after closing, in case leaving the editor gave the map a step or took one
    // back.
    QCOMPARE(sceneSteps->index(), sceneIndex);
    QCOMPARE(crate->position(), moved);
    view->clearSelection();
}

QTEST_MAIN(TestPropEditorWindow)
#include "tst_propeditorwindow.moc"
