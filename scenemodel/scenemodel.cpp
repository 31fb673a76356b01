// The scene model itself: objects held by number, added, removed, changed and told of.
#include "scenemodel.h"

#include "placedobject.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenesettings.h"
#include "triggerdata.h"

#include <algorithm>
#include <functional>
#include <google/protobuf/io/coded_stream.h>
#include <optional>
#include <string>

#include <QSet>

namespace {

// Two objects never share a number. Letting the one that holds it go would leave it owned by
// nobody (an actor is the model's to free), so the newcomer is refused, loudly: the caller
// that made a second object under a number in use is at fault.
template<typename T> bool numberTaken(const QHash<int, T *> &held, const T *object, int id)
{
    // QHash::value gives null for a number nobody holds. An object that already holds the number
    // itself passes too.
    const T *holder = held.value(id);
    if (!holder || holder == object)
        return false;
    qCritical("SceneModel: object number %d is held by another object; the second is refused", id);
    return true;
}

} // namespace

// Registers object under its own number. False for a null object, one this model already has, and
// one whose number is taken, so an object listed twice in one call is added and told of once.
template<typename T> bool SceneModel::hold(QHash<int, T *> &held, T *object)
{
    if (!object || object->m_model == this || ::numberTaken(held, object, object->m_uniqueId))
        return false;
    // forget clears m_model and the former model's entries for the object, so it has to run before
    // this model is set below. After it, an object stands in one model's table at a time.
    if (object->m_model)
        object->m_model->forget(object);
    held.insert(object->m_uniqueId, object);
    object->m_model = this;
    return true;
}

// The entry goes only when it is this very object: a number that another object holds by now is
// left to that one.
template<typename T> void SceneModel::release(QHash<int, T *> &held, T *object, int id)
{
    const auto found = held.constFind(id);
    if (found != held.cend() && found.value() == object)
        held.erase(found);
}

// Needs the object to bear its new number already; the old one is passed in, as the object no
// longer knows it.
template<typename T> void SceneModel::rekey(QHash<int, T *> &held, T *object, int oldId)
{
    release(held, object, oldId);
    held.insert(object->m_uniqueId, object);
}

// Gives the object a new number. One outside a model takes any number; a registered one keeps its
// old number when another object of its table holds the new one. The field is written before
// renumber runs, because renumber reads the new number off the object.
template<typename T> void SceneModel::setUniqueId(T *object, int id)
{
    if (id == object->m_uniqueId || (object->m_model && object->m_model->numberTaken(object, id)))
        return;
    const int old = object->m_uniqueId;
    object->m_uniqueId = id;
    if (object->m_model)
        object->m_model->renumber(object, old);
}

// The template's body stands in this source file, so the two base types are instantiated here for
// callers in other files to link against.
template void SceneModel::setUniqueId(PlacedObject *object, int id);
template void SceneModel::setUniqueId(SceneObject *object, int id);

SceneModel::SceneModel(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<SceneSettings>())
{
}

// False, with no signal, when the settings equal those held. Otherwise object changes still
// gathered by an open batch are told first, so listeners hear of them in the order they were made.
bool SceneModel::setSettings(const SceneSettings &settings)
{
    if (*m_settings == settings)
        return false;
    *m_settings = settings;
    tellGathered();
    emit settingsChanged();
    return true;
}

bool SceneModel::editSettings(const std::function<void(SceneSettings &)> &edit)
{
    // The edit works on a copy: setSettings can then compare it with the settings held, and an
    // edit that ends where it began tells nobody.
    SceneSettings settings = *m_settings;
    edit(settings);
    return setSettings(settings);
}

SceneModel::~SceneModel()
{
    // The objects are detached here, not deleted. One that outlives the model would otherwise
    // reach it through m_model, as setUniqueId does.
    for (PlacedObject *object : std::as_const(m_placed))
        object->m_model = nullptr;
    for (const QHash<int, SceneObject *> *held :
         { &m_regions, &m_routes, &m_routeNodes, &m_triggers }) {
        for (SceneObject *object : *held)
            object->m_model = nullptr;
    }
}

