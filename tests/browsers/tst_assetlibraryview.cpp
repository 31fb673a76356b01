/*
 * Checks the asset library dock inside a real main window, against packs written to disk for each
 * test. A test may first add files or install BrowserHooks callbacks in place of the editors and
 * the mesher, then opens the window, drives the dock through its actions, widgets and slots, and
 * compares the rows shown, the current asset or the files on disk. Tests of filters and columns
 * read the tree through its proxy model, while the edit and mesh tests record what the hooks were
 * given. The window has to be open before a helper that looks up the dock is used.
 */
#include "assetlibraryview.h"
#include "browserfixtures.h"
#include "browserhooks.h"
#include "contentitemfilterproxymodel.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "propdefdocument.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

namespace {

// Makes one view per texture, in the order given, so a definition without textures has no views
// and gives the mesher nothing to do. Tests also pass the same arguments again and compare textOf
// of the result with a file, to show that the file was not rewritten.
ruravor::PropDef prop(const char *name, const QStringList &tags = {},
                      const QStringList &textures = {})
{
    ruravor::PropDef def;
    def.set_ui_name(name);
    for (const QString &tag : tags)
        def.add_ui_tag(tag.toStdString());
    for (const QString &texture : textures)
        def.add_views()->mutable_texture()->set_filename(texture.toStdString());
    return def;
}

} // namespace

// Qt Test runs the private slots in the order declared here, with init and cleanup around each
// test and around each row of a data-driven one. A test therefore starts with fresh packs, no
// hooks of its own yet and no window, and does not depend on the tests before it.
class TestAssetLibraryView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void tagAndTypeSlots();
    void prefixBoxLists();
    void refreshKeepsCurrentAsset();
    void iconSizesSurviveReload();
    void columnsFitWhatTheyShow();
    void groupIsWhatTheFileStates();
    void editAsset();
    void newProp();
    void dragData();
    void meshRun();
    void meshRunCancelled();
    void meshRunAfterAnOutsideChange_data();
    void meshRunAfterAnOutsideChange();
    void meshRunOfAnOpenDefinition();
    void meshesNeedAMesher();

private:
    AssetLibraryView *view() const
    {
        // Looks the dock up anew on each call, so no pointer to it is kept after cleanup destroys
        // the window. It dereferences m_window, so openWindow must have run first.
        return m_window->findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView"));
    }
    template<typename T> T *child(const char *name) const
    {
        return view()->findChild<T *>(QLatin1String(name));
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QTreeView *tree() const { return child<QTreeView>("treeView"); }
    // What the column's cells need, as the tree measures them.
    int cellsWidth(int column) const
    {
        // QTreeView makes sizeHintForColumn protected, while it is public in QAbstractItemView;
        // the cast to the base makes the call possible, and being virtual it still reaches the
        // tree's own measurement.
        return static_cast<QAbstractItemView *>(tree())->sizeHintForColumn(column);
    }
    // The ids of the rows the list shows, sorted.
    QStringList shownIds() const;
    void makeCurrent(const QString &id);
    QString currentId() const;
    // Covers text props of the active pack only; files of the binary pack are reached through
    // binaryRoot.
    QString propFile(const QString &name) const
    {
        return m_packs->activeRoot() + "/data/props/" + name + ".pb.txt";
    }

    // Declared before the window so that member destruction, which runs in reverse order, also
    // ends the window before its folder is deleted.
    std::unique_ptr<BrowserPacks> m_packs;
    std::unique_ptr<MainWindow> m_window;
    // Texture file name and threshold of each mesher call, in call order. Only the hooks of
    // meshRun and meshRunCancelled add to it.
    QList<QPair<QString, int>> m_meshCalls;
};

// Walks the rows of the proxy, so what the filters hide is left out, and maps each row to the
// source model to reach its item. The sort is case-sensitive, which puts upper case first:
// Interior_Doors_Iron comes before crate. Expected lists have to be written in that order,
// whatever order the tree itself shows.
QStringList TestAssetLibraryView::shownIds() const
{
    QStringList ids;
    QAbstractItemModel *model = tree()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(view()
                       ->getContentPackModel()
                       ->itemFromIndex(static_cast<QSortFilterProxyModel *>(model)->mapToSource(
                           model->index(row, 0)))
                       ->id);
    ids.sort();
    return ids;
}

