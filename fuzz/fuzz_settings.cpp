// The settings file the window reads at start. The bytes are the file; the window is made,
// shown and closed as at a start and a quit. The folder it starts in holds the example packs
// ("examples/base", "examples/story"), so that relative paths in the file can name them.
// Nothing may crash, and the file the window writes back reads again to the same file.
#include "fuzzsupport.h"
#include "mainwindow.h"
#include "standardfolders.h"

#include <memory>

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzScratch *const dir = [] {
        fuzzApplication();
        auto *scratch = new FuzzScratch(QStringLiteral("fuzz_settings"));
        fuzzCopyExamples(scratch->filePath(QStringLiteral("examples")));
        QDir::setCurrent(scratch->path());
        return scratch;
    }();
    static const QString settings =
        DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");

    fuzzWrite(settings, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray written[2];
    for (QByteArray &file : written) {
        auto window = std::make_unique<MainWindow>(QString());
        window->show();
        fuzzSettle();
        window->close();
        window.reset();
        fuzzSettle();
        QFile back(settings);
        FUZZ_CHECK(back.open(QIODevice::ReadOnly));
        file = back.readAll();
    }
    FUZZ_CHECK(written[0] == written[1]);
    (void)dir;
    return 0;
}
