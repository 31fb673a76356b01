// The scene document itself: made, cleared and new, and the lookups of its parts by row.
#include "scenedocument.h"

#include "contentpack.h"
#include "contentpackitem.h"
#include "documentregistry.h"
#include "objectid.h"
#include "propgrid.h"
#include "propinstance.h"
#include "regiondata.h"
#include "reporter.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedatastate.h"
#include "sceneeditorlibraries.h"
#include "scenehost.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenescriptcheck.h"
#include "scenesettings.h"
#include "stringconversion.h"
#include "triggerdata.h"
#include "uniqueids.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QUndoStack>

namespace {

// The pack model's definition of a family whose props can be placed, and the pack that holds
// it; null otherwise.
const ruravor::PropDef *placeableInPack(ContentPack *pack, const QString &family, QString *packId,
                                        QString *refused)
{
    // A null pack skips the lookup and ends in the same null answer as a family the pack does not
    // have.
    ContentPackItem *item =
        pack ? pack->itemFromIndex(pack->getItem(family, ruravor::PropDef::descriptor())) : nullptr;
    if (!item || !item->ensureLoaded())
        return nullptr;
    const auto *definition = static_cast<const ruravor::PropDef *>(item->message);
    if (!PropInstance::isPlaceable(definition)) {
        // The reason is written only for a definition that was found but cannot be placed; a
        // missing or unloadable family returns null with refused untouched, so a caller can tell
        // the two apart.
        if (refused)
            *refused = PropGridFault(*definition);
        return nullptr;
    }
    if (packId)
        *packId = item->packId;
    // The definition still belongs to the pack's item; the caller borrows it and must not delete
    // it.
    return definition;
}

} // namespace

// The parts m_names, m_actors, m_mapObjects, m_scripts and m_dataUndo have their initializers in
// the header and are built after the members listed here, because they are declared after them.
// m_scripts takes m_libraries.get() at that moment, so moving its declaration above m_libraries
// would hand it a pointer not yet set.
SceneDocument::SceneDocument(QObject *parent, ActivePack activePack)
    : Document(kindName(), parent)
    , m_activePack(std::move(activePack))
    , m_model(new SceneModel)
    , m_sceneMap(std::make_unique<SceneMap>())
    , m_libraries(std::make_unique<SceneEditorLibraries>())
{
    setUpSteps();
    // The map's pack, where its saves go and its definitions: this scene's, as its host gives
    // the pack model.
    SceneMap::EditorSource source;
    source.packPath = m_activePack.path;
    // These callbacks read m_host when they are called, not now: no host is set while the document
    // is constructed, and setHost may change it later. Without a host each of them answers false
    // or null.
    source.savesIntoPack = [this] {
        return m_host && !m_host->isSceneLocked() && m_host->isMapLocked();
    };
    source.hasPack = [this] { return m_host && m_host->contentPack(); };
    source.placeableDefinition = [this](const QString &family, QString *packId, QString *refused) {
        return placeableInPack(m_host ? m_host->contentPack() : nullptr, family, packId, refused);
    };
    m_sceneMap->setEditorSource(std::move(source));
    // The map is saved wide enough for this scene's own actors.
    m_sceneMap->setStandingActors([this] {
        QList<PropInstance *> standing;
        for (int row = 0; row < m_actors.actorCount(); ++row)
            if (PropInstance *actor = m_actors.getActorAt(row))
                standing.append(actor);
        return standing;
    });
    // A rename or a save as of the scene's file: the window knows the scene by the new name.
    connect(this, &Document::fileNameChanged, this, [this](const QString &path) {
        // A scene with no file yet has an empty path and announces nothing here, nor does a change
        // made while m_takingFile is set.
        if (!path.isEmpty() && !m_takingFile)
            emit sceneNamed(sceneName(), m_sceneProjectId);
    });
    connect(this, &Document::saved, this, &SceneDocument::noteSaved);
    // Whatever changed the names an object stores, they are counted again.
    connect(m_model, &SceneModel::storedNamesChanged, this,
            [this] { m_names.recountReferences(false); });
    // The empty scene has to stand first, since startDocument takes the scene as it is at that
    // moment for the start of the history.
    newScene();
    startDocument(false);
}

