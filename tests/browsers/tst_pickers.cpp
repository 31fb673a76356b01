/*
 * Tests the two dialogs that choose a file or an image from the open packs: what they list, which
 * entry they preselect for a stored value, and what they return. initTestCase writes the packs and
 * opens one window for the whole run, and the tests only read them, so they can run in any order.
 * The expected rows name each matching file, so adding a map or a PNG to the fixtures changes the
 * lists the tests compare against.
 */
#include "browserfixtures.h"
#include "filedropdowndialog.h"
#include "imagedropdowndialog.h"
#include "imagelistviewmodel.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QtTest>

class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void filePreselection_data();
    void filePreselection();
    void getFile_data();
    void getFile();
    void iconSizes_data();
    void iconSizes();
    void imagePreselection_data();
    void imagePreselection();
    void keyboardKeepsThePreview();
    void getImageCancelled();

private:
    QString active(const QString &relative) const
    {
        return m_packs->activeRoot() + QLatin1Char('/') + relative;
    }

    // Declared before the window so that it outlives it on destruction, as in cleanupTestCase.
    std::unique_ptr<BrowserPacks> m_packs;
    std::unique_ptr<MainWindow> m_window;
};

// A failed check in here makes Qt Test skip the test functions, so they can count on an open
// window with an active pack.
void TestPickers::initTestCase()
{
    m_packs = std::make_unique<BrowserPacks>();
    for (const char *map : { "data/maps/harbour.qvm.txt", "data/maps/old.harbour.qvm.txt",
                             "data/maps/old/bay.qvm.txt" })
        m_packs->writeActive(map, ruravor::MapDef());
    // The binary twin of harbour.qvm.txt in the same pack and folder; both appear as "Harbour:
    // harbour".
    writeFile(active("data/maps/harbour.qvm.bytes"), binaryOf(ruravor::MapDef()));
    m_packs->writeBinary("data/maps/bay.qvm.bytes", ruravor::MapDef());
    writeFile(active("art/props/door.png"), pngOf(64, 64));
    writeFile(active("art/props/door.large.png"), pngOf(640, 480));
    writeFile(active("art/icons/wide.png"), pngOf(100, 30));
    writeFile(active("art/tall.png"), pngOf(480, 640));
    // So flat that its height scales down to nothing, which leaves no icon to show.
    writeFile(active("art/line.png"), pngOf(1024, 1));
    // Has the right suffix but cannot be decoded. It is still listed, as the list goes by file
    // name.
    writeFile(active("art/broken.png"), "not an image");
    m_window = m_packs->openWindow();
    QVERIFY(m_window->getActiveProjectDef());
}

void TestPickers::cleanupTestCase()
{
    m_window.reset();
    m_packs.reset();
}

// Each row gives a stored value and the file the dialog should start on. If nothing matches, the
// file dialog falls back to its first row, unlike the image dialog, which then selects nothing.
void TestPickers::filePreselection_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("path"); // below the packs folder
    QTest::addColumn<QString>("folder");

    const QString first = "Base Bin: bay";
    QTest::newRow("empty value: the first row") << "" << first << "Base/data/maps/bay.qvm.bytes"
                                                << "/data/maps";
    QTest::newRow("no match: the first row") << "nomatch" << first << "Base/data/maps/bay.qvm.bytes"
                                             << "/data/maps";
    // Two rows carry the same text, so only the path tells them apart: harbour.qvm.bytes sorts
    // before harbour.qvm.txt.
    QTest::newRow("twins: the first in sorted order") << "harbour"
                                                      << "Harbour: harbour"
                                                      << "Harbour/data/maps/harbour.qvm.bytes"
                                                      << "/data/maps";
    // The whole name before the type's suffix, never the text up to the first dot.
    QTest::newRow("a dotted name is whole") << "old.harbour"
                                            << "Harbour: old.harbour"
                                            << "Harbour/data/maps/old.harbour.qvm.txt"
                                            << "/data/maps";
    QTest::newRow("the text before the first dot does not match")
        << "old" << first << "Base/data/maps/bay.qvm.bytes"
        << "/data/maps";
    QTest::newRow("a longer name does not match")
        << "harbour.qvm" << first << "Base/data/maps/bay.qvm.bytes"
        << "/data/maps";
    QTest::newRow("case matters") << "Harbour" << first << "Base/data/maps/bay.qvm.bytes"
                                  << "/data/maps";
    // Two maps are called bay, the base pack's in row 0 and the active pack's in row 1, and row 1
    // is expected. The folder reported is the file's own, not the one the dialog was opened with.
    QTest::newRow("the later file name decides, sub-folder kept")
        << "bay"
        << "Harbour: bay"
        << "Harbour/data/maps/old/bay.qvm.txt"
        << "/data/maps/old";
}