// Takes the plain id, without the pack part, and picks the first row that has it. An id that the
// filters hide is not found and fails the test.
void TestAssetLibraryView::makeCurrent(const QString &id)
{
    auto *proxy = static_cast<QSortFilterProxyModel *>(tree()->model());
    for (int row = 0; row < proxy->rowCount(); ++row) {
        // Columns 0 and 1 are hidden, so the current index is put in column 2, the first one the
        // user sees.
        const QModelIndex index = proxy->index(row, 2);
        if (view()->getContentPackModel()->itemFromIndex(proxy->mapToSource(index))->id == id) {
            tree()->setCurrentIndex(index);
            return;
        }
    }
    QFAIL(qPrintable("no row " + id));
}

// Gives the full id, pack id and asset id joined by two bars, as in basebin01||door_heavy, or an
// empty string when there is no current item.
QString TestAssetLibraryView::currentId() const
{
    const ContentPackItem *item = view()->getCurrentItem();
    return item ? item->getFullId() : QString();
}

// Leaves the window closed on purpose: a test can still write more files or set its hooks before
// the library reads the packs.
void TestAssetLibraryView::init()
{
    BrowserHooks::reset();
    m_meshCalls.clear();
    m_packs = std::make_unique<BrowserPacks>();
    // The ids differ in case, number of parts and spaces so that the filter tests can tell rules
    // apart. Tag "X" here and "x" on the iron doors differ only in case, and the two and four
    // textures give the mesh tests distinct counts.
    m_packs->writeActive("data/props/crate.pb.txt", prop("Crate", { "X" }, { "a.png", "b.png" }));
    m_packs->writeActive(
        "data/props/Interior_Doors_Iron.pb.txt",
        prop("Iron", { "x", "metal" }, { "i1.png", "i2.png", "i3.png", "i4.png" }));
    m_packs->writeActive("data/props/street_doors_oak.pb.txt", prop("Oak"));
    m_packs->writeActive("data/props/Old Town_misc_Lamp.pb.txt", prop("Lamp"));
    // A character gives the type filter something that is not a prop. The scene written next
    // appears in none of the expected lists, so scenes are not assets of this dock.
    m_packs->writeActive("data/chars/guard_captain.ch_inst.txt", ruravor::CharacterInstance());
    m_packs->writeActive("data/scenes/dockside.qvt.txt", ruravor::SceneDef());
    m_packs->writeBinary("data/props/door_heavy.pb.bytes", prop("Heavy Door", {}, { "h.png" }));
}

// The window goes first, while the pack folder still exists; resetting m_packs then deletes that
// folder. The hooks are cleared because some of them refer to local variables of the test that has
// just ended.
void TestAssetLibraryView::cleanup()
{
    m_window.reset();
    m_packs.reset();
    BrowserHooks::reset();
}

// Each row gives a prefix to pick, text to type, the name of a pack to uncheck and the ids that
// should remain, in the order shownIds sorts them.
void TestAssetLibraryView::filters_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("uncheckedPack");
    QTest::addColumn<QStringList>("shown");

    // Seven assets: five from the active pack, door_heavy from the binary pack and zbarrel from
    // the archive.
    const QStringList all = { "Interior_Doors_Iron", "Old Town_misc_Lamp", "crate",  "door_heavy",
                              "guard_captain",       "street_doors_oak",   "zbarrel" };
    const QStringList doors = { "Interior_Doors_Iron", "door_heavy", "street_doors_oak" };
    QTest::newRow("everything") << "<All>"
                                << ""
                                << "" << all;
    QTest::newRow("a word in any case") << "<All>"
                                        << "DOOR"
                                        << "" << doors;
    QTest::newRow("a word between runs of spaces") << "<All>"
                                                   << "  door   "
                                                   << "" << doors;
    // Words are combined with "and": three ids contain "door", but only Interior_Doors_Iron
    // contains "iron" as well.
    QTest::newRow("two words") << "<All>"
                               << "door iron"
                               << "" << QStringList { "Interior_Doors_Iron" };
    QTest::newRow("the type column is never searched") << "<All>"
                                                       << "PropDef"
                                                       << "" << QStringList();
    // No id contains these words. The match comes from the pack name Base Bin, and door_heavy is
    // the one asset in that pack.
    QTest::newRow("a pack name") << "<All>"
                                 << "base bin"
                                 << "" << QStringList { "door_heavy" };
    // The prefix matches a whole part of the id in any case, so "Doors" finds street_doors_oak. It
    // does not find door_heavy, whose part is "door".
    QTest::newRow("category prefix")
        << "Doors"
        << ""
        << "" << QStringList { "Interior_Doors_Iron", "street_doors_oak" };
    QTest::newRow("prefix and word") << "Doors"
                                     << "oak"
                                     << "" << QStringList { "street_doors_oak" };
    QTest::newRow("two-word group needs both words") << "Old Town"
                                                     << ""
                                                     << "" << QStringList { "Old Town_misc_Lamp" };
    QTest::newRow("unchecked dependency")
        << "<All>"
        << "door"
        << "Base Bin" << QStringList { "Interior_Doors_Iron", "street_doors_oak" };
    // The first six entries of the full list are everything but zbarrel, the last one and the only
    // asset of the Zipped pack.
    QTest::newRow("unchecked archive pack") << "<All>"
                                            << ""
                                            << "Zipped" << QStringList(all.mid(0, 6));
}

