// The settings file the window reads at start. The bytes are the file; the window is made,
// shown and closed as at a start and a quit. The folder it starts in holds the example packs
// ("examples/base", "examples/story"), so that relative paths in the file can name them.
// Nothing may crash, and the file the window writes back reads again to the same values (the
// window's place and its docks' state aside).
#include "fuzzsupport.h"
#include "mainwindow.h"
#include "standardfolders.h"

#include <cstdio>
#include <memory>

#include <QDir>
#include <QSettings>
#include <QVariantMap>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzScratch *const dir = [] {
        fuzzApplication();
        auto *scratch = new FuzzScratch(QStringLiteral("fuzz_settings"));
        fuzzCopyExamples(scratch->filePath(QStringLiteral("examples")));
        return scratch;
    }();
    static const QString settings =
        DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");

    // The window starts there; libFuzzer's own paths are taken from where it was.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    fuzzWrite(settings, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QVariantMap written[2];
    for (QVariantMap &values : written) {
        auto window = std::make_unique<MainWindow>(QString());
        window->show();
        fuzzSettle();
        window->close();
        window.reset();
        fuzzSettle();
        QSettings back(settings, QSettings::IniFormat);
        FUZZ_CHECK(back.status() == QSettings::NoError);
        const QStringList keys = back.allKeys();
        for (const QString &key : keys)
            values.insert(key, back.value(key));
        // Where the platform puts the frame is its own: the window's place moves by it, and the
        // docks' sizes in the saved state with it.
        values.remove(QStringLiteral("mainWindow/geometry"));
        values.remove(QStringLiteral("mainWindow/state"));
    }
    if (written[0] != written[1]) {
        // Say which values moved, for whoever reads the log.
        for (const QString &key : written[0].keys() + written[1].keys()) {
            if (written[0].value(key) != written[1].value(key))
                fprintf(stderr, "settings value %s: %s | %s\n", qPrintable(key),
                        qPrintable(written[0].value(key).toString()),
                        qPrintable(written[1].value(key).toString()));
        }
    }
    FUZZ_CHECK(written[0] == written[1]);
    QDir::setCurrent(before);
    return 0;
}