void TestPickers::filePreselection()
{
    QFETCH(QString, current);
    QFETCH(QString, shown);
    QFETCH(QString, path);
    QFETCH(QString, folder);

    // The pattern ends in a wildcard to take in both the .qvm.txt and the .qvm.bytes files.
    FileDropdownDialog dialog("Select Map File", "/data/maps", "*.qvm*", current);
    auto *dropdown = dialog.findChild<QComboBox *>("fileDropdown");
    QStringList rows;
    for (int i = 0; i < dropdown->count(); ++i)
        rows.append(dropdown->itemText(i));
    // A row is the pack's name and the file name without the type's suffix. Sub-folders are not
    // shown, so old/bay.qvm.txt reads "Harbour: bay".
    QCOMPARE(rows,
             QStringList({ "Base Bin: bay", "Harbour: bay", "Harbour: harbour", "Harbour: harbour",
                           "Harbour: old.harbour" }));
    QCOMPARE(dialog.findChild<QLabel *>("titleLbl")->text(), QStringLiteral("Select Map File"));
    // The caption goes into the label; the window title stays empty.
    QCOMPARE(dialog.windowTitle(), QString());
    QCOMPARE(dropdown->currentText(), shown);
    const ProjectFile file = dialog.getSelectedFile();
    QCOMPARE(file.path, m_packs->path("packs/" + path));
    QCOMPARE(file.folder, folder);
    QCOMPARE(file.packId,
             path.startsWith("Base") ? BrowserPacks::BinaryId : BrowserPacks::ActiveId);
    // The flag follows the pack, not the suffix: Harbour/data/maps/harbour.qvm.bytes is expected
    // to give false.
    QCOMPARE(file.binary, path.startsWith("Base"));
    QVERIFY(!file.image && !file.zipped && !file.type);
}

void TestPickers::getFile_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("closed") << "close" << false;
}

// Ends the dialog in each way a user can and checks that only OK returns a file. The other three
// must give an empty ProjectFile, although an entry was preselected.
void TestPickers::getFile()
{
    QFETCH(QString, answer);
    QFETCH(bool, chosen);
    QWidget *parent = nullptr;
    // Set up before getFile, which blocks until this function has closed the dialog. The parent is
    // noted here because the dialog is gone once getFile returns.
    DialogScript driver({ [&](QWidget *modal) {
        parent = modal->parentWidget();
        auto *box = modal->findChild<QDialogButtonBox *>();
        if (answer == "ok")
            box->button(QDialogButtonBox::Ok)->click();
        else if (answer == "cancel")
            box->button(QDialogButtonBox::Cancel)->click();
        else if (answer == "escape")
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            modal->close();
    } });
    // "old.harbour" is the last row, so getting it back on OK shows that the preselection was used
    // and not the first row.
    const ProjectFile file =
        FileDropdownDialog::getFile("Open Scene", "/data/maps", "*.qvm*", "old.harbour");
    QVERIFY(driver.done());
    // getFile is given no parent, yet the dialog has to attach itself to the main window.
    QCOMPARE(parent, m_window.get());
    QCOMPARE(file.path, chosen ? active("data/maps/old.harbour.qvm.txt") : QString());
    QCOMPARE(file.packId.isEmpty(), !chosen);
}

// Icons are scaled to fit 72 by 72 with the aspect ratio kept, small images being enlarged.
// Fractions are cut off: 100x30 gives a height of 30 * 72 / 100 = 21.6, so 21. For 1024x1 the
// height comes to 0, and there is no icon.
void TestPickers::iconSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size"); // invalid: no icon
    QTest::newRow("square, enlarged") << "Harbour/art/props/door.png" << QSize(72, 72);
    QTest::newRow("wide") << "Harbour/art/props/door.large.png" << QSize(72, 54);
    QTest::newRow("wide, truncated") << "Harbour/art/icons/wide.png" << QSize(72, 21);
    QTest::newRow("tall") << "Harbour/art/tall.png" << QSize(54, 72);
    QTest::newRow("a line") << "Harbour/art/line.png" << QSize();
    QTest::newRow("not an image") << "Harbour/art/broken.png" << QSize();
    QTest::newRow("missing") << "Harbour/art/missing.png" << QSize();
    QTest::newRow("inside a zipped pack")
        << "Zipped.zip/Zipped/art/icons/zdoor.png" << QSize(72, 36);
}

