/*
 * Gathers file contents, removals and expected states in memory and carries them out in commit().
 * Adding leaves the targets alone: bytes that could not be made leave their reason in the entry,
 * and commit() returns it as the failure. commit() compares the expected states first, then writes
 * each entry through a QSaveFile, puts these in place in the order they were added, and removes
 * last. Paths are cleaned on the way in, so differently spelled separators or dots compare equal.
 */
#include "documentfilewriter.h"

#include "contentfile.h"
#include "fileoperations.h"
#include "savefilewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

DocumentFileWriter::DocumentFileWriter() = default;
DocumentFileWriter::~DocumentFileWriter() = default;

void DocumentFileWriter::add(const QString &path, const google::protobuf::Message &message,
                             bool asText)
{
    Entry entry;
    entry.path = QDir::cleanPath(path);
    EncodeProtobufMessage(message, entry.path, asText, &entry.bytes, &entry.failure);
    m_entries.push_back(std::move(entry));
}

void DocumentFileWriter::addBytes(const QString &path, const QByteArray &bytes)
{
    m_entries.push_back({ QDir::cleanPath(path), bytes, QString() });
}

// Reads the source now, not in commit(), so what is written is the source as it was at this call.
void DocumentFileWriter::addCopy(const QString &path, const QString &source)
{
    Entry entry;
    entry.path = QDir::cleanPath(path);
    QFile file(source);
    if (file.open(QIODevice::ReadOnly))
        entry.bytes = file.readAll();
    // Checked after the read, so it covers both a failed open and a read that broke off, which
    // readAll() alone would show only as fewer bytes.
    if (file.error() != QFileDevice::NoError)
        entry.failure =
            QCoreApplication::translate("DocumentFileWriter", "%1 could not be read: %2")
                .arg(QDir::toNativeSeparators(source), file.errorString());
    m_entries.push_back(std::move(entry));
}

void DocumentFileWriter::addRemoval(const QString &path)
{
    m_removals << QDir::cleanPath(path);
}

void DocumentFileWriter::expect(const QString &path, const FileStamp &seen)
{
    m_expected.append({ QDir::cleanPath(path), seen });
}

QStringList DocumentFileWriter::changedOnDisk() const
{
    QStringList changed;
    for (const auto &[path, seen] : m_expected) {
        // A path expected twice must match both stamps but is listed once.
        if (!seen.stillMatches(path) && !changed.contains(path))
            changed << path;
    }
    return changed;
}

SaveResult DocumentFileWriter::commit()
{
    // Only the results of an earlier commit are cleared; the entries, removals and expectations
    // stay.
    m_written.clear();
    m_removed.clear();
    if (const QStringList changed = changedOnDisk(); !changed.isEmpty()) {
        return SaveResult::failure(
            changed.first(),
            QFileInfo::exists(changed.first())
                ? QCoreApplication::translate("DocumentFileWriter",
                                              "another program changed the file since it was read")
                : QCoreApplication::translate(
                    "DocumentFileWriter",
                    "another program renamed or deleted the file since it "
                    "was read"));
    }
    // Filled in step with m_entries, so index i in the second loop means the same file in both.
    std::vector<std::unique_ptr<QSaveFile>> files;
    const auto cancelAll = [&files] {
        for (const auto &file : files)
            file->cancelWriting();
    };
    for (const Entry &entry : m_entries) {
        if (!entry.failure.isEmpty()) {
            cancelAll();
            return SaveResult::failure(entry.path, entry.failure);
        }
        const QString folder = QFileInfo(entry.path).absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            cancelAll();
            return SaveResult::failure(
                entry.path,
                QCoreApplication::translate("DocumentFileWriter", "the folder %1 could not be made")
                    .arg(QDir::toNativeSeparators(folder)));
        }
        auto file = std::make_unique<QSaveFile>(entry.path);
        // Unbuffered: a write that does not all reach the disk is seen here.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const QString reason = SaveFailureReason(*file);
            cancelAll();
            return SaveResult::failure(entry.path, reason);
        }
        if (!WriteAllBytes(file.get(), entry.bytes.constData(), entry.bytes.size())) {
            // Fetched before the cancelling, which could change the last error.
            const QString reason = LastSaveError();
            // This file is not in the list yet, so cancelAll would miss it.
            file->cancelWriting();
            cancelAll();
            return SaveResult::failure(entry.path, reason);
        }
        files.push_back(std::move(file));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->commit()) {
            const QString reason = SaveFailureReason(*files[i]);
            // Files before i are already committed: with three files and a failure at i = 1, only
            // file 2 is cancelled.
            for (size_t rest = i + 1; rest < files.size(); ++rest)
                files[rest]->cancelWriting();
            return SaveResult::failure(m_entries[i].path, reason);
        }
        m_written.append(
            { m_entries[i].path, FileStamp::written(m_entries[i].path, m_entries[i].bytes) });
    }
    for (const QString &path : std::as_const(m_removals)) {
        // Asked before the removal, and also for a link: exists() follows links and is false for
        // one whose target is gone.
        const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        if (!RemoveFile(path))
            return SaveResult::failure(
                path,
                QCoreApplication::translate("DocumentFileWriter", "the file could not be removed"));
        if (existed)
            m_removed << path;
    }
    return SaveResult::success(m_entries.empty() ? QString() : m_entries.front().path);
}
