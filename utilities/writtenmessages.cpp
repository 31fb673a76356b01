/*
 * Holds one process-wide list of written messages, replaced whole by keep and drawn on by take,
 * which compares cleaned paths.
 */
#include "writtenmessages.h"

#include <google/protobuf/message.h>
#include <vector>

#include <QDir>

namespace {

std::vector<WrittenMessages::Kept> &kept()
{
    static std::vector<WrittenMessages::Kept> files;
    return files;
}

} // namespace

void WrittenMessages::keep(std::vector<Kept> files)
{
    for (Kept &file : files)
        file.path = QDir::cleanPath(file.path);
    kept() = std::move(files);
}

std::unique_ptr<google::protobuf::Message>
WrittenMessages::take(const QString &path, const google::protobuf::Descriptor *type)
{
    std::vector<Kept> &files = kept();
    if (files.empty())
        return nullptr;
    const QString clean = QDir::cleanPath(path);
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->path != clean)
            continue;
        // The entry leaves the list before the checks, so a message of another type or with an
        // outdated stamp is dropped as well, not kept for a later take.
        std::unique_ptr<google::protobuf::Message> message = std::move(it->message);
        const FileStamp stamp = it->stamp;
        files.erase(it);
        if (!message || message->GetDescriptor() != type || !stamp.exists
            || stamp.changedOnDisk(clean))
            return nullptr;
        return message;
    }
    return nullptr;
}

void WrittenMessages::clear()
{
    kept().clear();
}
