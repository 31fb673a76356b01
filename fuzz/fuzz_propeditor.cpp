// A prop definition opened for editing, as the asset library opens one: the input is the
// definition's text file, the separator line "----" and the bytes of the image
// "props/fuzz.png". The pack also holds a few images of its own for the views to name
// ("props/crate.png", a one-pixel-wide "props/thin.png", an empty "props/empty.png" that does
// not decode). Nothing may crash, and opening is no edit: the editor starts unmodified.
#include "contentfile.h"
#include "fuzzsupport.h"
#include "imagecache.h"
#include "projectfileindex.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "ruravor.pb.h"

#include <memory>

#include <QApplication>
#include <QImage>

namespace {

struct Pack
{
    Pack()
        : dir(QStringLiteral("fuzz_propeditor"))
        , definition(dir.filePath(QStringLiteral("data/props/fuzz_prop.pb.txt")))
        , image(dir.filePath(QStringLiteral("art/props/fuzz.png")))
    {
        fuzzApplication();
        QImage crate(40, 48, QImage::Format_ARGB32);
        crate.fill(Qt::transparent);
        for (int y = 8; y < 48; ++y)
            for (int x = 2; x < 38; ++x)
                crate.setPixelColor(x, y, QColor(150, 100, 50));
        QImage thin(1, 40, QImage::Format_ARGB32);
        thin.fill(Qt::red);
        fuzzWrite(dir.filePath(QStringLiteral("art/props/empty.png")), QByteArray());
        FUZZ_CHECK(crate.save(dir.filePath(QStringLiteral("art/props/crate.png")))
                   && thin.save(dir.filePath(QStringLiteral("art/props/thin.png"))));
        fuzzWrite(dir.filePath(QStringLiteral("project.cpack.txt")), "project_id: \"fuzz\"\n");
        fuzzWrite(definition, QByteArray());
        fuzzWrite(image, QByteArray());
        ProjectFileIndex::instance()->clearFiles();
        IndexContentPackFiles(dir.path(), dir.path(), QStringLiteral("fuzz"), false, false);
    }

    FuzzScratch dir;
    QString definition;
    QString image;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Pack pack;
    const QList<QByteArray> parts = fuzzParts(data, size, 2);
    fuzzWrite(pack.definition, parts.at(0));
    fuzzWrite(pack.image, parts.at(1));
    ClearImageCaches();

    // Opened as the Asset Library opens a definition: the document reads the file.
    PropDefDocument document;
    document.setPack(QStringLiteral("fuzz"));
    QString why;
    if (!document.load(pack.definition, &why))
        return 0;
    {
        PropEditor editor(&document, nullptr);
        editor.resize(1366, 848);
        editor.show();
        editor.grab();
        fuzzSettle();
        FUZZ_CHECK(!editor.isModified());
    }
    fuzzSettle();
    return 0;
}