SceneDocument::~SceneDocument()
{
    // What the steps changed outside the scene follows its files while the scene is whole.
    DocumentRegistry::instance()->letGo(this);
    // The steps go while the objects they hold are still the scene's; closing it was asked
    // about, so no copy follows them.
    undoStack()->blockSignals(true);
    undoStack()->clear();
    recovery()->noteClean();
    // A map opened without a window goes while the model its props are registered in exists.
    releaseMap();
    // clearScene works through m_model, so the model can be deleted only after it. The members and
    // the Document base are destroyed later still, when the model is already gone.
    clearScene();
    delete m_model;
    m_model = nullptr;
}

void SceneDocument::newScene()
{
    m_sceneProjectId = m_activePack.id;
    // With an empty path, sceneName() falls back to "New Scene" and scenesFolder() to the active
    // pack's folder.
    takeFile(QString());
    clearKeepingFile();
}

// Shared by newScene, which drops the file first, and clearSceneData, which keeps it. It also
// resets the map's name and pack, so a caller that wants to keep those has to put them back
// itself.
void SceneDocument::clearKeepingFile()
{
    m_mapName.clear();
    m_mapProjectId = m_activePack.id;
    m_model->setSettings(SceneSettings());
    m_actors.forgetSheetNames();
    // The teams are reset here because clearScene leaves them alone: the data kinds it clears are
    // variables, events, tags and goals.
    setDefaultFactions();
    clearScene();
    // This comes last so that the next undo step is compared with the emptied scene; taken
    // earlier, the baseline would still hold data that is gone, and the next step would record its
    // removal as well.
    m_dataUndo.resetBaseline();
}

QString SceneDocument::sceneName() const
{
    return filePath().isEmpty() ? QStringLiteral("New Scene") : sceneNameFromPath(filePath());
}

QString SceneDocument::scenesFolder() const
{
    if (filePath().isEmpty())
        return m_activePack.path + QLatin1String("/data/scenes");
    return QFileInfo(filePath()).path();
}

void SceneDocument::clearSceneData()
{
    // Copies, not references, because clearKeepingFile empties m_mapName and overwrites
    // m_mapProjectId before they are put back.
    const QString map = m_mapName;
    const QString mapPack = m_mapProjectId;
    clearKeepingFile();
    m_mapName = map;
    m_mapProjectId = mapPack;
}

void SceneDocument::clearScene()
{
    clearTriggers();
    m_mapObjects.clearRegions();
    m_actors.clearInteractableProps();
    m_actors.clearActors();
    m_mapObjects.clearPatrolRoutes();
    clearVariables();
    clearEvents();
    clearTags();
    clearGoals();
}

void SceneDocument::clearTriggers()
{
    // A list of its own, since the model's changes as the triggers are taken out. The model lets
    // go of them first and they are deleted afterwards, so it does not hold a pointer to a freed
    // trigger.
    const QList<TriggerData *> stored = m_model->triggers();
    m_model->removeObjects(QList<SceneObject *>(stored.cbegin(), stored.cend()));
    qDeleteAll(stored);
}

void SceneDocument::clearVariables()
{
    // Unlike triggers, variables need no delete here: addVariable handed their ownership to the
    // model.
    m_model->clearData(SceneObjectKind::Variable);
}

void SceneDocument::clearEvents()
{
    m_model->clearData(SceneObjectKind::Event);
}

void SceneDocument::clearTags()
{
    m_model->clearData(SceneObjectKind::Tag);
}

void SceneDocument::clearGoals()
{
    m_model->clearData(SceneObjectKind::Goal);
}

// ---- Rows and lookups ----

namespace {

// Turns a row into the unique number the model knows an object by. With the order {7, 3, 9}, row 1
// gives 3, while rows -1 and 3 give -1, which the callers below answer with null.
int orderedId(const SceneModel *model, SceneObjectKind kind, int place)
{
    const QList<int> &order = model->order(kind);
    return place >= 0 && place < order.size() ? order.at(place) : -1;
}

} // namespace