// Applies the prefix, the text and the pack choice one after another without clearing any, so the
// final list shows how they combine.
void TestAssetLibraryView::filters()
{
    QFETCH(QString, prefix);
    QFETCH(QString, typed);
    QFETCH(QString, uncheckedPack);
    QFETCH(QStringList, shown);

    m_window = m_packs->openWindow();
    auto *box = child<QComboBox>("prefixComboBox");
    QCOMPARE(box->currentText(), QStringLiteral("<All>"));
    box->setCurrentIndex(box->findText(prefix));
    QTest::keyClicks(child<QLineEdit>("filterLineEdit"), typed);
    if (!uncheckedPack.isEmpty()) {
        // The menu lists packs by display name, not by id, so the table says "Base Bin" rather
        // than basebin01.
        QMenu *menu = child<QToolButton>("filterToolButton")->menu();
        QAction *entry = nullptr;
        for (QAction *candidate : menu->actions()) {
            if (candidate->text() == uncheckedPack)
                entry = candidate;
        }
        QVERIFY(entry && entry->isChecked());
        // Unchecks, checks again and unchecks once more. The middle step has to bring back at
        // least as many rows, which shows that the entry works in both directions, and the last
        // leaves the pack unchecked for the comparison below.
        entry->trigger();
        QCOMPARE(shownIds(), shown);
        entry->trigger();
        QVERIFY(shownIds().size() >= shown.size());
        entry->trigger();
    }
    QCOMPARE(shownIds(), shown);
}

// Calls the filter slots directly by name. Each call flips one value: the first turns it on and a
// second call with the same value turns it off again.
void TestAssetLibraryView::tagAndTypeSlots()
{
    m_window = m_packs->openWindow();
    const QStringList all = shownIds();
    auto toggle = [this](const char *slot, const QString &value) {
        // invokeMethod returns false when no slot has this name and signature, so a renamed slot
        // fails here at run time and not when compiling.
        QVERIFY(QMetaObject::invokeMethod(view(), slot, Q_ARG(QString, value)));
    };

    // Crate is found although its tag is written "X", because the comparison uses the lower-cased
    // item value.
    toggle("tagFilter_stateChanged", "x");
    QCOMPARE(shownIds(), QStringList({ "Interior_Doors_Iron", "crate" }));
    toggle("tagFilter_stateChanged", "x");
    QCOMPARE(shownIds(), all);
    // Item values are lower-cased, the tags themselves are not.
    toggle("tagFilter_stateChanged", "X");
    QCOMPARE(shownIds(), QStringList());
    toggle("tagFilter_stateChanged", "X");

    // The type filter works the other way round from the tag filter: a toggled type is hidden.
    // With the props gone, the character is the only row left.
    toggle("typeFilter_stateChanged", "ruravor.PropDef");
    QCOMPARE(shownIds(), QStringList({ "guard_captain" }));
    // A type that no item has changes nothing, and it stays toggled to the end without affecting
    // the last comparison.
    toggle("typeFilter_stateChanged", "ruravor.NoSuchType");
    QCOMPARE(shownIds(), QStringList({ "guard_captain" }));
    toggle("typeFilter_stateChanged", "ruravor.PropDef");
    QCOMPARE(shownIds(), all);

    // A reload empties the tag filter.
    toggle("tagFilter_stateChanged", "metal");
    QCOMPARE(shownIds(), QStringList({ "Interior_Doors_Iron" }));
    m_window->reloadProjectData();
    QCOMPARE(shownIds(), all);
}

