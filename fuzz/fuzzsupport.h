#pragma once

// What the targets share: their bounds, a scratch folder, silenced logs, an offscreen
// application for the targets that open editors, and inputs of several files.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The stack of the thread that runs the inputs: recursion deeper than fits is a fault the run
// reports. Deep enough for the parser's own nesting limit of 100 messages under the sanitizers.
// fuzz/run states the other bounds (time and memory an input may take) to libFuzzer.
namespace FuzzBounds {
constexpr std::size_t StackBytes = 4u * 1024 * 1024;
} // namespace FuzzBounds

// Called before the first input (LLVMFuzzerInitialize): silences Qt's and protobuf's logs (a
// message that matters is a crash, not a line) and limits the stack to FuzzBounds::StackBytes.
void fuzzInit();

// An empty folder of the run's own: below $FUZZ_SCRATCH when set, else in memory where /dev/shm
// exists.
class FuzzScratch
{
public:
    explicit FuzzScratch(const QString &name);
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// A home of the run's own for the folder getters (settings, caches, user data), made once.
QString fuzzHome();

// The one offscreen QApplication of the run, made on first use with fuzzHome() as home. Every
// modal box or dialog an input makes the editor open is answered at once (Cancel, or its close
// button), as no one is there to answer it; progress dialogs are left to end by themselves.
void fuzzApplication();

// Runs the events posted so far and deletes the objects left for deletion.
void fuzzSettle();

// Parts of an input, split on the line FuzzPartSeparator; missing parts are empty.
inline constexpr char FuzzPartSeparator[] = "\n----\n";
QList<QByteArray> fuzzParts(const uint8_t *data, size_t size, int count);

// Writes bytes to a file, making its folder; aborts when it cannot (the run is broken).
void fuzzWrite(const QString &path, const QByteArray &bytes);

// Copies the examples' packs (base and story) of the source tree into folder; aborts when it
// cannot.
void fuzzCopyExamples(const QString &folder);

// The settings file the window reads at start, written to open the pack at packPath with its
// scene of that name, the packs of each folder listed.
void fuzzWindowSettings(const QString &packPath, const QString &scene, const QStringList &folders);

// The file of the story's maps folder that the scene (a scene file's text) names, when its name
// is one a pack's file can have; else the example's map.
QString fuzzSceneMapFile(const QString &story, const QByteArray &scene);

// A check of the target failed: says what and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fuzzFail(const char *what);
#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            fuzzFail(#condition); \
    } while (false)