void SceneModel::addPlacedObjects(const QList<PlacedObject *> &objects)
{
    QList<int> ids;
    for (PlacedObject *object : objects) {
        if (hold(m_placed, object)) {
            ids.append(object->uniqueId());
            // The print taken now is what emitChanged compares with later, so the first change
            // told of an object counts as a rename only if its stored data differs from what was
            // added.
            m_storedPrints.insert(object->uniqueId(), storedPrint(object));
            if (object->isActor())
                appendToOrder(&m_actorOrder, { object->uniqueId() });
        }
    }
    // One signal for the whole list, sent once every object is registered, so a listener can look
    // up any of the ids.
    if (!ids.isEmpty()) {
        tellGathered();
        emit objectsAdded(SceneObjectKind::PlacedObject, ids);
    }
}

void SceneModel::addPlacedObject(PlacedObject *object)
{
    addPlacedObjects({ object });
}

// Objects that are null or not this model's are skipped, and nothing is told when none remain.
// Listeners hear twice: before, while the objects can still be looked up, and after, when tables,
// order and lists no longer hold them.
void SceneModel::removePlacedObjects(const QList<PlacedObject *> &objects)
{
    QList<PlacedObject *> registered;
    QList<int> ids;
    QList<int> actors;
    for (PlacedObject *object : objects) {
        if (object && object->m_model == this) {
            registered.append(object);
            ids.append(object->uniqueId());
            if (object->isActor())
                actors.append(object->uniqueId());
        }
    }
    if (ids.isEmpty())
        return;
    // Gathered changes go out while the objects are still registered; told later, they would name
    // ids that no longer lead to an object.
    tellGathered();
    emit objectsAboutToBeRemoved(SceneObjectKind::PlacedObject, ids);
    for (PlacedObject *object : std::as_const(registered)) {
        m_storedPrints.remove(object->uniqueId());
        release(m_placed, object, object->uniqueId());
        object->m_model = nullptr;
    }
    dropFromOrder(&m_actorOrder, actors);
    unlist(ids);
    emit objectsRemoved(SceneObjectKind::PlacedObject, ids);
}

void SceneModel::removePlacedObject(PlacedObject *object)
{
    removePlacedObjects({ object });
}

// Sent at once even while a batch is open: gathered, it would arrive after the change it
// announces.
void SceneModel::placedObjectsAboutToChange(const QList<int> &ids)
{
    if (!ids.isEmpty())
        emit objectsAboutToChange(SceneObjectKind::PlacedObject, ids);
}

// As in the two methods below, the gathered changes come first, so the closing signal finds
// listeners already told of each changed object, even inside a batch.
void SceneModel::finishPlacedObjectsEdit()
{
    tellGathered();
    emit placedObjectsEdited();
}

void SceneModel::finishReload()
{
    tellGathered();
    emit reloaded();
}

void SceneModel::finishScriptsEdit()
{
    tellGathered();
    emit scriptsEdited();
}

void SceneModel::placedObjectsChanged(const QList<int> &ids)
{
    tellChanged(SceneObjectKind::PlacedObject, ids);
}

// Passing false spares the ids the stored print: placement fields are no part of it, so a move
// cannot alter it.
void SceneModel::placedObjectsMoved(const QList<int> &ids)
{
    tellChanged(SceneObjectKind::PlacedObject, ids, false);
}

// Outside a batch the change is told at once. Inside one, ids are gathered per kind, each id once
// and in the order first told, and named collects those whose stored names may have changed too.
void SceneModel::tellChanged(SceneObjectKind kind, const QList<int> &ids, bool mayRename)
{
    if (ids.isEmpty())
        return;
    if (m_batches == 0) {
        // For emitChanged a null set means that any of the ids may be renamed, an empty set that
        // none is.
        const QSet<int> none;
        emitChanged(kind, ids, mayRename ? nullptr : &none);
        return;
    }
    auto gathered = std::find_if(m_gathered.begin(), m_gathered.end(),
                                 [kind](const GatheredChanges &held) { return held.kind == kind; });
    if (gathered == m_gathered.end())
        gathered = m_gathered.insert(m_gathered.end(), { kind, {}, {} });
    for (int id : ids) {
        if (gathered->dropped.remove(id))
            continue;
        if (!gathered->held.contains(id)) {
            gathered->held.insert(id);
            gathered->ids.append(id);
        }
        if (mayRename)
            gathered->named.insert(id);
    }
}