// The box offers the parts of the ids split at underscores, except the last part. Old
// Town_misc_Lamp gives "Old Town" and "misc", while crate and zbarrel have one part and give
// nothing. "Characters" is part of no id in these packs.
void TestAssetLibraryView::prefixBoxLists()
{
    m_window = m_packs->openWindow();
    auto *box = child<QComboBox>("prefixComboBox");
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    // Distinct, upper case first, and "door" of one item beside "doors" of another.
    QCOMPARE(texts,
             QStringList({ "<All>", "Characters", "Doors", "Interior", "Old Town", "door", "doors",
                           "guard", "misc", "street" }));
}

// A refresh has to find the current asset again by its identity and not by its row number, since
// rows may be added or removed in between.
void TestAssetLibraryView::refreshKeepsCurrentAsset()
{
    m_window = m_packs->openWindow();
    makeCurrent("door_heavy");
    QCOMPARE(currentId(), QStringLiteral("basebin01||door_heavy"));
    // A new row that sorts first moves the current one.
    m_packs->writeActive("data/props/aaa_first.pb.txt", prop("Aaa"));
    action("actionRefresh")->trigger();
    QVERIFY(shownIds().contains("aaa_first"));
    QCOMPARE(currentId(), QStringLiteral("basebin01||door_heavy"));

    // An asset that is gone leaves no current row.
    makeCurrent("aaa_first");
    QVERIFY(QFile::remove(propFile("aaa_first")));
    action("actionRefresh")->trigger();
    QCOMPARE(currentId(), QString());
}

// A reload must keep the chosen icon size and the column width that belongs to it: 160 at the
// start, 180 for medium and 260 for large icons.
void TestAssetLibraryView::iconSizesSurviveReload()
{
    m_window = m_packs->openWindow();
    // The invalid size is what Qt reports when no icon size has been set, so the tree starts with
    // the style's default.
    QCOMPARE(tree()->iconSize(), QSize(-1, -1));
    QCOMPARE(tree()->columnWidth(2), 160);
    QVERIFY(tree()->isColumnHidden(0) && tree()->isColumnHidden(1));

    action("actionLarge_Icons")->trigger();
    QCOMPARE(tree()->iconSize(), QSize(120, 120));
    QCOMPARE(tree()->columnWidth(2), 260);
    // The window keeps the choice as a number, 2 for large and 1 for medium.
    QCOMPARE(m_window->getAssetLibraryIconSize(), 2);
    m_window->reloadProjectData();
    QCOMPARE(tree()->iconSize(), QSize(120, 120));
    QCOMPARE(tree()->columnWidth(2), 260);

    action("actionMedium_Icons")->trigger();
    QCOMPARE(tree()->iconSize(), QSize(40, 40));
    QCOMPARE(tree()->columnWidth(2), 180);
    QCOMPARE(m_window->getAssetLibraryIconSize(), 1);
}