void TestPickers::iconSizes()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    ImageListViewModel model;
    const QIcon icon = model.getIcon(m_packs->path("packs/" + path));
    if (!size.isValid()) {
        QVERIFY(icon.isNull());
        return;
    }
    // One size only: the icon holds the scaled image and not the original as well.
    QCOMPARE(icon.availableSizes(), QList<QSize>({ size }));
}

void TestPickers::imagePreselection_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selected"); // empty: none
    // Only the text after the last slash is compared, so "props/door" looks for "door" and must
    // not stop at door.large.
    QTest::newRow("sub-folders of the value are dropped") << "props/door"
                                                          << "Harbour/art/props/door.png";
    // Nothing is left after the slash, and an empty name selects no image.
    QTest::newRow("a value ending in a slash") << "props/"
                                               << "";
    QTest::newRow("no match") << "nothing"
                              << "";
    QTest::newRow("a dotted name is whole") << "props/door.large"
                                            << "Harbour/art/props/door.large.png";
    QTest::newRow("a zipped pack's image") << "zdoor"
                                           << "Zipped.zip/Zipped/art/icons/zdoor.png";
}

void TestPickers::imagePreselection()
{
    QFETCH(QString, current);
    QFETCH(QString, selected);
    ImageDropdownDialog dialog("Select Image", "/art", "*.png", current);
    auto *list = dialog.findChild<QListView *>("fileListView");
    QCOMPARE(list->iconSize(), QSize(72, 72));
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows.append(list->model()->index(row, 0).data().toString());
    // Sorted by pack and then by name; other tests here rely on these positions. The zipped pack's
    // image is listed along with those from folders.
    QCOMPARE(rows,
             QStringList({ "Harbour: broken", "Harbour: door", "Harbour: door.large",
                           "Harbour: line", "Harbour: tall", "Harbour: wide", "Zipped: zdoor" }));

    const ProjectFile file = dialog.getSelectedImage();
    const QPixmap preview = dialog.findChild<QLabel *>("thumbImage")->pixmap();
    // Without a match both the result and the preview stay empty, and there is nothing more to
    // compare.
    if (selected.isEmpty()) {
        QVERIFY(file.path.isEmpty());
        QVERIFY(preview.isNull());
        return;
    }
    QCOMPARE(file.path, m_packs->path("packs/" + selected));
    QVERIFY(file.image);
    QCOMPARE(file.zipped, selected.startsWith("Zipped"));
    // The preview fits the 150 pixel frame.
    QVERIFY(!preview.isNull());
    // The longer side is exactly 150, so small images are enlarged: the 64x64 door is shown at
    // 150x150.
    QCOMPARE(qMax(preview.width(), preview.height()), 150);
}

// Moving with the keyboard changes the selected image but not the preview; a mouse press changes
// both.
void TestPickers::keyboardKeepsThePreview()
{
    ImageDropdownDialog dialog("Select Image", "/art", "*.png", "tall");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QListView *>("fileListView");
    auto *thumb = dialog.findChild<QLabel *>("thumbImage");
    // The cache key identifies the pixmap itself, so an equal key later proves the preview was not
    // replaced, which comparing sizes could not.
    const qint64 tallPreview = thumb->pixmap().cacheKey();
    // 480x640 fitted to 150 gives a width of 112.5, cut to 112.
    QCOMPARE(thumb->pixmap().size(), QSize(112, 150));

    // From "tall" in row 4 down to "wide" in row 5.
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(dialog.getSelectedImage().path.endsWith("wide.png"));
    QCOMPARE(thumb->pixmap().cacheKey(), tallPreview);

    // A press shows the pressed image.
    const QModelIndex door = list->model()->index(2, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(door).center());
    QVERIFY(dialog.getSelectedImage().path.endsWith("door.large.png"));
    QCOMPARE(thumb->pixmap().size(), QSize(150, 112));
}

void TestPickers::getImageCancelled()
{
    DialogScript driver({ [](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    } });
    // "door" matches an image, so the empty result shows that Cancel drops a selection that was
    // there.
    const ProjectFile file =
        ImageDropdownDialog::getImage("Select Portrait", "/art", "*.png", "door");
    // Without this check the test would also pass if no dialog had opened, since the result would
    // be just as empty.
    QVERIFY(driver.done());
    QVERIFY(file.path.isEmpty() && file.packId.isEmpty() && file.folder.isEmpty());
}

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