void SceneModel::tellGathered()
{
    // A view told of the changes may tell of more: they are gathered anew.
    while (!m_gathered.empty()) {
        // The entry is moved out and erased before its signals go: a slot may gather more or flush
        // again itself, and would otherwise meet the same entry a second time.
        GatheredChanges changes = std::move(m_gathered.front());
        m_gathered.erase(m_gathered.begin());
        // Without the objects freed meanwhile.
        if (!changes.dropped.isEmpty())
            changes.ids.removeIf([&changes](int id) { return changes.dropped.contains(id); });
        if (!changes.ids.isEmpty())
            emitChanged(changes.kind, changes.ids, &changes.named);
    }
}

namespace {

// The fields a move, a turn or a change of detail writes.
bool isPlacementField(quint64 tag)
{
    // Protobuf wire types. A tag is the field number shifted left by three bits, plus the type:
    // field 5 stored as a varint has tag 5 << 3 | 0 = 40.
    enum : quint64 { Varint = 0, Bytes = 2 };
    const auto is = [tag](int field, quint64 type) {
        return tag == ((quint64(field) << 3) | type);
    };
    return is(ruravor::PropInstance::kGridPointFieldNumber, Bytes)
        || is(ruravor::PropInstance::kOrientationFieldNumber, Varint)
        || is(ruravor::PropInstance::kVelocityFieldNumber, Bytes)
        || is(ruravor::PropInstance::kLodFieldNumber, Varint);
}

// The print of the stored bytes without the placement fields, read off the bytes rather than a
// copy of the message: every prop a paste adds is printed. Null when they cannot be read so.
std::optional<size_t> printWithoutPlacement(const std::string &bytes)
{
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t *>(bytes.data()),
                                              int(bytes.size()));
    // The records kept, as if those left out were never stored.
    std::string kept;
    kept.reserve(bytes.size());
    for (;;) {
        // Taken before the tag is read, so that a kept record is copied with its tag.
        const int record = in.CurrentPosition();
        const uint32_t tag = in.ReadTag();
        if (tag == 0)
            break;
        uint64_t value = 0;
        uint32_t length = 0;
        bool read = false;
        // The low three bits of a tag are its wire type, which tells how far the value reaches.
        // Values are only stepped over, never decoded.
        switch (tag & 7) {
        case 0:
            read = in.ReadVarint64(&value);
            break;
        case 1:
            read = in.Skip(8);
            break;
        case 2:
            // A length beyond the range of int turns negative in the conversion, and Skip refuses
            // a negative count, so the bytes count as unreadable.
            read = in.ReadVarint32(&length) && in.Skip(int(length));
            break;
        case 5:
            read = in.Skip(4);
            break;
        default:
            // Groups, kept only among unknown fields.
            break;
        }
        if (!read)
            return std::nullopt;
        // With records at bytes 0 to 4, 4 to 12 (a grid point) and 12 to 15, the first and last
        // are kept and 4 + 3 = 7 bytes are hashed, wherever the prop stands.
        if (!isPlacementField(tag))
            kept.append(bytes, size_t(record), size_t(in.CurrentPosition() - record));
    }
    // ReadTag gives 0 for a tag it cannot read as well as at the end. Stopping short of the end
    // means that part of the prop was not printed.
    if (in.CurrentPosition() != int(bytes.size()))
        return std::nullopt;
    // std::hash need only agree with itself within one run of the program, so a print is for
    // comparing in memory and not for storing.
    return std::hash<std::string>()(kept);
}

} // namespace