// The layout's widths are the least a column takes: a longer name, tag or pack name widens
// its column rather than being cut short, at every icon size.
void TestAssetLibraryView::columnsFitWhatTheyShow()
{
    // The name has to need more than 260 pixels, the widest fixed width of column 2, and the tag
    // more than 60, or the test would pass on the fixed widths alone.
    m_packs->writeActive("data/props/dockside_misc_lamp.pb.txt",
                         prop("Dockside Harbour Street Lamp, Wrought Iron",
                              { "a tag long enough to be cut at sixty pixels" }));
    m_window = m_packs->openWindow();
    for (const char *size : { "actionSmall_Icons", "actionMedium_Icons", "actionLarge_Icons" }) {
        action(size)->trigger();
        for (int column = 2; column <= 6; ++column) {
            if (tree()->isColumnHidden(column))
                continue;
            // Two bounds hold for each visible column: at least what its cells need, and at least
            // the base width of 160 for the name or 60 for the others.
            QVERIFY2(tree()->columnWidth(column) >= cellsWidth(column),
                     qPrintable(QStringLiteral("%1, column %2").arg(size).arg(column)));
            QVERIFY(tree()->columnWidth(column) >= (column == 2 ? 160 : 60));
        }
    }
    // The loop ends with large icons, whose base width is 260, so anything wider must come from
    // the long name.
    QVERIFY(tree()->columnWidth(2) > 260);
    m_window->reloadProjectData();
    QVERIFY(tree()->columnWidth(2) >= cellsWidth(2));
}

// A part of an identifier is no group a user gave: the column shows the definition's group
// or the character's team, and nothing for a file that states neither.
void TestAssetLibraryView::groupIsWhatTheFileStates()
{
    // The id contains "dockside" as well, but in lower case; the expected "Dockside" can therefore
    // only come from the group set in the definition.
    ruravor::PropDef grouped = prop("Barrel");
    grouped.set_ui_group("Dockside");
    m_packs->writeActive("data/props/props_dockside_barrel.pb.txt", grouped);
    ruravor::CharacterInstance guard;
    guard.set_team_id("Guards");
    m_packs->writeActive("data/chars/dock_guard.ch_inst.txt", guard);
    m_window = m_packs->openWindow();

    QVERIFY(!tree()->isColumnHidden(3));
    // Maps the id in hidden column 1 to the group text in column 3, so the check does not depend
    // on the row order.
    QMap<QString, QString> groups;
    const QAbstractItemModel *model = tree()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        groups.insert(model->index(row, 1).data().toString(),
                      model->index(row, 3).data().toString());
    QCOMPARE(groups.value("props_dockside_barrel"), QStringLiteral("Dockside"));
    QCOMPARE(groups.value("dock_guard"), QStringLiteral("Guards"));
    for (const char *id : { "street_doors_oak", "guard_captain", "Old Town_misc_Lamp" }) {
        // QMap::value returns an empty string for a missing key too, so without this check an
        // asset that is not listed would pass as one without a group.
        QVERIFY(groups.contains(id));
        QCOMPARE(groups.value(id), QString());
    }
}

// Stands in for both editors with hooks that record what they were asked to edit, and checks which
// editor opens and how the list follows the result: 0 for the crate, 1 for the character and 2 for
// the deleted prop.
void TestAssetLibraryView::editAsset()
{
    QList<QString> edits;
    BrowserHooks &hooks = BrowserHooks::instance();
    hooks.editPropDef = [&](ContentPackItem *item) {
        edits.append("prop " + item->getFullId());
        // The editor's delete removes the file and ends with a result of its own.
        if (item->id == QLatin1String("street_doors_oak")) {
            QFile::remove(item->getFilePath());
            return 2;
        }
        return 0;
    };
    // The character hook also receives the id of the active pack, which the prop hook does not.
    hooks.editCharacterInstance = [&edits](ContentPackItem *item, const QString &packId) {
        edits.append("char " + item->id + " " + packId);
        return 1;
    };
    m_window = m_packs->openWindow();
    QAction *edit = action("actionEdit_Asset");

    // No current asset: nothing opens.
    edit->trigger();
    QVERIFY(edits.isEmpty());

    makeCurrent("crate");
    QVERIFY(edit->isEnabled());
    edit->trigger();
    QCOMPARE(edits, QStringList({ "prop harbour01||crate" }));

    // A character instance opens in its editor from Edit Asset as from a double click; its
    // accepted dialog refreshes.
    makeCurrent("guard_captain");
    QVERIFY(edit->isEnabled());
    edit->trigger();
    QCOMPARE(edits.last(), QStringLiteral("char guard_captain harbour01"));
    // The last entry of edits is the same before and after this call, so the comparison that
    // follows checks the editor and its arguments; the one after it checks that the refresh kept
    // the character current.
    QVERIFY(QMetaObject::invokeMethod(view(), "on_treeView_doubleClicked",
                                      Q_ARG(QModelIndex, tree()->currentIndex())));
    QCOMPARE(edits.last(), QStringLiteral("char guard_captain harbour01"));
    QCOMPARE(currentId(), QStringLiteral("harbour01||guard_captain"));

    // After a delete the list no longer shows the prop.
    makeCurrent("street_doors_oak");
    edit->trigger();
    QCOMPARE(edits.last(), QStringLiteral("prop harbour01||street_doors_oak"));
    QVERIFY(!shownIds().contains("street_doors_oak"));
}

