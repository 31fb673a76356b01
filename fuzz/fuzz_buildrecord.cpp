// The build record the no-change rebuild replays, read from the cache folder where anything
// may have written it. An input that starts with the record's magic is the whole record file;
// any other is the record's body after its key, given the header and checksum a current record
// of this run's build has, so that the reading gets past them. Nothing may crash, and the
// record this run's build kept must replay.
#include "buildrecord.h"
#include "contentpackbuildoptions.h"
#include "fuzzsupport.h"

#include <cstring>
#include <thread>

#include <QDir>
#include <QFile>

namespace {

// The record's sum, as the reader checks it: FNV-1a a word at a time.
quint64 checksum(const QByteArray &bytes)
{
    quint64 hash = 14695981039346656037ull;
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, bytes.constData() + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ull;
    }
    for (; i < bytes.size(); ++i)
        hash = (hash ^ quint8(bytes.at(i))) * 1099511628211ull;
    return hash;
}

QByteArray withChecksum(QByteArray bytes)
{
    const quint64 sum = checksum(bytes);
    bytes.append(reinterpret_cast<const char *>(&sum), sizeof sum);
    return bytes;
}

struct Build
{
    Build()
        : dir(QStringLiteral("fuzz_buildrecord"))
    {
        fuzzHome();
        source = dir.filePath(QStringLiteral("pack"));
        output = dir.filePath(QStringLiteral("out"));
        fuzzWrite(source + QStringLiteral("/project.cpack.txt"), "project_id: \"fuzz\"\n");
        fuzzWrite(source + QStringLiteral("/data/misc/a.tlib.txt"), "");
        QDir().mkpath(output);
        options.jobs = 2;
        // A record is kept only when nothing it names changed within the build's clock tick.
        for (int attempt = 0; attempt < 50 && recordFile.isEmpty(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            BuildRecord record(source, output, source, output, options);
            record.startListening();
            qInfo("built");
            record.keep({}, {});
            const QFileInfoList kept =
                QDir(BuildRecord::folder())
                    .entryInfoList({ QStringLiteral("*.record") }, QDir::Files);
            if (!kept.isEmpty())
                recordFile = kept.first().filePath();
        }
        FUZZ_CHECK(!recordFile.isEmpty());
        QFile file(recordFile);
        FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        const QByteArray record = file.readAll();
        // Magic, version, then the key with its size and terminating zero.
        quint32 keySize = 0;
        FUZZ_CHECK(record.size() > 12);
        std::memcpy(&keySize, record.constData() + 8, sizeof keySize);
        FUZZ_CHECK(keySize > 0 && 12 + qsizetype(keySize) + 8 <= record.size());
        header = record.left(12 + keySize);
        body = record.mid(header.size(), record.size() - header.size() - 8);
        FUZZ_CHECK(replay(record));
    }

    bool replay(const QByteArray &record)
    {
        fuzzWrite(recordFile, record);
        BuildRecord again(source, output, source, output, options);
        return again.replay();
    }

    FuzzScratch dir;
    QString source;
    QString output;
    ContentPackBuildOptions options;
    QString recordFile;
    QByteArray header;
    QByteArray body;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Build *const build = new Build;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    build->replay(input.startsWith("DWBR") ? input : withChecksum(build->header + input));
    return 0;
}