// A number standing for all that is stored of a prop except its placement; 0 when there is no
// instance data. The partial serialization is used because it does not insist on required fields
// being set.
size_t SceneModel::storedPrint(const PlacedObject *object)
{
    if (!object || !object->instanceData())
        return 0;
    // A move or a turn changes no name: only the rest is compared.
    if (const std::optional<size_t> print =
            printWithoutPlacement(object->instanceData()->SerializePartialAsString()))
        return *print;
    // The slower way, for bytes that could not be walked. The fields cleared here must stay the
    // same as those isPlacementField names, or a move would change the print on one way and not on
    // the other.
    ruravor::PropInstance names(*object->instanceData());
    names.clear_gridpoint();
    names.clear_orientation();
    names.clear_velocity();
    names.clear_lod();
    return std::hash<std::string>()(names.SerializePartialAsString());
}

// Tells of the change, then works out which placed objects differ in their stored data and tells
// of those in a second signal. Other kinds have no prints and stop after the first.
void SceneModel::emitChanged(SceneObjectKind kind, const QList<int> &ids, const QSet<int> *named)
{
    emit objectsChanged(kind, ids);
    if (kind != SceneObjectKind::PlacedObject || (named && named->isEmpty()))
        return;
    QList<int> renamed;
    for (int id : ids) {
        if (named && !named->contains(id))
            continue;
        // Looked up only now, since a slot of objectsChanged may have removed the object.
        const PlacedObject *object = m_placed.value(id);
        if (!object)
            continue;
        const size_t print = storedPrint(object);
        auto kept = m_storedPrints.find(id);
        // The new print replaces the old one before the signal goes. If a prop's print goes from
        // 11 to 12, the first telling reports it; a second without further edits finds 12 equal to
        // 12 and stays quiet.
        if (kept == m_storedPrints.end() || *kept != print) {
            m_storedPrints.insert(id, print);
            renamed.append(id);
        }
    }
    if (!renamed.isEmpty())
        emit storedNamesChanged(renamed);
}

// The id is only marked here, and tellGathered filters out all marked ids in one pass, so freeing
// many objects does not search the id list for each. An id never gathered needs no mark.
void SceneModel::dropGathered(SceneObjectKind kind, int id)
{
    for (GatheredChanges &changes : m_gathered) {
        if (changes.kind == kind && changes.held.contains(id))
            changes.dropped.insert(id);
    }
}

// Batches nest by count, and a null model makes the batch do nothing. The model must outlive the
// batch, whose destructor reaches back into it.
SceneModel::ChangeBatch::ChangeBatch(SceneModel *model)
    : m_model(model)
{
    if (m_model)
        ++m_model->m_batches;
}

// Only the outermost batch tells: with two open, the inner one takes the count from 2 to 1 and
// stays silent, the outer one takes it to 0 and flushes.
SceneModel::ChangeBatch::~ChangeBatch()
{
    if (m_model && --m_model->m_batches == 0)
        m_model->tellGathered();
}

void SceneModel::placedObjectChanged(int id)
{
    placedObjectsChanged({ id });
}

// Removal without a signal, used when another model takes the object over. Changes gathered for it
// are dropped as well, so no listener is later told of an id this model has let go.
void SceneModel::forget(PlacedObject *object)
{
    m_storedPrints.remove(object->uniqueId());
    release(m_placed, object, object->uniqueId());
    object->m_model = nullptr;
    leaveOrder(object);
    unlist({ object->uniqueId() });
    dropGathered(SceneObjectKind::PlacedObject, object->uniqueId());
}

void SceneModel::leaveOrder(const PlacedObject *object)
{
    if (object->isActor())
        dropFromOrder(&m_actorOrder, { object->uniqueId() });
}

void SceneModel::leaveOrder(const SceneObject *object)
{
    // Route nodes have no order: orderOf gives null for them and dropFromOrder then does nothing.
    dropFromOrder(orderOf(object->m_kind), { object->uniqueId() });
}

bool SceneModel::numberTaken(const PlacedObject *object, int id) const
{
    return ::numberTaken(m_placed, object, id);
}

bool SceneModel::numberTaken(const SceneObject *object, int id) const
{
    // The cast only lets a const method use table(); nothing is written through it. A kind without
    // a table has no numbers to clash with.
    const QHash<int, SceneObject *> *held = const_cast<SceneModel *>(this)->table(object->m_kind);
    return held && ::numberTaken(*held, object, id);
}