// The action must hand the editor an empty definition, the active pack's id and the main window as
// parent, and must list the new prop without a separate refresh.
void TestAssetLibraryView::newProp()
{
    bool wasEmpty = false;
    QString packId;
    QWidget *parent = nullptr;
    BrowserHooks::instance().newPropDef = [&](ruravor::PropDef *definition, const QString &id,
                                              QWidget *window) {
        // A message that serializes to zero bytes has no field set, so this covers every field of
        // the definition at once.
        wasEmpty = definition->ByteSizeLong() == 0;
        packId = id;
        parent = window;
        // As the editor's OK does: the new prop is saved.
        definition->set_ui_name("Fresh");
        // The file must exist before the hook returns, because the library looks for new files
        // after the editor reports 1.
        writeFile(propFile("fresh"), textOf(*definition));
        return 1;
    };
    m_window = m_packs->openWindow();
    action("actionNew_Prop")->trigger();
    QVERIFY(wasEmpty);
    QCOMPARE(packId, BrowserPacks::ActiveId);
    QCOMPARE(parent, m_window.get());
    QVERIFY(shownIds().contains("fresh"));
}

// Fixes the exact bytes of a dragged asset, since the receiver decodes them with QDataStream.
// createMimeData is static, so no window is needed, and the caller owns the returned object.
void TestAssetLibraryView::dragData()
{
    const QString fullId = QStringLiteral("harbour01||crate_ab");
    QCOMPARE(fullId.size(), 19);
    std::unique_ptr<QMimeData> mime(AssetLibraryView::createMimeData(fullId));
    QCOMPARE(mime->formats(), QStringList({ "application/x-dnditemdata" }));

    // QDataStream writes a QString as a big-endian 32-bit count of bytes, then the UTF-16 units,
    // high byte first. The 19 characters take 38 bytes, hexadecimal 26, and with the 4 bytes of
    // the count that makes 42. Each character here is ASCII, so its high byte is zero.
    QByteArray expected = QByteArray::fromHex("00000026");
    for (const QChar c : fullId)
        expected.append('\0').append(char(c.unicode()));
    QCOMPARE(mime->data("application/x-dnditemdata"), expected);
    QCOMPARE(expected.size(), 42);

    // Read back as the map view reads it.
    QByteArray bytes = mime->data("application/x-dnditemdata");
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QString read;
    stream >> read;
    QCOMPARE(read, fullId);

    // Text beyond Latin-1 keeps its UTF-16 code units.
    std::unique_ptr<QMimeData> wide(
        AssetLibraryView::createMimeData(QStringLiteral("p||\u00e9\U0001F600")));
    QCOMPARE(wide->data("application/x-dnditemdata").toHex(),
             QByteArray("0000000c"
                        "0070"
                        "007c"
                        "007c"
                        "00e9"
                        "d83dde00"));
}

