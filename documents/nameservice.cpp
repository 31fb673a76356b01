/*
 * Routes a rename to the first adapter that takes the name's kind, and puts the resulting step on
 * an undo history. It takes two calls: rename() returns a NameRename that owns its step, then
 * push() takes that step out and hands it on. One shared service holds the adapters and starts
 * with the one for files.
 */
#include "nameservice.h"

#include "renamestep.h"

#include <QObject>
#include <QUndoStack>

namespace {

// A content file of any kind: the one rename of ContentRename, as a RenameStep.
class FileNameAdapter : public NameAdapter
{
public:
    bool takes(NameRef::Kind kind) const override { return kind == NameRef::Kind::File; }

    NameRename rename(Document *origin, const NameRef &name, const QString &to,
                      const google::protobuf::Message *newContent) override
    {
        NameRename made;
        made.step = RenameStep::rename(origin, name.name, to, newContent, &made.file);
        made.ok = made.file.ok;
        made.error = made.file.error;
        made.changes = made.file.changedFiles;
        made.failures = made.file.notChanged;
        return made;
    }
};

} // namespace

NameAdapter::~NameAdapter() = default;

NameRef NameRef::file(const QString &path)
{
    NameRef ref;
    ref.kind = Kind::File;
    ref.name = path;
    return ref;
}

NameService::NameService()
{
    m_adapters.push_back(std::make_shared<FileNameAdapter>());
}

NameService *NameService::instance()
{
    static NameService service;
    return &service;
}

bool NameService::addAdapter(std::shared_ptr<NameAdapter> adapter)
{
    if (!adapter)
        return false;
    // Put at the front because rename() stops at the first match; the constructor's file adapter
    // is therefore asked last.
    m_adapters.insert(m_adapters.begin(), std::move(adapter));
    return true;
}

NameRename NameService::rename(Document *origin, const NameRef &name, const QString &to,
                               const google::protobuf::Message *newContent) const
{
    for (const std::shared_ptr<NameAdapter> &adapter : m_adapters) {
        if (adapter->takes(name.kind))
            return adapter->rename(origin, name, to, newContent);
    }
    NameRename refused;
    refused.error = QObject::tr("no rename is known for this kind of name");
    return refused;
}

void NameService::push(NameRename *rename)
{
    if (!rename || !rename->step)
        return;
    // A file step leaves here with its ownership moved to RenameStep::push, so the outcome below
    // is not read for it.
    if (auto *file = dynamic_cast<RenameStep *>(rename->step.get())) {
        rename->step.release();
        RenameStep::push(std::unique_ptr<RenameStep>(file));
        return;
    }
    if (rename->pushVia)
        rename->pushVia(rename->step.release());
    else if (rename->history)
        rename->history->push(rename->step.release());
    else
        rename->step.reset();
    // QUndoStack::push runs redo at once and may delete the command, so the result is read from
    // the shared outcome, not from the step. With no outcome, the values from rename() stay.
    if (const std::shared_ptr<NameOutcome> outcome = rename->outcome) {
        rename->ok = outcome->renamed;
        rename->changes << outcome->changes;
        rename->failures << outcome->failures;
    }
}