// Called by setUniqueId once the object bears its new number. Everything keyed by the number is
// moved over before the signal, so a listener finds the object under the new number everywhere.
void SceneModel::renumber(PlacedObject *object, int oldId)
{
    rekey(m_placed, object, oldId);
    // The print is carried over rather than taken anew: a stored change not yet told of must still
    // show as a difference at the next comparison.
    m_storedPrints.insert(object->uniqueId(), m_storedPrints.take(oldId));
    m_nameUses.renumberObject(oldId, object->uniqueId());
    if (object->isActor())
        renumberInOrder(&m_actorOrder, oldId, object->uniqueId());
    for (Order &list : m_propLists)
        renumberInOrder(&list, oldId, object->uniqueId());
    tellGathered();
    emit objectRenumbered(SceneObjectKind::PlacedObject, oldId, object->uniqueId());
}

// For placed objects the order holds actors alone, so a prop has no position in it. Null for a
// kind without an order, which the helpers below accept.
SceneModel::Order *SceneModel::orderOf(SceneObjectKind kind)
{
    switch (kind) {
    case SceneObjectKind::PlacedObject:
        return &m_actorOrder;
    case SceneObjectKind::Region:
        return &m_regionOrder;
    case SceneObjectKind::Route:
        return &m_routeOrder;
    case SceneObjectKind::Trigger:
        return &m_triggerOrder;
    default:
        return nullptr;
    }
}

const QList<int> &SceneModel::order(SceneObjectKind kind) const
{
    // Static, so that the reference returned for a kind without an order stays valid after the
    // call.
    static const QList<int> none;
    const Order *held = const_cast<SceneModel *>(this)->orderOf(kind);
    return held ? held->ids : none;
}

// Keeps the index from id to place in step while it is current. A stale one is left alone, as
// placeInOrder builds it from ids again anyway.
void SceneModel::appendToOrder(Order *held, const QList<int> &ids)
{
    if (!held)
        return;
    for (const int id : ids) {
        // The first place of an id is its position, as a search from the front finds it.
        if (!held->stale && !held->places.contains(id))
            held->places.insert(id, int(held->ids.size()));
        held->ids.append(id);
    }
}

void SceneModel::renumberInOrder(Order *held, int oldId, int newId)
{
    const qsizetype place = held ? held->ids.indexOf(oldId) : -1;
    if (place < 0)
        return;
    // The object keeps its place: 8 renumbered to 12 turns 5, 8, 9 into 5, 12, 9. The index still
    // knows the old number, hence the stale mark.
    held->ids[place] = newId;
    held->stale = true;
}

// The place of id, or -1. The index is rebuilt here, on the first question after a change, so a
// run of moves or drops costs one rebuild rather than one each.
int SceneModel::placeInOrder(const Order *held, int id)
{
    if (!held)
        return -1;
    if (held->stale) {
        held->places.clear();
        held->places.reserve(held->ids.size());
        for (qsizetype i = 0; i < held->ids.size(); ++i) {
            if (!held->places.contains(held->ids.at(i)))
                held->places.insert(held->ids.at(i), int(i));
        }
        held->stale = false;
    }
    return held->places.value(id, -1);
}

int SceneModel::position(SceneObjectKind kind, int id) const
{
    return placeInOrder(const_cast<SceneModel *>(this)->orderOf(kind), id);
}

// Position is clamped to the order, and the signal carries the place really taken: in 4, 7, 9,
// moving 4 to position 10 gives 7, 9, 4 and reports 2. False, with no signal, when the id is not
// in the order or already stands there.
bool SceneModel::moveObject(SceneObjectKind kind, int id, int position)
{
    Order *held = orderOf(kind);
    if (!held || held->ids.isEmpty())
        return false;
    const qsizetype from = held->ids.indexOf(id);
    // std::clamp needs its lower bound not above its upper one, which is why an empty order has
    // returned already.
    const int to = std::clamp(position, 0, int(held->ids.size()) - 1);
    if (from < 0 || from == to)
        return false;
    held->ids.move(from, to);
    held->stale = true;
    tellGathered();
    emit objectMoved(kind, id, to);
    return true;
}