PropInstance *SceneActorList::getActorAt(int row) const
{
    const int id = orderedId(m_model, SceneObjectKind::PlacedObject, row);
    // The cast is unchecked and relies on the PlacedObject order naming nothing but PropInstance
    // objects.
    return id < 0 ? nullptr : static_cast<PropInstance *>(m_model->placedObject(id));
}

RegionData *SceneMapObjects::getRegionAt(int row) const
{
    const int id = orderedId(m_model, SceneObjectKind::Region, row);
    return id < 0 ? nullptr : static_cast<RegionData *>(m_model->region(id));
}

RouteData *SceneMapObjects::getPatrolRouteAt(int row) const
{
    const int id = orderedId(m_model, SceneObjectKind::Route, row);
    return id < 0 ? nullptr : static_cast<RouteData *>(m_model->route(id));
}

int SceneActorList::actorCount() const
{
    // Counts the same order that getActorAt indexes, so the valid rows run from 0 to one less than
    // this.
    return int(m_model->order(SceneObjectKind::PlacedObject).size());
}

int SceneMapObjects::regionCount() const
{
    return int(m_model->order(SceneObjectKind::Region).size());
}

int SceneMapObjects::patrolRouteCount() const
{
    return int(m_model->order(SceneObjectKind::Route).size());
}

QString SceneNames::getTagAt(int row) const
{
    // value() gives 0 for a row outside the list instead of asserting, so the name is then looked
    // up for id 0.
    return m_model->dataName(SceneObjectKind::Tag,
                             m_model->dataList(SceneObjectKind::Tag).ids().value(row));
}

const ruravor::TsVariant *SceneNames::findVariable(const QString &name) const
{
    // Two lookups, name to id and id to message. The message stays the model's, so the pointer
    // should not be kept across a change that may remove the variable.
    return m_model->variable(m_model->findData(SceneObjectKind::Variable, name));
}

const ruravor::SceneGoal *SceneNames::findGoal(const QString &name) const
{
    return m_model->goal(m_model->findData(SceneObjectKind::Goal, name));
}

QList<const ruravor::TsVariant *> SceneNames::variables() const
{
    QList<const ruravor::TsVariant *> found;
    for (const int id : m_model->dataList(SceneObjectKind::Variable).ids())
        found.append(m_model->variable(id));
    return found;
}

QStringList SceneNames::events() const
{
    return m_model->dataNames(SceneObjectKind::Event);
}

QStringList SceneNames::tags() const
{
    return m_model->dataNames(SceneObjectKind::Tag);
}

QList<const ruravor::SceneGoal *> SceneNames::goals() const
{
    QList<const ruravor::SceneGoal *> found;
    for (const int id : m_model->dataList(SceneObjectKind::Goal).ids())
        found.append(m_model->goal(id));
    return found;
}

QString SceneNames::hasTag(const QString &text) const
{
    // Despite the form of a yes or no question, the answer is the name the model stores for the
    // tag it found.
    return m_model->dataName(SceneObjectKind::Tag, m_model->findData(SceneObjectKind::Tag, text));
}

QString SceneNames::hasEvent(const QString &text) const
{
    return m_model->dataName(SceneObjectKind::Event,
                             m_model->findData(SceneObjectKind::Event, text));
}

// ---- Triggers, variables, tags, events and goals ----

TriggerData *SceneDocument::addStoredTrigger(const ruravor::TsTriggerDef *definition,
                                             QStringList *unknown, QStringList *extra)
{
    // Binding keeps the identifier the definition came with; registerTrigger then replaces it if
    // the scene already has a trigger of that identifier, which is how a copy gets its own.
    return registerTrigger(m_scripts.boundTrigger(definition, unknown, extra));
}

TriggerData *SceneDocument::registerTrigger(std::unique_ptr<ruravor::TsTriggerDef> bound)
{
    // A second trigger under a taken id gets an id of its own.
    if (m_model->findTrigger(QString::fromStdString(bound->idref().id())))
        bound->mutable_idref()->set_id(ToStdString(ObjectIdGenerator::instance()->newHexId()));
    // From here the trigger is a plain pointer that the scene has to free: removeTrigger and
    // clearTriggers do so after taking it out of the model.
    auto *data = new TriggerData(std::move(bound));
    // The number is given before the model gets the trigger, because the model's calls name a
    // trigger by it, as renameTrigger does.
    data->setUniqueId(NextUniqueId());
    m_model->addObjects({ data });
    return data;
}

