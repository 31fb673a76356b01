#pragma once

#include "sceneobject.h"

#include <memory>
#include <string>

#include <QList>
#include <QString>
#include <QtGlobal>

namespace ruravor {
class TsBlock;
class TsTriggerDef;
} // namespace ruravor

// A trigger's blocks, held in place: a recount asks every trigger for them, and a list would
// be an allocation each time.
class TriggerBlocks
{
public:
    using const_iterator = const ruravor::TsBlock *const *;

    void append(const ruravor::TsBlock *block) { m_blocks[m_size++] = block; }
    int size() const { return m_size; }
    const_iterator begin() const { return m_blocks; }
    const_iterator end() const { return m_blocks + m_size; }

private:
    const ruravor::TsBlock *m_blocks[4] = {};
    int m_size = 0;
};

// One of the scene's triggers as it is stored: what a save writes, what undo keeps and what
// the scene's names are found in. The trigger editor's tree is a view made from it, whose
// edits come back here whole.
class TriggerData : public SceneObject
{
public:
    explicit TriggerData(std::unique_ptr<ruravor::TsTriggerDef> stored);
    ~TriggerData() override;

    const ruravor::TsTriggerDef &stored() const { return *m_stored; }
    // The stored form as bytes, kept with it: undo compares and keeps these.
    const std::string &serialized() const { return m_serialized; }
    const QString &name() const { return m_name; }
    // The identifier scripts and the scene's rows know it by.
    const QString &objectId() const { return m_objectId; }
    // The events, conditions, actions and else-actions it has, in that order.
    TriggerBlocks blocks() const;
    // A number for the stored form it holds, never given to another form or trigger: while it
    // stands, what was read from the stored form still holds.
    quint64 revision() const { return m_revision; }

    // Takes stored as the trigger; when it differs from what was held, the model's views are
    // told. False when nothing changed.
    bool setStored(std::unique_ptr<ruravor::TsTriggerDef> stored);

private:
    void take(std::unique_ptr<ruravor::TsTriggerDef> stored, std::string serialized);

    std::unique_ptr<ruravor::TsTriggerDef> m_stored;
    std::string m_serialized;
    QString m_name;
    QString m_objectId;
    quint64 m_revision = 0;
};
