// A recovery copy as the store finds it at start, damaged copies being expected: the bytes are
// the copy's file. Nothing may crash; a copy that reads, written again, reads back the same.
#include "fuzzsupport.h"
#include "recoverystore.h"

namespace {

bool sameParts(const QList<RecoveryPart> &a, const QList<RecoveryPart> &b)
{
    // Sizes go first because the loop indexes both lists by a's length. Order counts as well: the
    // same parts in another order compare as different.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const RecoveryPart &x = a.at(i);
        const RecoveryPart &y = b.at(i);
        if (x.typeName != y.typeName || x.originalPath != y.originalPath
            || x.originalSize != y.originalSize || x.originalModified != y.originalModified
            || x.bytes != y.bytes)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made on the first input and kept for the later ones, which overwrite the same two files
    // instead of making a folder each time.
    static const FuzzScratch dir(QStringLiteral("fuzz_recoverycopy"));
    static const QString path = dir.filePath(QStringLiteral("0.recovery"));
    static const QString again = dir.filePath(QStringLiteral("1.recovery"));

    fuzzWrite(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const RecoveryCopy copy = RecoveryStore::readCopy(path);
    FUZZ_CHECK(copy.path == path);
    // A damaged copy is an accepted outcome, so the run ends here with only its path checked; the
    // round trip below holds for readable copies alone.
    if (copy.damaged())
        return 0;
    FUZZ_CHECK(!copy.parts.isEmpty());

    fuzzWrite(again,
              RecoveryStore::encodeCopy(copy.kind, copy.title, copy.packId, copy.packPath,
                                        copy.lastEdit, copy.parts, copy.extra));
    const RecoveryCopy reread = RecoveryStore::readCopy(again);
    FUZZ_CHECK(!reread.damaged());
    // The path is left out of the comparison, since the second copy is deliberately read from
    // another file than the first.
    FUZZ_CHECK(reread.kind == copy.kind && reread.title == copy.title
               && reread.packId == copy.packId && reread.packPath == copy.packPath
               && reread.lastEdit == copy.lastEdit && reread.extra == copy.extra);
    FUZZ_CHECK(sameParts(reread.parts, copy.parts));
    return 0;
}
