#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"
#include "triggermodel.h"

#include <QDebug>
#include <QStandardItem>

namespace {

const QString EventFunction = QStringLiteral("EventFunction");
const QString EffectFunction = QStringLiteral("EffectFunction");

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

// The nested call given as a function's first argument; null when the function has no
// parameter, no value for it, or a plain value. Calls saved before their function gained a
// parameter may have fewer arguments than parameters, so every index is checked.
const ruravor::TsCall *firstArgumentCall(const ruravor::TsFunction &function)
{
    if (function.params_size() < 1)
        return nullptr;
    const ruravor::TsParam &param = function.params(0);
    if (!param.has_defaultvalue() || !param.defaultvalue().has_call_value())
        return nullptr;
    return &param.defaultvalue().call_value();
}

QString functionNameOf(const ruravor::TsCall &call)
{
    return QString::fromStdString(call.functionname());
}

int rowCountOf(const QStandardItem *item)
{
    return item ? item->rowCount() : 0;
}

} // namespace

void SceneAnalysisView::analyzeTriggers(bool deferSummary)
{
    if (!analysisEnabled)
        return;
    totalActionCount = 0;
    movementOrderCount = 0;
    frequentEvent = false;
    beginCategory(GeneralTriggers);
    beginCategory(MovementTriggers);
    beginFileRun();

    SceneDocument *scene = activeScene();
    const int count = scene && scene->triggersGroup ? scene->triggersGroup->rowCount() : 0;
    if (count >= 1)
        addCostEntry(QStringLiteral("Trigger Count"), tr("Trigger Count"), 0.0f, 0.0f,
                     GeneralTriggers, tr("%1 triggers").arg(count), QString(),
                     generalTriggerEntries);

    for (int row = 0; row < count; ++row) {
        TriggerModel *trigger = scene->getTriggerAt(row);
        if (!trigger)
            continue;
        const QString name = trigger->name;
        const QString id = trigger->objectId;
        movementOrderCount = 0;
        frequentEvent = false;
        pendingMovementEntries->clear();

        const int actions = rowCountOf(trigger->actionsItem) + rowCountOf(trigger->elseActionsItem);
        totalActionCount += actions;
        if (actions >= 1)
            addCostEntry(name, tr("Action Count"), float(actions) * 1.0538153e-07f, 0.0f,
                         GeneralTriggers, tr("Trigger has %1 actions").arg(actions), id,
                         generalTriggerEntries);

        // In the order the call rows were made, over all four categories.
        for (const ruravor::TsFunction *function : std::as_const(trigger->functions)) {
            if (function)
                analyzeTrigger(function, name, id);
        }

        if (movementOrderCount > 1)
            addCostEntry(name, tr("Simultaneous Movement Event"), 0.0707396f, 0.0f,
                         MovementTriggers,
                         tr("Can potentially issue multiple simultaneous movement orders"), id,
                         movementTriggerEntries);

        // Pathing costs count only for a trigger that the game evaluates often. Inserted newest
        // first, they land oldest first ahead of the group's earlier rows.
        if (frequentEvent && !pendingMovementEntries->isEmpty()) {
            for (auto it = pendingMovementEntries->cbegin(); it != pendingMovementEntries->cend();
                 ++it)
                movementTriggerEntries->insert(name, it.value());
        }
        pendingMovementEntries->clear();
    }

    if (totalActionCount >= 1)
        addCostEntry(QStringLiteral("Total Trigger Action Count"), tr("Total Trigger Action Count"),
                     float(totalActionCount) * 1.0019788e-07f, 0.0f, GeneralTriggers,
                     tr("%1 total Trigger actions").arg(totalActionCount), QString(),
                     generalTriggerEntries);

    fillCategoryTree(generalTriggersItem, generalTriggerEntries);
    fillCategoryTree(movementTriggersItem, movementTriggerEntries);
    if (!deferSummary)
        updateSummary();
}