// Runs the mesher over the active pack and checks both sides: its props with textures are saved
// with meshes, while the dependencies stay as they were, byte for byte.
void TestAssetLibraryView::meshRun()
{
    BrowserHooks::instance().generateImageMesh = [this](ruravor::PropView *view, int threshold) {
        m_meshCalls.append({ QString::fromStdString(view->texture().filename()), threshold });
        view->mutable_mesh()->set_meshfile("made");
    };
    // The heavy door and the archived barrel both have a texture, so they would be meshed if the
    // run did not stop at the active pack.
    const QByteArray dependencyBytes =
        readFile(m_packs->binaryRoot() + "/data/props/door_heavy.pb.bytes");
    const QByteArray archiveBytes = readFile(m_packs->zipRoot());
    m_window = m_packs->openWindow();
    QVERIFY(action("actionGenerateImageMeshes")->isEnabled());
    action("actionGenerateImageMeshes")->trigger();

    // One call per view, asset by asset, with crate before Interior_Doors_Iron, and the views of
    // an asset in the order they are stored. The threshold is 15 each time.
    const QList<QPair<QString, int>> expected = { { "a.png", 15 },  { "b.png", 15 },
                                                  { "i1.png", 15 }, { "i2.png", 15 },
                                                  { "i3.png", 15 }, { "i4.png", 15 } };
    QCOMPARE(m_meshCalls, expected);
    QCOMPARE(readFile(m_packs->binaryRoot() + "/data/props/door_heavy.pb.bytes"), dependencyBytes);
    QCOMPARE(readFile(m_packs->zipRoot()), archiveBytes);
    QCOMPARE(readFile(propFile("crate")).count("meshfile: \"made\""), 2);
    QCOMPARE(readFile(propFile("Interior_Doors_Iron")).count("meshfile: \"made\""), 4);
    // The oak door has no views, so its file must keep exactly the text it was written with.
    QCOMPARE(readFile(propFile("street_doors_oak")), textOf(prop("Oak")));
    // The progress dialog is a child of the status bar and has to be gone when the action returns.
    QVERIFY(!m_window->getStatusBar()->findChild<QProgressDialog *>());
}

// Cancelling takes effect between props and not between views. The cancel comes during a.png, yet
// b.png of the same crate is still meshed, which makes two calls, and the iron doors that come
// next get none.
void TestAssetLibraryView::meshRunCancelled()
{
    BrowserHooks::instance().generateImageMesh = [this](ruravor::PropView *view, int threshold) {
        m_meshCalls.append({ QString::fromStdString(view->texture().filename()), threshold });
        view->mutable_mesh()->set_meshfile("made");
        // The user cancels while the first prop is being worked on.
        if (auto *progress = m_window->getStatusBar()->findChild<QProgressDialog *>()) {
            QCOMPARE(progress->labelText(),
                     QStringLiteral("Analyzing images and generating meshes..."));
            progress->cancel();
        }
    };
    const QByteArray ironBytes = readFile(propFile("Interior_Doors_Iron"));
    m_window = m_packs->openWindow();
    action("actionGenerateImageMeshes")->trigger();
    // The prop being worked on finishes and is saved; the next one is never touched.
    QCOMPARE(m_meshCalls.size(), 2);
    QCOMPARE(readFile(propFile("crate")).count("meshfile: \"made\""), 2);
    QCOMPARE(readFile(propFile("Interior_Doors_Iron")), ironBytes);
}

void TestAssetLibraryView::meshRunAfterAnOutsideChange_data()
{
    QTest::addColumn<QString>("outside"); // what another program did to the iron doors' file
    QTest::newRow("changed") << "changed";
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("read-only folder") << "read-only";
}