void SceneDocument::renameTrigger(const QString &id, const QString &name)
{
    // Callers know a trigger by its text identifier, the model's rename by its unique number. An
    // identifier the scene does not have changes nothing.
    if (TriggerData *data = m_model->findTrigger(id))
        m_model->renameTrigger(data->uniqueId(), name);
}

void SceneDocument::removeTrigger(const QString &id, bool recount)
{
    TriggerData *data = m_model->findTrigger(id);
    if (!data)
        return;
    // Out of the model first, then deleted, then recounted: the count must no longer see the
    // trigger, or the names it used would still appear used.
    m_model->removeObjects({ data });
    delete data;
    if (recount)
        m_names.recountReferences(true);
}

int SceneNames::addGoal(ruravor::SceneGoal *goal)
{
    // Takes ownership of the goal, so the caller must not delete it afterwards. The number
    // returned is the id removeGoal expects, which is not a row.
    return m_model->addGoal(std::unique_ptr<ruravor::SceneGoal>(goal));
}

int SceneNames::addVariable(ruravor::TsVariant *variable)
{
    return m_model->addVariable(std::unique_ptr<ruravor::TsVariant>(variable));
}

void SceneNames::removeGoal(int id)
{
    m_model->removeData(SceneObjectKind::Goal, id);
}

void SceneNames::removeEvent(int id)
{
    m_model->removeData(SceneObjectKind::Event, id);
}

void SceneNames::removeVariable(int id)
{
    m_model->removeData(SceneObjectKind::Variable, id);
}

void SceneNames::updateTagRefs(const QStringList &oldTags, const QStringList &newTags,
                               ruravor::PropInstance *message, const SceneNameUser &owner)
{
    // The old uses go before the new ones come. For old tags {a, b} and new tags {b, c}, b is
    // removed and added again, a loses this owner and c gains it; in the other order b would end
    // up without its use.
    for (const QString &tag : oldTags)
        m_model->removeTagUses(tag, owner);
    for (const QString &tag : newTags)
        m_model->addTagUse(tag, owner);
    // An object that carries tags needs an identifier. One it already has is kept, so that what
    // refers to it still finds it.
    if (message && !message->generaltags().empty() && !message->has_idref())
        message->mutable_idref()->set_id(ToStdString(ObjectIdGenerator::instance()->newHexId()));
}

QString SceneNames::nameUserLabel(const SceneNameUser &user) const
{
    // The kind decides which field identifies the user: number for an object, key for a trigger or
    // a conversation. An object or trigger that is gone gives an empty label, while a conversation
    // that cannot be found is still labelled, with its key.
    switch (user.kind) {
    case SceneNameUser::Scene:
        return QStringLiteral("Scene");
    case SceneNameUser::Object: {
        const PropInstance *object = m_scene.mapObjects().findPropInstanceByUniqueId(user.number);
        if (!object)
            return QString();
        return objectRowText(object);
    }
    case SceneNameUser::Trigger: {
        const TriggerData *data = m_model->findTrigger(user.key);
        return data ? data->name() : QString();
    }
    case SceneNameUser::Conversation: {
        const ContentPackItem *item = findConversationItem(user.key);
        const auto *conversation =
            item ? static_cast<const ruravor::Conversation *>(item->message) : nullptr;
        return conversationLabel(conversation, user.key);
    }
    }
    return QString();
}

// The caller owns the call returned. Without a function it is an empty call rather than null.
ruravor::TsCall *SceneScriptBinding::copyFunctionCall(const ruravor::TsFunction *function) const
{
    auto *call = new ruravor::TsCall;
    if (!function)
        return call;
    call->set_functionname(function->name());
    // One argument is added per parameter, even where no default is set: the accessor then gives
    // an empty value, which keeps later arguments at the positions of their parameters.
    for (const ruravor::TsParam &param : function->params())
        *call->add_args() = param.defaultvalue();
    return call;
}

