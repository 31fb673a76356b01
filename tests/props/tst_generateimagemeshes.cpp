/*
 * Triggers the library's mesh action in a real main window and checks the prop files on disk
 * afterwards. Two sprites and their prop go into the active pack and one of each into the
 * read-only pack before the window opens. The active prop must come back with mesh data in each
 * view, while the read-only prop file must keep its bytes.
 */
#include "assetlibraryview.h"
#include "mainwindow.h"
#include "meshbuilder.h"
#include "propfixtures.h"
#include "ruravor.pb.h"

#include <google/protobuf/text_format.h>

#include <QAction>
#include <QtTest>

// The asset library's Generate Image Meshes with the real mesher, on packs in the window.
class TestGenerateImageMeshes : public QObject
{
    Q_OBJECT

private slots:
    void meshesWrittenIntoWritablePacks();
};

void TestGenerateImageMeshes::meshesWrittenIntoWritablePacks()
{
    PropPacks packs;
    PropPacks::writeImage(packs.activeRoot() + "/art/ts/ts_crate_n.png", spriteImage(60, 50));
    // A different size and margin from the first sprite: 30 x 40 opaque pixels against 52 x 42.
    PropPacks::writeImage(packs.activeRoot() + "/art/ts/ts_crate_e.png", spriteImage(50, 60, 10));
    packs.writeActive("data/props/ts_crate.pb.txt",
                      propWithViews("Crate", { "art/ts/ts_crate_n.png", "art/ts/ts_crate_e.png" }));
    PropPacks::writeImage(packs.readOnlyRoot() + "/art/st/st_lamp_n.png", spriteImage(30, 30));
    packs.writeReadOnly("data/props/st_lamp.pb.txt",
                        propWithViews("Lamp", { "art/st/st_lamp_n.png" }));
    // Read before the window opens, so the comparison at the end covers the opening as well as the
    // action.
    const QByteArray stockBytes = readFile(packs.readOnlyRoot() + "/data/props/st_lamp.pb.txt");

    std::unique_ptr<MainWindow> window = packs.openWindow();
    auto *library = window->findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView"));
    QVERIFY(library);
    QAction *action = library->findChild<QAction *>(QStringLiteral("actionGenerateImageMeshes"));
    QVERIFY(action && action->isEnabled());
    action->trigger();

    ruravor::PropDef saved;
    // Parsed from the file rather than taken from the window, so the test fails if the meshes were
    // made but not saved.
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(packs.activeRoot() + "/data/props/ts_crate.pb.txt").toStdString(), &saved));
    QCOMPARE(saved.views_size(), 2);
    for (const ruravor::PropView &view : saved.views()) {
        QCOMPARE(view.mesh().bounds().height(), imagemesher::meshBoundsHeight(1.0f));
        const ruravor::MeshData &data = view.mesh().meshdata();
        QVERIFY(!data.ibuf16_triangles().empty());
        // A triangle takes 6 bytes, three 16-bit indices, and a vertex 32, eight floats.
        QCOMPARE(data.ibuf16_triangles().size() % 6, std::size_t(0));
        QCOMPARE(data.vbuf_pt0n().size() % 32, std::size_t(0));
    }
    QCOMPARE(readFile(packs.readOnlyRoot() + "/data/props/st_lamp.pb.txt"), stockBytes);
}

QTEST_MAIN(TestGenerateImageMeshes)
#include "tst_generateimagemeshes.moc"
