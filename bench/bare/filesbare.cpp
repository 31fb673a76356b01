// The yardstick of bench_build and bench_validate: the least a build or a validation of a pack
// must do, as a program of its own on one thread.
//
//   bench_files_bare [--threads=N] LIST [OUTDIR]
//
// LIST holds one file a line: the message type's full name, a tab, the text file's path and,
// for a build, a tab and the output's path below OUTDIR. Each file is read and parsed; with an
// OUTDIR it is also serialised and written through a temporary file and a rename (no flush of
// each), and the output's file system is flushed once at the end, as a finished build is.

#include "ruravor.pb.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// The file's bytes with the fewest calls a plain program makes: open, one look at its size, one
// read of a byte more than that (a short read is the end of a regular file), close.
bool readWhole(const QByteArray &path, QByteArray *bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes->resize(qsizetype(status.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        const ssize_t count = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count > 0)
            done += count;
        if (count <= 0 || done < bytes->size()) {
            bytes->resize(done);
            ::close(fd);
            return count >= 0;
        }
        bytes->resize(bytes->size() * 2); // it grew since its size was taken
    }
}

// One line of the list: read and parse the file, and with an output folder serialise and write it.
bool handleLine(const QByteArray &line, const QString &output, QSet<QString> *folders,
                std::mutex *foldersMutex)
{
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < 2)
        return true;
    // Asking for one of its descriptors registers the schema in the generated pool.
    const google::protobuf::DescriptorPool *pool =
        ruravor::ProjectDef::descriptor()->file()->pool();
    const google::protobuf::Descriptor *type =
        pool->FindMessageTypeByName(fields.at(0).toStdString());
    if (!type)
        return false;
    QByteArray text;
    if (!readWhole(fields.at(1), &text))
        return false;
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    google::protobuf::io::ArrayInputStream input(text.constData(), int(text.size()));
    if (!google::protobuf::TextFormat::Parser().Parse(&input, message.get()))
        return false;
    if (output.isEmpty() || fields.size() < 3)
        return true;

    std::string bytes;
    if (!message->SerializeToString(&bytes))
        return false;
    const QString target = output + QString::fromUtf8(fields.at(2));
    const QString folder = target.left(target.lastIndexOf(QLatin1Char('/')));
    {
        const std::lock_guard<std::mutex> lock(*foldersMutex);
        if (!folders->contains(folder)) {
            QDir().mkpath(folder);
            folders->insert(folder);
        }
    }
    const QByteArray temporary = QFile::encodeName(target + QStringLiteral(".part"));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size())
        && ::close(fd) == 0
        && ::rename(temporary.constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    int threads = 1;
    int first = 1;
    if (argc > 1 && qstrncmp(argv[1], "--threads=", 10) == 0) {
        threads = QByteArray(argv[1] + 10).toInt();
        first = 2;
    }
    if (argc < first + 1 || threads < 1)
        return 2;
    QByteArray list;
    if (!readWhole(QByteArray(argv[first]), &list))
        return 2;
    const QList<QByteArray> lines = list.split('\n');
    const QString output = argc > first + 1 ? QString::fromLocal8Bit(argv[first + 1]) : QString();

    QSet<QString> folders;
    std::mutex foldersMutex;
    std::atomic<qsizetype> next { 0 };
    std::atomic<bool> failed { false };
    const auto work = [&] {
        for (qsizetype i = next++; i < lines.size() && !failed; i = next++) {
            if (!handleLine(lines.at(i), output, &folders, &foldersMutex))
                failed = true;
        }
    };
    if (threads == 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (std::thread &thread : pool)
            thread.join();
    }
    if (failed)
        return 1;
    if (!output.isEmpty()) {
        const int fd = ::open(QFile::encodeName(output).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0)
            return 1;
        ::close(fd);
    }
    return 0;
}
