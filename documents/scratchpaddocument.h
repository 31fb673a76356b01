#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// The scratchpad's values: the starting values of a test run of the open scene, kept while the
// editor runs and saved, when the user asks, as a scratchpad file of the pack (always text).
// Every change the user makes is one step; the values the dialog brings in line with the scene
// when it opens are no step of the user's.
class ScratchpadDocument : public TypedMessageDocument<ruravor::ScratchpadDef>
{
    Q_OBJECT

public:
    explicit ScratchpadDocument(QObject *parent = nullptr);

    static QString fileSuffix() { return QStringLiteral(".scratch.txt"); }
    // The file's name without its suffix; the scene's name for values never saved.
    QString displayName() const override;

    // Brings the values in line with the scene: while they are as last saved (or as first
    // found) the result is their saved state, else a step of its own.
    void match(const std::function<void(ruravor::ScratchpadDef &)> &change);
    // A scratchpad file's values, loaded over the ones held: one step that Undo takes back,
    // after which the values are those of the file, unmodified.
    void loadFile(const ruravor::ScratchpadDef &values, const QString &path);

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
};