// Brings the given ids to the front in the order given, with the rest behind them as they stood.
// For 1, 2, 3, 4 and ids 3, 9, 1, the unknown 9 is left out, 3 moves to place 0 and 1 is then
// already at place 1: the result is 3, 1, 2, 4, with one signal.
void SceneModel::reorder(SceneObjectKind kind, const QList<int> &ids)
{
    // Which ids the order holds is asked before any of them moves: a move changes no answer.
    QList<int> held;
    for (const int id : ids) {
        if (position(kind, id) >= 0)
            held.append(id);
    }
    int place = 0;
    for (const int id : std::as_const(held))
        moveObject(kind, id, place++);
}

void SceneModel::dropFromOrder(Order *held, const QList<int> &ids)
{
    if (!held || ids.isEmpty())
        return;
    held->stale = true;
    // A single id is taken out directly; several are looked up in a set during one walk, so that a
    // large removal does not search the list once for each id.
    if (ids.size() == 1) {
        held->ids.removeOne(ids.first());
        return;
    }
    const QSet<int> going(ids.cbegin(), ids.cend());
    held->ids.removeIf([&going](int id) { return going.contains(id); });
}

const QList<int> &SceneModel::propList(PropList list) const
{
    return m_propLists[int(list)].ids;
}

bool SceneModel::isListed(PropList list, int id) const
{
    return placeInOrder(&m_propLists[int(list)], id) >= 0;
}

// False when the id is already as asked, which also keeps an id from being listed twice. No signal
// goes out from here.
bool SceneModel::setListed(PropList list, int id, bool listed)
{
    Order *held = &m_propLists[int(list)];
    if ((placeInOrder(held, id) >= 0) == listed)
        return false;
    if (listed)
        appendToOrder(held, { id });
    else
        dropFromOrder(held, { id });
    return true;
}

void SceneModel::clearPropList(PropList list)
{
    // Assigning a fresh Order clears the ids and their index together, so that neither can outlive
    // the other.
    m_propLists[int(list)] = Order();
}

void SceneModel::unlist(const QList<int> &ids)
{
    for (Order &list : m_propLists) {
        // Most objects that go are in neither list: the list is walked only for those that are.
        QList<int> going;
        for (const int id : ids) {
            if (placeInOrder(&list, id) >= 0)
                going.append(id);
        }
        // With nothing to drop this returns before marking the list stale, so its index stays
        // usable for the next removal.
        dropFromOrder(&list, going);
    }
}

// Route nodes have a table though they have no order; the two switches differ in that.
QHash<int, SceneObject *> *SceneModel::table(SceneObjectKind kind)
{
    switch (kind) {
    case SceneObjectKind::Region:
        return &m_regions;
    case SceneObjectKind::Route:
        return &m_routes;
    case SceneObjectKind::RouteNode:
        return &m_routeNodes;
    case SceneObjectKind::Trigger:
        return &m_triggers;
    default:
        // Placed objects and the scene's data are held elsewhere, never as SceneObjects.
        return nullptr;
    }
}

const QHash<int, SceneObject *> &SceneModel::objects(SceneObjectKind kind) const
{
    static const QHash<int, SceneObject *> none;
    const QHash<int, SceneObject *> *held = const_cast<SceneModel *>(this)->table(kind);
    return held ? *held : none;
}

SceneObject *SceneModel::object(SceneObjectKind kind, int id) const
{
    return objects(kind).value(id);
}

RegionData *SceneModel::region(int id) const
{
    // The cast rests on addObjects putting an object only into the table of its own kind. An
    // unknown number gives null, which the cast leaves null.
    return static_cast<RegionData *>(m_regions.value(id));
}

RouteData *SceneModel::route(int id) const
{
    return static_cast<RouteData *>(m_routes.value(id));
}

RouteNodeData *SceneModel::routeNode(int id) const
{
    return static_cast<RouteNodeData *>(m_routeNodes.value(id));
}

