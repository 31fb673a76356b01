/*
 * Collects formatted Qt messages in one buffer and writes them to standard error in blocks. Scope
 * installs the handler, which appends each line and decides whether to write; flush() and the end
 * of the scope write the rest. The buffer and its clock are shared by all threads under g_mutex.
 */
#include "messagebuffer.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <QByteArray>
#include <QElapsedTimer>
#include <QMessageLogContext>
#include <QString>

namespace {

constexpr qsizetype BlockSize = 32 * 1024;
constexpr qint64 LongestWaitMs = 100;

std::mutex g_mutex;
QByteArray g_pending;
QElapsedTimer g_sinceWrite;
QtMessageHandler g_previous = nullptr;

// The caller must hold g_mutex; locking it again here would deadlock.
void writePending()
{
    if (!g_pending.isEmpty()) {
        std::fwrite(g_pending.constData(), 1, size_t(g_pending.size()), stderr);
        std::fflush(stderr);
        g_pending.clear();
    }
    // Restarted even when nothing was pending, so the wait counts from the latest attempt.
    g_sinceWrite.start();
}

void bufferedHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QString formatted = qFormatLogMessage(type, context, text);
    const std::lock_guard<std::mutex> lock(g_mutex);
    // A pattern that leaves nothing writes nothing, as Qt's handler does.
    if (!formatted.isNull()) {
        g_pending += formatted.toLocal8Bit();
        g_pending += '\n';
    }
    if (type != QtDebugMsg && type != QtInfoMsg) {
        writePending();
    } else if (g_pending.size() >= BlockSize || !g_sinceWrite.isValid()
               || g_sinceWrite.hasExpired(LongestWaitMs)) {
        writePending();
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

namespace MessageBuffer {

Scope::Scope()
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_pending.reserve(BlockSize + 1024);
        g_sinceWrite.start();
    }
    g_previous = qInstallMessageHandler(bufferedHandler);
}

Scope::~Scope()
{
    // Restored before the flush, so that later messages take the old way.
    qInstallMessageHandler(g_previous);
    flush();
}

void flush()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    writePending();
}

} // namespace MessageBuffer