namespace {

// A parameter the call gives beyond its library function's: kept as an unknown function's
// arguments are, so that writing the call back gives what was stored.
void addExtraArgument(ruravor::TsFunction *fn, int index, ruravor::TsVariant *value)
{
    ruravor::TsParam *param = fn->add_params();
    // Names count from 1 while indexes count from 0, so the argument at index 2 becomes "arg3".
    param->set_name("arg" + std::to_string(index + 1));
    // Setting the type name to an empty text is not the same as leaving it unset: the field is
    // then present, and isExtraArgument relies on exactly that.
    param->set_typename_("");
    // The parameter takes ownership of value, so the caller must pass one made with new and not
    // delete it.
    param->set_allocated_defaultvalue(value);
}

} // namespace

bool SceneScriptBinding::isExtraArgument(const ruravor::TsParam &param)
{
    // Recognises what addExtraArgument writes: a type name that is present but empty, and a name
    // starting with "arg". A parameter whose type name was never set does not match. The two
    // functions must change together.
    return param.has_typename_() && param.typename_().empty()
        && param.name().compare(0, 3, "arg") == 0;
}

namespace {

// Walks a default value as the editor fills it: stored arguments as they are, unset ones from
// the library's defaults. The names along a path are distinct, so its depth is bounded by the
// library; a budget bounds the work on a library whose defaults branch widely, past which a
// default counts as nesting.
struct DefaultWalk
{
    const SceneEditorLibraries *libraries;
    // The functions being filled from the outermost down to the current one, not every function
    // visited so far.
    std::vector<std::string> path;
    // Shared by the whole walk and spent on calls alone, not on plain values. The first 10000
    // calls are examined; the next one makes the walk answer true.
    int budget = 10000;

    // Goes depth first and stops at the first nesting found. A function missing from the library
    // has no defaults to follow, so only its stored arguments are walked.
    bool nests(const ruravor::TsVariant &value)
    {
        if (!value.has_call_value())
            return false;
        if (--budget < 0)
            return true;
        const ruravor::TsCall &call = value.call_value();
        const std::string &name = call.functionname();
        if (std::find(path.begin(), path.end(), name) != path.end())
            return true;
        const ruravor::TsFunction *library = libraries->function(FromStdString(name));
        path.push_back(name);
        bool found = false;
        for (int i = 0; !found && i < call.args_size(); ++i)
            found = nests(call.args(i));
        // Starts where the stored arguments end, since those replace the defaults. For a call with
        // one argument to a function of three parameters, argument 0 was walked above and the
        // defaults of parameters 1 and 2 are walked here.
        for (int i = call.args_size(); library && !found && i < library->params_size(); ++i) {
            if (library->params(i).has_defaultvalue())
                found = nests(library->params(i).defaultvalue());
        }
        // Leaving a call takes its name off again, so the same function used twice side by side,
        // as in f(g(), g()), does not count as nesting.
        path.pop_back();
        return found;
    }
};

} // namespace

bool SceneScriptBinding::defaultNestsFilledCall(const std::string &function,
                                                const ruravor::TsVariant &value) const
{
    if (!value.has_call_value())
        return false;
    // The path starts with the function that owns the default. If a parameter of f defaults to a
    // call of g, and g's own default calls f, the walk goes from f to g and finds f on the path,
    // so the answer is true. Every question gets a fresh budget.
    DefaultWalk walk { m_libraries, { function } };
    return walk.nests(value);
}

void SceneScriptBinding::unsetNestingDefaults(ruravor::TsFunction *fn, int from) const
{
    if (!fn)
        return;
    // Parameters before from hold arguments the call itself gave and are left as stored, even if
    // they nest.
    for (int i = qMax(0, from); i < fn->params_size(); ++i) {
        ruravor::TsParam *param = fn->mutable_params(i);
        if (param->has_defaultvalue() && defaultNestsFilledCall(fn->name(), param->defaultvalue()))
            param->clear_defaultvalue();
    }
}