TriggerData *SceneModel::trigger(int id) const
{
    return static_cast<TriggerData *>(m_triggers.value(id));
}

namespace {

// The sequence in which adding and removing tell of the kinds. Each kind listed must have a table,
// since addObjects dereferences table(kind) unchecked.
constexpr SceneObjectKind ObjectKinds[] = { SceneObjectKind::Region, SceneObjectKind::Route,
                                            SceneObjectKind::RouteNode, SceneObjectKind::Trigger };

} // namespace

// Walks the list once per kind, so a mixed list gives at most one signal for each kind. The order
// is extended before the signal, and a listener can ask for positions at once.
void SceneModel::addObjects(const QList<SceneObject *> &objects)
{
    for (const SceneObjectKind kind : ObjectKinds) {
        QHash<int, SceneObject *> &held = *table(kind);
        QList<int> ids;
        for (SceneObject *object : objects) {
            if (object && object->m_kind == kind && hold(held, object)) {
                ids.append(object->uniqueId());
                if (kind == SceneObjectKind::Trigger)
                    noteTriggerId(static_cast<const TriggerData *>(object), QString());
            }
        }
        appendToOrder(orderOf(kind), ids);
        if (!ids.isEmpty()) {
            tellGathered();
            emit objectsAdded(kind, ids);
        }
    }
}

// Works in phases across all kinds: every warning goes out while all the objects are still held,
// then all are let go, then the orders are cleared, and only then is the removal told. A listener
// told that a region is gone thus cannot still find a route removed in the same call.
void SceneModel::removeObjects(const QList<SceneObject *> &objects)
{
    QList<QPair<SceneObjectKind, QList<int>>> told;
    for (const SceneObjectKind kind : ObjectKinds) {
        QList<int> ids;
        // An object listed twice is told of once. The loop that lets go needs no such set: m_model
        // is null by the second meeting.
        QSet<int> seen;
        for (SceneObject *object : objects) {
            if (object && object->m_kind == kind && object->m_model == this
                && !seen.contains(object->uniqueId())) {
                seen.insert(object->uniqueId());
                ids.append(object->uniqueId());
            }
        }
        if (!ids.isEmpty())
            told.append({ kind, ids });
    }
    if (!told.isEmpty())
        tellGathered();
    for (const auto &[kind, ids] : std::as_const(told))
        emit objectsAboutToBeRemoved(kind, ids);
    for (SceneObject *object : objects) {
        if (object && object->m_model == this) {
            if (QHash<int, SceneObject *> *held = table(object->m_kind))
                release(*held, object, object->uniqueId());
            forgetTriggerId(object);
            object->m_model = nullptr;
        }
    }
    for (const auto &[kind, ids] : std::as_const(told))
        dropFromOrder(orderOf(kind), ids);
    for (const auto &[kind, ids] : std::as_const(told))
        emit objectsRemoved(kind, ids);
}

void SceneModel::objectsChangedOf(SceneObjectKind kind, const QList<int> &ids)
{
    tellChanged(kind, ids);
}

// The counterpart for the other kinds of the placed objects' forget: table, order and gathered
// changes all let the object go, and none of the model's own signals is emitted here.
void SceneModel::forget(SceneObject *object)
{
    // Only the kinds of a table are ever registered.
    if (QHash<int, SceneObject *> *held = table(object->m_kind))
        release(*held, object, object->uniqueId());
    forgetTriggerId(object);
    object->m_model = nullptr;
    leaveOrder(object);
    dropGathered(object->m_kind, object->uniqueId());
}

void SceneModel::renumber(SceneObject *object, int oldId)
{
    if (QHash<int, SceneObject *> *held = table(object->m_kind))
        rekey(*held, object, oldId);
    if (object->m_kind == SceneObjectKind::Trigger)
        noteTriggerId(static_cast<const TriggerData *>(object), QString());
    // Does nothing for a route node, whose kind has no order; its table entry and the signal are
    // all that change for it here.
    renumberInOrder(orderOf(object->m_kind), oldId, object->uniqueId());
    tellGathered();
    emit objectRenumbered(object->m_kind, oldId, object->uniqueId());
}
