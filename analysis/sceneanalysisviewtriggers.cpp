// The scene analysis of the triggers: what each trigger's scripts cost.
#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"
#include "triggerdata.h"

#include <memory>
#include <string>

#include <QDebug>

namespace {

// Function names and groups are compared in the UTF-8 they are stored in: decoding turns
// only ASCII bytes into ASCII characters, so an ASCII name matches the bytes exactly when it
// matches the decoded text.
bool isOneOf(const std::string &name, std::initializer_list<const char *> names)
{
    // Whole names are compared, case included, so a longer variant of a listed name does not
    // match; contains() is there for those.
    for (const char *candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// Matches the part anywhere in the text, so one test covers a family of names. In an else-if chain
// a broader part has to come after the narrower ones it would swallow.
bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// The nested call given as a function's first argument; null when the function has no
// parameter, no value for it, or a plain value. Calls saved before their function gained a
// parameter may have fewer arguments than parameters, so every index is checked.
const ruravor::TsCall *firstArgumentCall(const ruravor::TsFunction &function)
{
    if (function.params_size() < 1)
        return nullptr;
    const ruravor::TsParam &param = function.params(0);
    // An argument kept beyond the library's parameters is not one the game's function takes.
    if (SceneScriptBinding::isExtraArgument(param) || !param.has_defaultvalue()
        || !param.defaultvalue().has_call_value())
        return nullptr;
    // Points into the function's own message, so it is valid only while that function lives. The
    // has_call_value() check above matters because protobuf returns an empty default call for an
    // unset field, which a caller could not tell from a real one.
    return &param.defaultvalue().call_value();
}

} // namespace

// The translated texts of the trigger entries, looked up once per run rather than once per
// call row.
struct SceneAnalysisView::TriggerTexts
{
    // These initializers run when the struct is constructed, so each run of analyzeTriggers()
    // translates the texts anew.
    QString actionCount = tr("Action Count");
    // The %1 is filled by arg(), which returns a new string, so the shared text keeps its
    // placeholder for the next trigger.
    QString actionCountText = tr("Trigger has %1 actions");
    QString simultaneous = tr("Simultaneous Movement Event");
    QString simultaneousText = tr("Can potentially issue multiple simultaneous movement orders");
    QString pathing = tr("Possible Pathing Recalculation");
    QString stitching = tr("Possible Texture Stitching");
    QString stitchingText =
        tr("Trigger modifies Actor outfit, possibly requiring texture stitching");
    QString somewhatFrequent = tr("Event could evaluate somewhat frequently");
    QString frequent = tr("Event could evaluate frequently");
    QString spawning = tr("Actor Spawning");
    QString spawningText = tr("Trigger spawns Actors");
    QString spawnPathing = tr("Can potentially spawn Actors while other movement is occurring");
    QString killPathing = tr("Can potentially kill Actors while other movement is occurring");
    QString teleportPathing =
        tr("Can potentially teleport Actors while other movement is occurring");
    QString createPathing = tr("Can potentially create Props while other movement is occurring");
    QString deletePathing = tr("Can potentially delete Props while other movement is occurring");
    QString movePropPathing = tr("Can potentially move Props while other movement is occurring");
    QString movement = tr("Movement Event");
    QString movementText = tr("Trigger orders Actor movement");
    QString moveActorsPathing = tr("Can potentially move Actors while other movement is occurring");
    QString ordersPathing = tr("Can potentially issue AI orders while other movement is occurring");
    QString timer = tr("Timer Event");
    QString timerText = tr("Trigger invokes Timer-based event call");
};

// Gathers the entries of all triggers first and fills the two trees only afterwards. With
// deferSummary set, updateSummary() is left to the caller.
void SceneAnalysisView::analyzeTriggers(bool deferSummary)
{
    // Returns before anything is cleared, so a disabled analysis keeps the entries and rows of the
    // last run.
    if (!analysisEnabled)
        return;
    totalActionCount = 0;
    movementOrderCount = 0;
    frequentEvent = false;
    // Empties the entries and totals but leaves the rows, which fillCategoryTree() later rewrites
    // where they differ. Without this reset the fill would add the new points onto the old totals.
    beginCategory(GeneralTriggers);
    beginCategory(MovementTriggers);
    beginFileRun();

    SceneDocument *scene = activeScene();
    // Without a scene the list is empty, so the loop that dereferences scene is not entered and
    // both trees are filled from no entries.
    const QList<TriggerData *> triggers =
        scene ? scene->sceneModel()->triggers() : QList<TriggerData *>();
    const int count = int(triggers.size());
    if (count >= 1)
        addCostEntry(QStringLiteral("Trigger Count"), tr("Trigger Count"), 0.0f, 0.0f,
                     GeneralTriggers, tr("%1 triggers").arg(count), QString(),
                     generalTriggerEntries);

    const TriggerTexts texts;
    // analyzeTrigger() reads the texts through this member, which points at a local. It may
    // therefore be called only between here and the reset to null after the loop.
    triggerTexts = &texts;
    for (const TriggerData *trigger : triggers) {
        const QString name = trigger->name();
        const QString id = trigger->objectId();
        // The count, the flag and the pending entries belong to one trigger: analyzeTrigger()
        // builds them up call by call, and they are evaluated once all its blocks are done.
        movementOrderCount = 0;
        frequentEvent = false;
        pendingMovementEntries->clear();

        const int actions =
            trigger->stored().actions().ops_size() + trigger->stored().elseactions().ops_size();
        totalActionCount += actions;
        // addCostEntry() multiplies costs by 100 to get points: 10 actions give about 0.000105
        // points, shown as "< 0.001".
        if (actions >= 1)
            addCostEntry(name, texts.actionCount, float(actions) * 1.0538153e-07f, 0.0f,
                         GeneralTriggers, texts.actionCountText.arg(actions), id,
                         generalTriggerEntries);

        // Over all four categories, in their order.
        for (const ruravor::TsBlock *block : trigger->blocks()) {
            for (const ruravor::TsCall &call : block->ops()) {
                // Owns the function for this one call. The entries hold copies of its strings, so
                // nothing refers to it once it is freed.
                const std::unique_ptr<ruravor::TsFunction> function(
                    scene->scripts().boundOrStandIn(call));
                analyzeTrigger(function.get(), name, id);
            }
        }

        // An order to anything but a specific actor counts twice, so a single such order is enough
        // to get here; orders to specific actors need two.
        if (movementOrderCount > 1)
            addCostEntry(name, texts.simultaneous, 0.0707396f, 0.0f, MovementTriggers,
                         texts.simultaneousText, id, movementTriggerEntries);

        // Pathing costs count only for a trigger that the game evaluates often. Inserted newest
        // first, they land oldest first ahead of the group's earlier rows.
        if (frequentEvent && !pendingMovementEntries->isEmpty()) {
            // Decided only after all blocks, so it does not matter whether the frequent event
            // comes before or after the effects. The entries are inserted directly because they
            // already hold points; going through addCostEntry() again would multiply them by 100
            // twice.
            for (auto it = pendingMovementEntries->cbegin(); it != pendingMovementEntries->cend();
                 ++it)
                movementTriggerEntries->insert(name, it.value());
        }
        // For a trigger without a frequent event this drops the pathing costs uncounted.
        pendingMovementEntries->clear();
    }
    triggerTexts = nullptr;

    // Charged on top of the per-trigger action costs, under a group of its own.
    if (totalActionCount >= 1)
        addCostEntry(QStringLiteral("Total Trigger Action Count"), tr("Total Trigger Action Count"),
                     float(totalActionCount) * 1.0019788e-07f, 0.0f, GeneralTriggers,
                     tr("%1 total Trigger actions").arg(totalActionCount), QString(),
                     generalTriggerEntries);

    // Both categories were reset before either fill, since a fill adds each entry to the total of
    // the entry's own category.
    fillCategoryTree(generalTriggersItem, generalTriggerEntries);
    fillCategoryTree(movementTriggersItem, movementTriggerEntries);
    if (!deferSummary)
        updateSummary();
}

// Classifies one call by its function's group and name; the first matching branch wins, and an
// unknown name adds nothing. Events mainly set frequentEvent, while effects add costs.
void SceneAnalysisView::analyzeTrigger(const ruravor::TsFunction *function,
                                       const QString &triggerName, const QString &triggerId)
{
    const TriggerTexts &texts = *triggerTexts;
    const std::string &group = function->group();
    const std::string &name = function->name();

    auto general = [&](const QString &entryName, float cpu, float memory,
                       const QString &description) {
        addCostEntry(triggerName, entryName, cpu, memory, GeneralTriggers, description, triggerId,
                     generalTriggerEntries);
    };
    // Goes to the pending entries rather than the movement ones, because only analyzeTriggers()
    // can tell whether the trigger is frequent.
    auto pathing = [&](const QString &description) {
        addCostEntry(triggerName, texts.pathing, 0.00016951129f, 0.0f, MovementTriggers,
                     description, triggerId, pendingMovementEntries);
    };
    auto textureStitching = [&] {
        // Comes to 20 CPU and about 64.72 memory points.
        general(texts.stitching, 0.2f, 0.6472125f, texts.stitchingText);
        qDebug() << "POSSIBLE TEXTURE STITCHING";
    };

    if (group == "EventFunction") {
        if (name == "On Actor Start Turn") {
            frequentEvent = true;
            general(QString::fromStdString(name), 0.35560343f, 0.0f, texts.somewhatFrequent);
        } else if (name == "On Actor Movement Finished") {
            frequentEvent = true;
            general(QString::fromStdString(name), 0.2f, 0.0f, texts.frequent);
        } else if (isOneOf(name,
                           { "On Actor Damage", "On Actor Teleport",
                             "On Actor Awareness of Another Actor", "On Actor Clicked" })) {
            // No entry for the event itself, but the flag makes the trigger's pending pathing
            // costs count.
            frequentEvent = true;
        } else if (contains(name, "On Region")) {
            frequentEvent = true;
            general(QString::fromStdString(name), 1.9612924e-07f, 0.0f, texts.somewhatFrequent);
        } else if (contains(name, "Open Hiring")) {
            // Rare enough to cost nothing.
        } else if (contains(name, "On AI")) {
            frequentEvent = true;
        } else if (isOneOf(name,
                           { "On Goal Update", "On Dimension Heat Threshold",
                             "On Camera Region Activated" })) {
            frequentEvent = true;
        }
        return;
    }
    if (!contains(group, "EffectFunction"))
        return;

    const ruravor::TsCall *argument = firstArgumentCall(*function);
    if (isOneOf(name,
                { "Add Item to Actor", "Add Item to Team", "Remove Item from Actor",
                  "Remove Item from Team" })) {
        // Only an item named directly through this call can be checked; one obtained in another
        // way adds no cost. The argument count is tested before args(0) is read.
        if (argument && argument->functionname() == "Get Map Item (Item)"
            && argument->args_size() >= 1
            && isOutfitItem(QString::fromStdString(argument->args(0).string_value())))
            textureStitching();
    } else if (name == "Remove Item from Actor by Item Type") {
        // The item type is the call's second argument, hence the need for at least two.
        if (argument && argument->functionname() == "Get Preset Value (int)"
            && argument->args_size() >= 2
            && argument->args(1).int_value() == ruravor::ItemType_Outfit)
            textureStitching();
    } else if (isOneOf(name,
                       { "Activate Actor Spawner", "Spawn Actor", "Clone Actor",
                         "Activate Actor Spawner By Tag" })) {
        // The spawning cost counts in any trigger, the pathing cost below only in a frequent one.
        general(texts.spawning, 0.00020903639f, 0.06591516f, texts.spawningText);
        pathing(texts.spawnPathing);
    } else if (name == "Kill Actor") {
        pathing(texts.killPathing);
    } else if (contains(name, "Teleport Actor")) {
        pathing(texts.teleportPathing);
    } else if (isOneOf(name, { "Spawn Prop", "Clone Prop" })) {
        pathing(texts.createPathing);
    } else if (contains(name, "Delete Prop")) {
        pathing(texts.deletePathing);
    } else if (name == "Move Prop") {
        pathing(texts.movePropPathing);
    } else if (contains(name, "Order Actor to Move")) {
        // This branch must stay ahead of the plain "Order Actor" one, which would match these
        // names too and miss the movement count.
        ++movementOrderCount;
        addCostEntry(triggerName, texts.movement, 0.0172499f, 0.0f, MovementTriggers,
                     texts.movementText, triggerId, movementTriggerEntries);
        // A group of actors, rather than one named actor, may move at once.
        if (argument && argument->functionname() != "Specific Actor") {
            // The second count stands for further actors, so this one order already passes the
            // "more than one" test. A missing argument is treated like a single actor.
            ++movementOrderCount;
            pathing(texts.moveActorsPathing);
        }
    } else if (contains(name, "Order Actor")) {
        // Other orders leave movementOrderCount alone, so they do not lead to a simultaneous
        // movement entry.
        pathing(texts.ordersPathing);
    } else if (name == "Send Event After Delay") {
        general(texts.timer, 0.18f, 0.0f, texts.timerText);
    }
}