// Gives the library's function with the call's arguments in place of its defaults, as a copy the
// caller owns, so the library stays unchanged. Null when there is no call or the library lacks the
// function.
ruravor::TsFunction *SceneScriptBinding::makeLibraryFunction(const ruravor::TsCall *call) const
{
    const ruravor::TsFunction *library =
        call ? m_libraries->function(FromStdString(call->functionname())) : nullptr;
    if (!library)
        return nullptr;
    auto *fn = new ruravor::TsFunction(*library);
    // Counted before extra parameters are appended, as both loops need the library's own number.
    // With two library parameters and four arguments, the first two arguments fill the parameters
    // and the others become "arg3" and "arg4".
    const int params = fn->params_size();
    for (int i = 0; i < call->args_size() && i < params; ++i) {
        const ruravor::TsVariant &arg = call->args(i);
        // A stored trigger writes an argument its file left unset as an empty value: where the
        // library has no default to give it, it stays unset, as a call lacking it loads.
        const ruravor::TsParam &param = library->params(i);
        if (arg.ByteSizeLong() == 0
            && (!param.has_defaultvalue()
                || defaultNestsFilledCall(library->name(), param.defaultvalue()))) {
            // Cleared rather than given the empty value, because writing through
            // mutable_defaultvalue would mark the field as present. This also drops a nesting
            // default that came along with the library's copy.
            fn->mutable_params(i)->clear_defaultvalue();
            continue;
        }
        *fn->mutable_params(i)->mutable_defaultvalue() = arg;
    }
    for (int i = params; i < call->args_size(); ++i)
        addExtraArgument(fn, i, new ruravor::TsVariant(call->args(i)));
    // Looks only at parameters the call gave no argument for. When the call has as many arguments
    // as the library has parameters, or more, nothing is left to look at.
    unsetNestingDefaults(fn, call->args_size());
    return fn;
}

namespace {

void appendOnce(QStringList *names, const std::string &name)
{
    // A null list means the caller does not want the names, so boundTrigger can report without
    // checking. Names keep the order in which they were first met.
    if (!names)
        return;
    const QString text = FromStdString(name);
    if (!names->contains(text))
        names->append(text);
}

} // namespace

// Builds a new message rather than changing the definition. Calls are matched with the library by
// name and missing arguments are filled in; calls the library does not know are kept as they are,
// with their names reported in unknown.
std::unique_ptr<ruravor::TsTriggerDef>
SceneScriptBinding::boundTrigger(const ruravor::TsTriggerDef *definition, QStringList *unknown,
                                 QStringList *extra) const
{
    auto bound = std::make_unique<ruravor::TsTriggerDef>();
    const auto newId = [] { return ToStdString(ObjectIdGenerator::instance()->newHexId()); };
    if (!definition) {
        bound->set_name("NewTrigger");
        bound->set_isactive(true);
        bound->set_is_oneshot(true);
        bound->mutable_idref()->set_id(newId());
        // Asking for a block to change it makes it present even though it is empty, so a new
        // trigger has the same four blocks as one bound from a definition.
        bound->mutable_events();
        bound->mutable_conditions();
        bound->mutable_actions();
        bound->mutable_elseactions();
        return bound;
    }
    const ruravor::TsTriggerDef &def = *definition;
    *bound->mutable_localvariables() = def.localvariables();
    // Checked first because mutable_currentinstance would otherwise create the field in a trigger
    // that never had one.
    if (def.has_currentinstance())
        *bound->mutable_currentinstance() = def.currentinstance();
    // Texts pass through the editor's strings, as a save of the editor's form would write them.
    bound->set_name(ToStdString(FromStdString(def.name())));
    bound->set_isactive(def.isactive());
    bound->set_is_oneshot(def.is_oneshot());
    const QString comment = FromStdString(def.comment());
    if (!comment.isEmpty())
        bound->set_comment(ToStdString(comment));
    // Only a missing or empty identifier is replaced here. Whether it is already taken in the
    // scene is for registerTrigger to find out, as the binding does not know the scene's triggers.
    bound->mutable_idref()->set_id(def.has_idref() && !def.idref().id().empty() ? def.idref().id()
                                                                                : newId());
    const auto bind = [&](const ruravor::TsBlock &block, ruravor::TsBlock *to) {
        for (const ruravor::TsCall &call : block.ops()) {
            ruravor::TsCall *made = to->add_ops();
            const ruravor::TsFunction *library =
                m_libraries->function(FromStdString(call.functionname()));
            if (!library) {
                // The name and arguments are copied untouched, so a call to a function the loaded
                // libraries lack is not lost when the trigger is stored again.
                appendOnce(unknown, call.functionname());
                made->set_functionname(call.functionname());
                *made->mutable_args() = call.args();
                continue;
            }
            // Surplus arguments are reported but still copied below; makeLibraryFunction later
            // turns them into extra parameters.
            if (call.args_size() > library->params_size())
                appendOnce(extra, call.functionname());
            made->set_functionname(library->name());
            *made->mutable_args() = call.args();
            // Every missing parameter gets a value, even one with no usable default. For three
            // parameters and one argument, values 1 and 2 are added; if parameter 1 has no
            // default, its value stays empty and the default of parameter 2 still lands at index
            // 2. makeLibraryFunction reads such an empty value as unset.
            for (int i = call.args_size(); i < library->params_size(); ++i) {
                const ruravor::TsParam &param = library->params(i);
                ruravor::TsVariant *value = made->add_args();
                if (param.has_defaultvalue()
                    && !defaultNestsFilledCall(library->name(), param.defaultvalue()))
                    *value = param.defaultvalue();
            }
        }
    };
    bind(def.events(), bound->mutable_events());
    bind(def.conditions(), bound->mutable_conditions());
    bind(def.actions(), bound->mutable_actions());
    bind(def.elseactions(), bound->mutable_elseactions());
    return bound;
}