void SceneAnalysisView::analyzeTrigger(const ruravor::TsFunction *function,
                                       const QString &triggerName, const QString &triggerId)
{
    const QString group = QString::fromStdString(function->group());
    const QString name = QString::fromStdString(function->name());

    auto general = [&](const QString &entryName, float cpu, float memory,
                       const QString &description) {
        addCostEntry(triggerName, entryName, cpu, memory, GeneralTriggers, description, triggerId,
                     generalTriggerEntries);
    };
    auto pathing = [&](const QString &description) {
        addCostEntry(triggerName, tr("Possible Pathing Recalculation"), 0.00016951129f, 0.0f,
                     MovementTriggers, description, triggerId, pendingMovementEntries);
    };
    auto textureStitching = [&] {
        general(tr("Possible Texture Stitching"), 0.2f, 0.6472125f,
                tr("Trigger modifies Actor outfit, possibly requiring texture stitching"));
        qDebug() << "POSSIBLE TEXTURE STITCHING";
    };

    if (group == EventFunction) {
        if (name == QLatin1String("On Actor Start Turn")) {
            frequentEvent = true;
            general(name, 0.35560343f, 0.0f, tr("Event could evaluate somewhat frequently"));
        } else if (name == QLatin1String("On Actor Movement Finished")) {
            frequentEvent = true;
            general(name, 0.2f, 0.0f, tr("Event could evaluate frequently"));
        } else if (isOneOf(name,
                           { "On Actor Damage", "On Actor Teleport",
                             "On Actor Awareness of Another Actor", "On Actor Clicked" })) {
            frequentEvent = true;
        } else if (name.contains(QLatin1String("On Region"))) {
            frequentEvent = true;
            general(name, 1.9612924e-07f, 0.0f, tr("Event could evaluate somewhat frequently"));
        } else if (name.contains(QLatin1String("Open Hiring"))) {
            // Rare enough to cost nothing.
        } else if (name.contains(QLatin1String("On AI"))) {
            frequentEvent = true;
        } else if (isOneOf(name,
                           { "On Goal Update", "On Dimension Heat Threshold",
                             "On Camera Region Activated" })) {
            frequentEvent = true;
        }
        return;
    }
    if (!group.contains(EffectFunction))
        return;

    const ruravor::TsCall *argument = firstArgumentCall(*function);
    if (isOneOf(name,
                { "Add Item to Actor", "Add Item to Team", "Remove Item from Actor",
                  "Remove Item from Team" })) {
        if (argument && functionNameOf(*argument) == QLatin1String("Get Map Item (Item)")
            && argument->args_size() >= 1
            && isOutfitItem(QString::fromStdString(argument->args(0).string_value())))
            textureStitching();
    } else if (name == QLatin1String("Remove Item from Actor by Item Type")) {
        if (argument && functionNameOf(*argument) == QLatin1String("Get Preset Value (int)")
            && argument->args_size() >= 2
            && argument->args(1).int_value() == ruravor::ItemType_Outfit)
            textureStitching();
    } else if (isOneOf(name,
                       { "Activate Actor Spawner", "Spawn Actor", "Clone Actor",
                         "Activate Actor Spawner By Tag" })) {
        general(tr("Actor Spawning"), 0.00020903639f, 0.06591516f, tr("Trigger spawns Actors"));
        pathing(tr("Can potentially spawn Actors while other movement is occurring"));
    } else if (name == QLatin1String("Kill Actor")) {
        pathing(tr("Can potentially kill Actors while other movement is occurring"));
    } else if (name.contains(QLatin1String("Teleport Actor"))) {
        pathing(tr("Can potentially teleport Actors while other movement is occurring"));
    } else if (isOneOf(name, { "Spawn Prop", "Clone Prop" })) {
        pathing(tr("Can potentially create Props while other movement is occurring"));
    } else if (name.contains(QLatin1String("Delete Prop"))) {
        pathing(tr("Can potentially delete Props while other movement is occurring"));
    } else if (name == QLatin1String("Move Prop")) {
        pathing(tr("Can potentially move Props while other movement is occurring"));
    } else if (name.contains(QLatin1String("Order Actor to Move"))) {
        ++movementOrderCount;
        addCostEntry(triggerName, tr("Movement Event"), 0.0172499f, 0.0f, MovementTriggers,
                     tr("Trigger orders Actor movement"), triggerId, movementTriggerEntries);
        // A group of actors, rather than one named actor, may move at once.
        if (argument && functionNameOf(*argument) != QLatin1String("Specific Actor")) {
            ++movementOrderCount;
            pathing(tr("Can potentially move Actors while other movement is occurring"));
        }
    } else if (name.contains(QLatin1String("Order Actor"))) {
        pathing(tr("Can potentially issue AI orders while other movement is occurring"));
    } else if (name == QLatin1String("Send Event After Delay")) {
        general(tr("Timer Event"), 0.18f, 0.0f, tr("Trigger invokes Timer-based event call"));
    }
}