// After the library read the packs, another program changes a definition: the run meshes the
// file as it is now, never the library's old copy over it, writes no file it deleted, and names
// each file it could not write with the system's reason in the one failed-save box.
void TestAssetLibraryView::meshRunAfterAnOutsideChange()
{
    // The change is made after openWindow, so the library already holds the older definition when
    // the run starts.
    QFETCH(QString, outside);
    BrowserHooks::instance().generateImageMesh = [](ruravor::PropView *view, int) {
        view->mutable_mesh()->set_meshfile("made");
    };
    m_window = m_packs->openWindow();
    const QString iron = propFile("Interior_Doors_Iron");
    std::unique_ptr<SaveFailure> readOnly;
    if (outside == "changed") {
        writeFile(iron, textOf(prop("Iron, changed elsewhere", {}, { "i9.png" })));
    } else if (outside == "deleted") {
        QVERIFY(QFile::remove(iron));
    } else {
        // Makes saving to this file fail for as long as the object lives. Where the failure can't
        // be set up, the row is skipped with the reason given.
        readOnly = std::make_unique<SaveFailure>("read-only", iron);
        if (!readOnly->ready())
            QSKIP(qPrintable(readOnly->skipReason()));
    }
    const QByteArray ironBefore = QFileInfo::exists(iron) ? readFile(iron) : QByteArray();

    // The script has to be in place before the action is triggered, because the message box would
    // otherwise wait for an answer inside trigger. Afterwards done tells whether a box came up at
    // all.
    SeenBox box;
    DialogScript answer({ answerBox(&box) });
    action("actionGenerateImageMeshes")->trigger();
    const bool asked = answer.done();
    // The reason is read while the object still exists, and the reset then ends the failure before
    // the files are checked. It stays empty for the rows "changed" and "deleted".
    const QString reason = readOnly ? readOnly->expectedReason() : QString();
    readOnly.reset();
    // The other definitions are meshed either way (beside the read-only folder, where they are
    // too).
    if (reason.isEmpty())
        QCOMPARE(readFile(propFile("crate")).count("meshfile: \"made\""), 2);
    // The new file has one view with i9.png where the library's copy has four, so a count of 1
    // together with the new name proves that the file was read again.
    if (outside == "changed") {
        QVERIFY2(!asked, qPrintable(box.informative));
        const QByteArray written = readFile(iron);
        QVERIFY2(written.contains("Iron, changed elsewhere"), written.constData());
        QCOMPARE(written.count("meshfile: \"made\""), 1);
        return;
    }
    QVERIFY(asked);
    QVERIFY2(box.text.startsWith(QStringLiteral("Generate Image Meshes")), qPrintable(box.text));
    const QString expected = outside == "deleted" ? QStringLiteral("renamed or deleted") : reason;
    // The box shows the path with native separators, and a dot in the pattern does not match a
    // line break, so the reason has to stand on the line right below this file's path.
    QVERIFY2(box.informative.contains(
                 QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(iron))
                                    + QStringLiteral("\nReason: .*") + expected)),
             qPrintable(box.informative));
    // Only the iron doors fail in this row, so the crate must not be named, and the run must not
    // create the deleted file again.
    if (outside == "deleted") {
        QVERIFY(!box.informative.contains("crate"));
        QVERIFY(!QFileInfo::exists(iron));
    } else {
        QCOMPARE(readFile(iron), ironBefore);
    }
}

// A definition open in its editor takes the meshes as a step of its document: its file stays
// until the user saves, and Undo takes the meshes back.
void TestAssetLibraryView::meshRunOfAnOpenDefinition()
{
    BrowserHooks::instance().generateImageMesh = [](ruravor::PropView *view, int) {
        view->mutable_mesh()->set_meshfile("made");
    };
    m_window = m_packs->openWindow();
    const QString crate = propFile("crate");
    const QByteArray crateBefore = readFile(crate);
    // No editor window is needed: a loaded document is enough for the run to find that the crate
    // is open and to change it there instead of on disk.
    PropDefDocument open;
    QString why;
    QVERIFY2(open.load(crate, &why), qPrintable(why));
    action("actionGenerateImageMeshes")->trigger();
    QCOMPARE(readFile(crate), crateBefore);
    QVERIFY(open.isModified());
    QCOMPARE(open.undoStack()->undoText(), QStringLiteral("Generate Image Meshes"));
    QCOMPARE(open.definition().views(0).mesh().meshfile(), std::string("made"));
    // The crate has two views, and a single undo makes the document unmodified again, so the run
    // adds its meshes as one step.
    open.undoStack()->undo();
    QVERIFY(!open.isModified());
    QVERIFY(!open.definition().views(0).has_mesh());
}

// The action depends on a mesher hook being set, and that is looked at when a content pack is set,
// not at the moment the hook changes.
void TestAssetLibraryView::meshesNeedAMesher()
{
    m_window = m_packs->openWindow();
    // The window brings the mesher; without one the action goes off at the next pack.
    QVERIFY(action("actionGenerateImageMeshes")->isEnabled());
    BrowserHooks::instance().generateImageMesh = nullptr;
    // Setting the same model again is enough to make the view look at the hook anew; no other pack
    // is needed.
    view()->setContentPack(view()->getContentPackModel());
    QVERIFY(!action("actionGenerateImageMeshes")->isEnabled());
    // Nothing was triggered, so the crate still has the text that init wrote.
    QCOMPARE(readFile(propFile("crate")), textOf(prop("Crate", { "X" }, { "a.png", "b.png" })));
}

QTEST_MAIN(TestAssetLibraryView)
#include "tst_assetlibraryview.moc"