// ---- Factions ----

void SceneDocument::setDefaultFactions()
{
    TeamRelations defaults;
    defaults.teamNames = DefaultSceneTeamNames();
    // Row and column are both team positions and the table is symmetric: the first three teams
    // have 1 towards one another and 0 towards themselves, and the fourth has 0 throughout.
    defaults.relationRows = { { 0, 1, 1, 0 }, { 1, 0, 1, 0 }, { 1, 1, 0, 0 }, { 0, 0, 0, 0 } };
    m_model->setTeamRelations(defaults);
    // Must follow setTeamRelations, because the list is built from the team names the model holds
    // by then.
    m_names.rebuildFactionListType();
}

QStringList SceneNames::getTeamNames() const
{
    return m_model->dataNames(SceneObjectKind::Team);
}

QList<const ruravor::DimensionInformation *> SceneNames::getFactionList() const
{
    QList<const ruravor::DimensionInformation *> found;
    for (const int id : m_model->dataList(SceneObjectKind::Dimension).ids())
        found.append(m_model->dimension(id));
    return found;
}

void SceneDocument::reloadEditorLibraries()
{
    m_libraries->load();
    // The FactionList type comes from this scene's teams and not from a pack, so it has to be set
    // again after the libraries are read.
    m_names.rebuildFactionListType();
}

// Each team becomes a preset whose name and text value are both the team's name. The type holds
// copies, so it has to be rebuilt after the teams change or scripts would be offered the old
// names.
void SceneNames::rebuildFactionListType()
{
    ruravor::TsType type;
    type.set_name("FactionList");
    for (const QString &team : getTeamNames()) {
        ruravor::TsPresetValue *preset = type.add_presets();
        preset->set_name(ToStdString(team));
        preset->mutable_value()->set_string_value(ToStdString(team));
    }
    m_scene.m_libraries->setScriptType(QStringLiteral("FactionList"), type);
}

QString SceneNames::conversationLabel(const ruravor::Conversation *conversation, const QString &id)
{
    // A conversation that was not found and one without a display name are treated alike: the
    // label then shows the id.
    const QString name = conversation ? FromStdString(conversation->ui_name()) : QString();
    return QObject::tr("Conversation: %1").arg(name.isEmpty() ? id : name);
}

bool SceneDocument::confirmDelete() const
{
    return !m_host || m_host->confirmDelete();
}

void SceneDocument::warn(const QString &title, const QString &text) const
{
    if (m_host)
        m_host->warning(title, text);
    else
        Reporter::instance()->warningBox(title, text);
}

void SceneDocument::reportLoadProgress(int done, int total) const
{
    // Calling an empty std::function throws, and a document that was never given a progress
    // callback holds an empty one.
    if (m_loadProgress)
        m_loadProgress(done, total);
}
