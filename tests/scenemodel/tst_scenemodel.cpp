/*
 * Exercises a scene model from outside: which objects it finds by kind and number, which signals
 * an edit sends and in what order, and what a save writes. A typical test builds a fresh model,
 * hands it raw pointers to objects that the test itself owns, edits them through the model or
 * directly, and then compares the model's lookups and the recorded signals with fixed lists.
 * Objects and model know of each other, so either may be destroyed or renumbered first, and
 * several tests do just that. Stored forms are compared as protobuf text against a copy taken
 * before the edit. The helpers at the top build the props, read messages and shorten signals and
 * saves to something easy to compare.
 */
#include "mapobjectedits.h"
#include "placedobject.h"
#include "regiondata.h"
#include "routedata.h"
#include "scenemodel.h"
#include "scenesettings.h"
#include "testfiles.h"
#include "triggerdata.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <google/protobuf/text_format.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The message type cannot be deduced from the path, so each call has to name it. A file that
// cannot be opened or parsed ends the whole test program through qFatal; returning an empty
// message instead would make later comparisons fail far from the cause.
template<typename Message> Message parsed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    Message message;
    // Text parsing fails on an unknown field or a malformed value, and also when a required field
    // is left out, so a message that gets past this line is complete.
    if (!google::protobuf::TextFormat::ParseFromString(file.readAll().toStdString(), &message))
        qFatal("cannot parse %s", qPrintable(path));
    return message;
}

// The macro has to be defined by the build as a quoted string: it is joined to "/examples" by the
// compiler, as two adjacent literals, before QStringLiteral sees it.
QString examples()
{
    return QStringLiteral(DUSKWIREL_SOURCE_DIR "/examples");
}

// The views are added in the order of the list, and that order matters: a new prop faces its first
// view, and a turn with no better match falls back to it. An empty list gives a definition that
// cannot be placed. The result is shared, so one definition can serve several props.
PlacedObject::PropDefPtr definitionWithViews(const QList<int> &orientations)
{
    auto def = std::make_shared<ruravor::PropDef>();
    def->set_ui_name("Post");
    // The cast does not check the number, so the lists passed in hold only values taken from the
    // Orientation enum.
    for (int orientation : orientations)
        def->add_views()->set_orientation(static_cast<ruravor::Orientation>(orientation));
    return def;
}

// Both message pointers are null here, where the example test passes a stored prop: the object is
// built from its definition and placement alone. The caller owns the result and passes only get()
// to the model. With actor set, the prop also gets a place in the model's actor order.
std::unique_ptr<PlacedObject> newProp(const PlacedObject::PropDefPtr &def,
                                      const PlacedObject::Placement &placement = {},
                                      bool actor = false)
{
    return std::make_unique<PlacedObject>(def, QStringLiteral("base"), nullptr, nullptr, true,
                                          actor, nullptr, QStringLiteral("post"), placement);
}

// Fits signals that send the kind first and the list of numbers second. A signal that sends only
// numbers, such as storedNamesChanged, has them at argument 0 and must be read directly. Callers
// compare the number of calls first, because at() needs a call that exists.
QList<int> idsOf(const QSignalSpy &spy, int call)
{
    return spy.at(call).at(1).value<QList<int>>();
}

// Dimensions of those names; North runs turns a round.
std::vector<SceneDataList::Entry> dimensionEntries(const QStringList &names, int turns = 2)
{
    std::vector<SceneDataList::Entry> entries;
    for (const QString &name : names) {
        // Each name needs a message of its own, since the entry made below takes ownership of it.
        auto dimension = std::make_unique<ruravor::DimensionInformation>();
        dimension->set_dimension_name(name.toStdString());
        // Only one entry carries the value, so passing another number changes one dimension out of
        // the list: with turns 5, "Default|North 2|South" becomes "Default|North 5|South" and a
        // single change is expected. The others leave the field unset.
        if (name == QLatin1String("North"))
            dimension->set_turns_per_round(turns);
        entries.push_back(SceneModel::dimensionEntry(std::move(dimension)));
    }
    return entries;
}

// What a save writes of the kind, short: "name relation relation|..." for teams, "name
// turns|..." for dimensions.
QString savedForm(const SceneModel &model, SceneObjectKind kind)
{
    // The text is taken from a scene the model has written, not from its lists in memory, so an
    // edit that reaches the lists but not the save shows up here.
    ruravor::SceneDef scene;
    model.writeTeamsAndDimensions(&scene);
    QStringList parts;
    // Teams A, B and C with the rows {0, 1, 0}, {1, 0, 0} and {0, 0, 0} come out as "A 0 1 0|B 1 0
    // 0|C 0 0 0", so a missing or extra column is visible at once.
    for (const ruravor::TeamAffiliation &team : scene.team_affiliations()) {
        QString part = QString::fromStdString(team.team_name());
        for (const int relation : team.affiliation())
            part += QLatin1Char(' ') + QString::number(relation);
        if (kind == SceneObjectKind::Team)
            parts.append(part);
    }
    for (const ruravor::DimensionInformation &dimension : scene.scene_dimensions()) {
        QString part = QString::fromStdString(dimension.dimension_name());
        // Asks whether the field is set, not whether it differs from zero: an unset value leaves
        // the bare name, while a stored 0 would show as "name 0".
        if (dimension.has_turns_per_round())
            part += QLatin1Char(' ') + QString::number(dimension.turns_per_round());
        if (kind == SceneObjectKind::Dimension)
            parts.append(part);
    }
    return parts.join(QLatin1Char('|'));
}

// Adds up numbers, not signals: one signal with three numbers and three signals with one each both
// give 3. A test that cares how often views are told has to check the spy's own count as well.
int idCount(const QSignalSpy &spy, SceneObjectKind kind)
{
    int count = 0;
    for (int call = 0; call < spy.count(); ++call) {
        // Other kinds are skipped, because the spy records the signal for every kind the model
        // tells of.
        if (spy.at(call).at(0).value<SceneObjectKind>() == kind)
            count += int(idsOf(spy, call).size());
    }
    return count;
}

} // namespace

// Qt Test runs the private slots as tests, so a new test has to be declared among them to run at
// all. A slot ending in _data fills a table first, and the slot of the same name without that
// ending then runs once for each row. The class has no data members: tests share nothing and do
// not depend on their order.
class TestSceneModel : public QObject
{
    Q_OBJECT
private slots:
    void noWidgetsLinked();
    void examplePropsRegisterAndSaveAsRead();
    void removalTellsWhileObjectsExist();
    void freedOrRenumberedObjectsStayConsistent();
    void aSecondObjectUnderANumberInUseIsRefused();
    void batchTellsEachChangeOnceInOrder();
    void storedNamesFollowDataEditsOnly_data();
    void storedNamesFollowDataEditsOnly();
    void propListsLoseObjectsThatGo();
    void nameUsesFollowTheirUsers();
    void orientationEdits_data();
    void orientationEdits();
    void newActorsAreNamedAndSpawnersKnown();
    void regionsAndRoutes_data();
    void regionsAndRoutes();
    void triggerEdits_data();
    void triggerEdits();
    void teamAndDimensionEdits_data();
    void teamAndDimensionEdits();
    void savingOrderFollowsEdits();
    void triggersAreFoundByIdentifierInSavingOrder();
    void kindsHeldElsewhereFindNoObjects_data();
    void kindsHeldElsewhereFindNoObjects();
    void settingsEdits_data();
    void settingsEdits();
};

void TestSceneModel::noWidgetsLinked()
{
    // The scene's data is read, edited and checked without the widgets library: nothing the
    // model's library links, however far down, is Qt Widgets or links it.
    verifyNoWidgetsLinked(QStringLiteral(DUSKWIREL_LINKS_DIR "/scenemodel.txt"),
                          { QStringLiteral("documents"), QStringLiteral("Qt6::Core") });
}

// Goes from a map file to registered props and back to their stored forms. First nothing is edited
// and every prop must match the file; then one prop is edited and only the edited fields may
// differ.
void TestSceneModel::examplePropsRegisterAndSaveAsRead()
{
    ruravor::MapDef map =
        parsed<ruravor::MapDef>(examples() + QStringLiteral("/story/data/maps/dockside.qvm.txt"));
    // Copied before any prop is built: the props take their messages out of map, which is
    // therefore no use as a reference afterwards.
    const ruravor::MapDef original = map;
    // The keys are the names the map's props carry, the values their files below the props
    // directory. A prop of another kind added to the example map needs an entry here, or the
    // lookup below fails and prints its name.
    const QHash<QString, QString> files {
        { QStringLiteral("crate"), QStringLiteral("crate.pb.txt") },
        { QStringLiteral("barrel"), QStringLiteral("barrel.pb.txt") },
        { QStringLiteral("street_lamp"), QStringLiteral("street/street_lamp.pb.txt") },
    };
    QHash<QString, PlacedObject::PropDefPtr> definitions;
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        definitions.insert(file.key(),
                           std::make_shared<const ruravor::PropDef>(parsed<ruravor::PropDef>(
                               examples() + QStringLiteral("/base/data/props/") + file.value())));

    SceneModel model;
    QSignalSpy added(&model, &SceneModel::objectsAdded);
    // Two views of the same props: this vector owns them, the list next to it holds the plain
    // pointers for the model, both in the map's order. As it is declared after the model, the
    // props are destroyed first, while still registered.
    std::vector<std::unique_ptr<PlacedObject>> placed;
    QList<PlacedObject *> objects;
    for (ruravor::PropInstance &stored : *map.mutable_props()) {
        const QString name = QString::fromStdString(stored.name());
        QVERIFY2(definitions.contains(name), qPrintable(name));
        // Taken as a map's load takes them: the stored message is moved, not copied.
        placed.push_back(std::make_unique<PlacedObject>(
            definitions.value(name), QStringLiteral("base"), &stored, &stored, true, false, nullptr,
            QString(), PlacedObject::Placement()));
        objects.append(placed.back().get());
    }
    model.addPlacedObjects(objects);
    model.addPlacedObjects(objects); // already there: no second signal

    // One signal covers the whole list; a signal for each prop would make a view update itself as
    // many times as the map has props.
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<SceneObjectKind>(), SceneObjectKind::PlacedObject);
    const QList<int> ids = idsOf(added, 0);
    QCOMPARE(ids.size(), original.props_size());
    QCOMPARE(model.placedObjects().size(), original.props_size());
    // The numbers in the signal stand in the order the props were handed over, so index i is the
    // same prop in ids, objects and the original map.
    for (int i = 0; i < ids.size(); ++i) {
        PlacedObject *object = model.placedObject(ids.at(i));
        QCOMPARE(object, objects.at(i));
        QCOMPARE(object->sceneModel(), &model);
        // Unedited, every prop keeps what was read; its level of detail is stated.
        ruravor::PropInstance read = original.props(i);
        // Assigning the field its own value looks idle but marks it as set. A map that leaves the
        // level out reads as the default, while the prop states it, so without this line the texts
        // would differ by that one field.
        read.set_lod(read.lod());
        QCOMPARE(textOf(*object->instanceData()), textOf(read));
    }
    // These values belong to the first prop of the example map. Reordering that file breaks them
    // and the edit checks that follow.
    QCOMPARE(objects.at(0)->displayName(), QStringLiteral("Crate"));
    QCOMPARE(objects.at(0)->propDefId(), QStringLiteral("crate"));
    QCOMPARE(objects.at(0)->position().x, 3.0);

    // An edit reaches the stored form and nothing else.
    PlacedObject *crate = objects.at(0);
    // Three setters that reach different parts of the stored message: the grid point, the level of
    // detail and the name of the definition.
    crate->setGridPoint(QVector3(5, 1, 6));
    crate->writeLod(2);
    crate->setPropDefId(QStringLiteral("crate_big"));
    // The expected form starts from the file's own copy and changes only the three edited fields.
    // A setter that touched anything else would make the whole text differ.
    ruravor::PropInstance expected = original.props(0);
    ruravor::PropInstance second = original.props(1);
    // The neighbour was not edited; its expected form only has its level stated, here as a plain
    // 0, for the same reason as in the loop above.
    second.set_lod(0);
    expected.mutable_gridpoint()->set_x(5);
    expected.mutable_gridpoint()->set_y(1);
    expected.mutable_gridpoint()->set_z(6);
    expected.set_lod(2);
    expected.set_name("crate_big");
    QCOMPARE(textOf(*crate->instanceData()), textOf(expected));
    QCOMPARE(textOf(*objects.at(1)->instanceData()), textOf(second));
}

// Covers both halves of a removal: the notice sent before, while lookups still work, and the one
// sent after. It also covers the inputs that must stay silent.
void TestSceneModel::removalTellsWhileObjectsExist()
{
    SceneModel model;
    const auto def = definitionWithViews({ ruravor::ORIENTATION_S });
    auto first = newProp(def);
    auto second = newProp(def);
    auto third = newProp(def);
    // Built but not registered, to stand for an object the model does not know.
    auto outsider = newProp(def);
    model.addPlacedObjects({ first.get(), second.get(), third.get() });

    QList<bool> foundWhileGoing;
    // A lookup from inside the handler is the only way to see the state at that moment; a spy read
    // afterwards would find the objects gone whether the notice came early or late.
    connect(&model, &SceneModel::objectsAboutToBeRemoved, this,
            [&](SceneObjectKind, const QList<int> &ids) {
                for (int id : ids)
                    foundWhileGoing.append(model.placedObject(id) != nullptr);
            });
    QSignalSpy going(&model, &SceneModel::objectsAboutToBeRemoved);
    QSignalSpy gone(&model, &SceneModel::objectsRemoved);

    // Only registered objects are told of; an unknown one or a null is skipped.
    model.removePlacedObjects({ first.get(), outsider.get(), nullptr, third.get() });
    // Two of the four pointers handed in remain, in the order they were given: the unregistered
    // prop and the null are dropped without disturbing the rest.
    const QList<int> expected { first->uniqueId(), third->uniqueId() };
    QCOMPARE(going.count(), 1);
    QCOMPARE(idsOf(going, 0), expected);
    QCOMPARE(foundWhileGoing, QList<bool>({ true, true }));
    QCOMPARE(gone.count(), 1);
    QCOMPARE(idsOf(gone, 0), expected);
    QVERIFY(!model.placedObject(first->uniqueId()));
    // The object outlives its registration, since the test owns it. Its link to the model has to
    // be cleared, or a later edit of it would still be told.
    QVERIFY(!first->sceneModel());
    QCOMPARE(model.placedObject(second->uniqueId()), second.get());

    // The first prop is now as unknown as the outsider, so nothing remains to be told and both
    // counts stay at 1: a call with no registered object sends no empty signal.
    model.removePlacedObjects({ first.get(), outsider.get() });
    QCOMPARE(going.count(), 1);
    QCOMPARE(gone.count(), 1);
    QSignalSpy changed(&model, &SceneModel::objectsChanged);
    // An empty list is likewise no change and sends no signal, so callers may pass on what they
    // gathered without testing it first.
    model.placedObjectsChanged({});
    QCOMPARE(changed.count(), 0);

    // Put back, as an undo does: found again under its number.
    model.addPlacedObject(first.get());
    QCOMPARE(model.placedObject(first->uniqueId()), first.get());
}

// Each step breaks the link between object and model from another side: the object is freed,
// renumbered, taken over by a second model, or outlives its model.
void TestSceneModel::freedOrRenumberedObjectsStayConsistent()
{
    const auto def = definitionWithViews({ ruravor::ORIENTATION_S });
    // Held by pointer so that the model can be destroyed in mid-test, before one of its objects.
    auto model = std::make_unique<SceneModel>();
    auto kept = newProp(def);
    auto freed = newProp(def);
    model->addPlacedObjects({ kept.get(), freed.get() });

    // Freed without a removal: the model cannot hand it out afterwards.
    const int freedId = freed->uniqueId();
    // The number was noted beforehand because the object cannot be asked for it any more. Its
    // destructor has to take it out of the model; otherwise the lookup below would return a
    // dangling pointer.
    freed.reset();
    QVERIFY(!model->placedObject(freedId));
    QCOMPARE(model->placedObjects().size(), 1);

    // An undo gives an object back its old number: the model finds it under that one only.
    const int oldId = kept->uniqueId();
    // This works only because the earlier holder of the number is gone. Renumbering onto a number
    // still in use is refused.
    kept->setUniqueId(freedId);
    QVERIFY(!model->placedObject(oldId));
    QCOMPARE(model->placedObject(freedId), kept.get());

    // A second model takes the object over; the first lets go of it.
    SceneModel other;
    // No removal from the first model is needed: joining the second one ends the first
    // registration. An object belongs to one model at a time, as its single sceneModel() pointer
    // requires.
    other.addPlacedObject(kept.get());
    QVERIFY(!model->placedObject(freedId));
    QCOMPARE(kept->sceneModel(), &other);

    // A model that goes first leaves its objects free of it.
    auto last = newProp(def);
    model->addPlacedObject(last.get());
    model.reset();
    QVERIFY(!last->sceneModel());
    // Destroyed after its model: the destructor must not reach for the model that is gone, which
    // is why the pointer was checked to be null just before.
    last.reset();
}

// Letting the first object go would leave an actor owned by nobody: the second is refused
// and the first keeps its number, its place among the actors and its model.
void TestSceneModel::aSecondObjectUnderANumberInUseIsRefused()
{
    const auto def = definitionWithViews({ ruravor::ORIENTATION_S });
    SceneModel model;
    auto actor = newProp(def, {}, true);
    auto other = newProp(def, {}, true);
    model.addPlacedObjects({ actor.get(), other.get() });
    // Both refusals log a critical message that starts like this. An ignoreMessage call covers one
    // message and makes the test fail if it does not come, so it is set up again before each
    // refused step.
    const QRegularExpression refusal(QStringLiteral("^SceneModel: object number"));

    // The newcomer is a plain prop while the holder of the number is an actor. Both are placed
    // objects and share one range of numbers, so they still clash.
    auto copy = newProp(def);
    // Accepted without complaint, because the prop is in no model yet; the clash is found only
    // when it is added.
    copy->setUniqueId(actor->uniqueId());
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    model.addPlacedObject(copy.get());
    QVERIFY(!copy->sceneModel());
    QCOMPARE(model.placedObject(actor->uniqueId()), actor.get());
    QCOMPARE(actor->sceneModel(), &model);
    QCOMPARE(model.actorOrder(), QList<int>({ actor->uniqueId(), other->uniqueId() }));

    // A renumbering onto a number in use keeps the old one.
    const int otherId = other->uniqueId();
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    // Both actors are registered here, so the new number is checked at once. The caller gets no
    // return value and can tell the refusal only by reading the number back.
    other->setUniqueId(actor->uniqueId());
    QCOMPARE(other->uniqueId(), otherId);
    QCOMPARE(model.placedObject(otherId), other.get());
    QCOMPARE(model.placedObject(actor->uniqueId()), actor.get());
    QCOMPARE(model.actorOrder(), QList<int>({ actor->uniqueId(), otherId }));
}

// Records every notice as a line of text in one list, which makes the order between different
// signals comparable; separate spies would give only the order within each signal.
void TestSceneModel::batchTellsEachChangeOnceInOrder()
{
    SceneModel model;
    const auto def = definitionWithViews({ ruravor::ORIENTATION_S });
    auto first = newProp(def);
    auto second = newProp(def);
    auto freed = newProp(def);
    auto added = newProp(def);
    auto region = std::make_unique<RegionData>(nullptr, true);
    region->setUniqueId(40);
    model.addPlacedObjects({ first.get(), second.get(), freed.get() });
    model.addObjects({ region.get() });
    // The numbers are noted early, because the expected lines below are built from them.
    const int a = first->uniqueId();
    const int b = second->uniqueId();

    // Every notice in the order views get it: "changed 0:1,2", "added 0:3"...
    QStringList told;
    const auto log = [&](const char *what) {
        // The inner lambda keeps the bare pointer, not a copy of the text. That holds because the
        // callers pass string literals, which live as long as the program.
        return [&told, what](SceneObjectKind kind, const QList<int> &ids) {
            QStringList numbers;
            for (int id : ids)
                numbers.append(QString::number(id));
            told.append(QStringLiteral("%1 %2:%3")
                            .arg(QLatin1String(what))
                            .arg(int(kind))
                            .arg(numbers.join(QLatin1Char(','))));
        };
    };
    // Connected only after the objects were added, so the setup leaves no lines. The signal sent
    // after a removal is not connected: a removal appears as "going" alone.
    connect(&model, &SceneModel::objectsChanged, this, log("changed"));
    connect(&model, &SceneModel::objectsAdded, this, log("added"));
    connect(&model, &SceneModel::objectsAboutToBeRemoved, this, log("going"));
    connect(&model, &SceneModel::objectsAboutToChange, this, log("turning"));
    connect(&model, &SceneModel::placedObjectsEdited, this, [&] { told.append("edited"); });
    // Writes an expected line in the same format as the recorder, so that the numbers and their
    // order can be compared as text.
    const auto changed = [](SceneObjectKind kind, const QList<int> &ids) {
        QStringList numbers;
        for (int id : ids)
            numbers.append(QString::number(id));
        return QStringLiteral("changed %1:%2").arg(int(kind)).arg(numbers.join(QLatin1Char(',')));
    };
    const int placed = int(SceneObjectKind::PlacedObject);

    {
        // Gathering lasts as long as this guard exists, so the enclosing braces decide when the
        // changes are told.
        const SceneModel::ChangeBatch batch(&model);
        // Numbers keep the order of their first mention. Here b and a come first; the later
        // mentions of a and b add nothing, and the freed prop drops out, which leaves one signal
        // with b, a.
        model.placedObjectsChanged({ b, a });
        model.objectsChangedOf(SceneObjectKind::Region, { 40 });
        // "About to change" goes at once: a view answers it from what it kept.
        model.placedObjectsAboutToChange({ a });
        model.placedObjectsChanged({ a, freed->uniqueId() });
        {
            // The end of a nested batch must not tell anything: the list checked a few lines
            // below, with the inner guard already gone, still holds nothing but the "turning"
            // line.
            const SceneModel::ChangeBatch inner(&model);
            model.placedObjectsChanged({ b });
        }
        // Freed within the batch: no view hears of it again.
        freed.reset();
        QCOMPARE(told, QStringList({ QStringLiteral("turning %1:%2").arg(placed).arg(a) }));
    }
    // Each kind gets a signal of its own, since a signal carries one kind: the three gathered
    // calls for props become one line, and the region follows in another.
    QCOMPARE(told,
             QStringList({ QStringLiteral("turning %1:%2").arg(placed).arg(a),
                           changed(SceneObjectKind::PlacedObject, { b, a }),
                           changed(SceneObjectKind::Region, { 40 }) }));

    // Any other notice first tells what was gathered; what follows is gathered anew.
    told.clear();
    {
        // Five stretches of work in one batch. The change of a is told before the add, a with the
        // new prop before "edited", b before its own "going", and the last a when the guard ends.
        const SceneModel::ChangeBatch batch(&model);
        model.placedObjectsChanged({ a });
        // The pending change has to go out before this notice. Held back, it would reach views
        // after the new prop and give them a history in the wrong order.
        model.addPlacedObject(added.get());
        model.placedObjectsChanged({ a, added->uniqueId() });
        model.finishPlacedObjectsEdit();
        model.placedObjectsChanged({ b });
        // The removed prop has a change pending. Told first, it still names a prop that views can
        // look up; told after the removal it would name one that is gone.
        model.removePlacedObject(second.get());
        model.placedObjectsChanged({ a });
    }
    QCOMPARE(told,
             QStringList({ changed(SceneObjectKind::PlacedObject, { a }),
                           QStringLiteral("added %1:%2").arg(placed).arg(added->uniqueId()),
                           changed(SceneObjectKind::PlacedObject, { a, added->uniqueId() }),
                           QStringLiteral("edited"), changed(SceneObjectKind::PlacedObject, { b }),
                           QStringLiteral("going %1:%2").arg(placed).arg(b),
                           changed(SceneObjectKind::PlacedObject, { a }) }));

    // Outside a batch each change is told as it comes.
    told.clear();
    // The same change twice gives two signals: without a batch nothing is merged, not even equal
    // neighbours.
    model.placedObjectsChanged({ a });
    model.placedObjectsChanged({ a });
    QCOMPARE(told,
             QStringList({ changed(SceneObjectKind::PlacedObject, { a }),
                           changed(SceneObjectKind::PlacedObject, { a }) }));
    model.removeObjects({ region.get() });
}

// Edits are run in the order of the list; batched puts them all in one ChangeBatch, and told says
// whether a notice about stored names is expected. The rows marked as gathered check that a
// harmless edit and a telling one do not hide each other.
void TestSceneModel::storedNamesFollowDataEditsOnly_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("batched");
    QTest::addColumn<bool>("told");

    QTest::newRow("move, turn, level") << QStringList { "move", "turn", "lod" } << false << false;
    // The speed is written straight into the stored message and told the same way as a tag, yet no
    // notice is expected. What decides is which field changed, not the way the edit was made.
    QTest::newRow("speed") << QStringList { "velocity" } << false << false;
    QTest::newRow("tag") << QStringList { "tag" } << false << true;
    // Stored after the fields a move and a turn write.
    QTest::newRow("light") << QStringList { "light" } << false << true;
    QTest::newRow("move, speed, light")
        << QStringList { "move", "velocity", "light" } << true << true;
    // This row and the next hold the same two edits in both orders, because a later move must not
    // cancel the notice any more than an earlier one.
    QTest::newRow("tag, then a move, gathered") << QStringList { "tag", "move" } << true << true;
    QTest::newRow("move, then a tag, gathered") << QStringList { "move", "tag" } << true << true;
    QTest::newRow("move and turn, gathered") << QStringList { "move", "turn" } << true << false;
}

// Moves, turns and levels tell no change of the names a prop stores; an edit of its data does,
// also when a move of the same prop is gathered with it.
void TestSceneModel::storedNamesFollowDataEditsOnly()
{
    QFETCH(QStringList, edits);
    QFETCH(bool, batched);
    QFETCH(bool, told);

    SceneModel model;
    // The first view is the one the prop starts with; the second gives the turn somewhere to go,
    // so that it is a real change.
    auto prop = newProp(definitionWithViews({ ruravor::ORIENTATION_S, ruravor::ORIENTATION_N }));
    // Stored fields on both sides of the speed, which the prop does not store yet.
    prop->instanceData()->set_is_render_enabled(false);
    prop->instanceData()->mutable_light()->set_intensity(2);
    model.addPlacedObject(prop.get());
    const int id = prop->uniqueId();
    // Both spies start after the prop has joined and its fields are set, so they count the edits
    // alone.
    QSignalSpy renamed(&model, &SceneModel::storedNamesChanged);
    QSignalSpy changed(&model, &SceneModel::objectsChanged);
    {
        // An optional guard lets one block serve both sorts of row: left empty it gathers nothing,
        // and filled it ends at the closing brace, before the counts are read.
        std::optional<SceneModel::ChangeBatch> batch;
        if (batched)
            batch.emplace(&model);
        for (const QString &edit : std::as_const(edits)) {
            if (edit == "move") {
                MapObjectEdits::place(
                    &model, { { { SceneObjectKind::PlacedObject, id }, QVector3(4, 0, 2) } },
                    false);
            } else if (edit == "turn") {
                // Moves, turns and levels go through MapObjectEdits, which tells the model itself;
                // the edits further down write to the message and therefore have to call
                // placedObjectsChanged.
                MapObjectEdits::turn(&model, { { id, ruravor::ORIENTATION_N } }, false);
            } else if (edit == "lod") {
                MapObjectEdits::setLevelsOfDetail(&model, { { id, 2 } });
            } else if (edit == "velocity") {
                prop->instanceData()->mutable_velocity()->set_x(1);
                model.placedObjectsChanged({ id });
            } else if (edit == "light") {
                prop->instanceData()->mutable_light()->set_range(3);
                model.placedObjectsChanged({ id });
            } else if (edit == "tag") {
                prop->instanceData()->add_generaltags("dock");
                model.placedObjectsChanged({ id });
            }
        }
    }
    // Gathered edits of one prop make one signal, others one each: the row with move, turn and
    // level expects 3 unbatched, and the row with move and turn expects 1 batched.
    QCOMPARE(changed.count(), batched ? 1 : int(edits.size()));
    QCOMPARE(renamed.count(), told ? 1 : 0);
    if (told)
        QCOMPARE(renamed.at(0).at(0).value<QList<int>>(), QList<int>({ id }));
}

// Follows two lists of props through removal, renumbering, destruction and a change of model, to
// show that neither keeps a number its model no longer holds.
void TestSceneModel::propListsLoseObjectsThatGo()
{
    using List = SceneModel::PropList;
    const auto def = definitionWithViews({ ruravor::ORIENTATION_S });
    SceneModel model;
    auto first = newProp(def);
    auto middle = newProp(def);
    auto last = newProp(def);
    model.addPlacedObjects({ first.get(), middle.get(), last.get() });
    // Noted up front, since one of the props is freed and another renumbered later on.
    const QList<int> ids = { first->uniqueId(), middle->uniqueId(), last->uniqueId() };
    for (const int id : ids) {
        // The result says whether the list changed: true on joining, false when the prop was
        // listed already, as checked after the loop.
        QVERIFY(model.setListed(List::Interactable, id, true));
        QVERIFY(model.setListed(List::Lit, id, true));
    }
    QVERIFY(!model.setListed(List::Lit, ids.at(0), true));

    // A removed object leaves both lists at once; listed again it goes last.
    model.removePlacedObject(middle.get());
    // The two lists are left together but joined one at a time: further down the middle prop
    // returns to the first list only, which is why the lists differ from there on.
    QCOMPARE(model.propList(List::Interactable), (QList<int> { ids.at(0), ids.at(2) }));
    QVERIFY(!model.isListed(List::Lit, ids.at(1)));
    model.addPlacedObject(middle.get());
    QVERIFY(model.setListed(List::Interactable, ids.at(1), true));
    QCOMPARE(model.propList(List::Interactable), (QList<int> { ids.at(0), ids.at(2), ids.at(1) }));

    // A renumbered object keeps its place; a freed one leaves without a removal.
    const int renumbered = ids.at(2) + 1000;
    last->setUniqueId(renumbered);
    QCOMPARE(model.propList(List::Lit), (QList<int> { ids.at(0), renumbered }));
    first.reset();
    // The first list held first, last, middle; with last renumbered and first freed, the new
    // number and middle remain. The second held first and last only, so just the new number is
    // left.
    QCOMPARE(model.propList(List::Interactable), (QList<int> { renumbered, ids.at(1) }));
    QCOMPARE(model.propList(List::Lit), QList<int> { renumbered });

    // Taken over by another model, it leaves this one's lists.
    SceneModel other;
    other.addPlacedObject(last.get());
    // The prop left through the other model's add, without a removal here; of the three only
    // middle is still listed.
    QCOMPARE(model.propList(List::Interactable), QList<int> { ids.at(1) });
    QVERIFY(model.propList(List::Lit).isEmpty());
}

void TestSceneModel::nameUsesFollowTheirUsers()
{
    const auto def = definitionWithViews({ ruravor::ORIENTATION_S });
    SceneModel model;
    auto crate = newProp(def);
    model.addPlacedObject(crate.get());
    // A reference to the model's own table, not a copy: the renumbering below is done on the prop
    // and has to show through it.
    SceneNameUses &uses = model.nameUses();
    const SceneNameUser scene = SceneNameUser::scene();
    const SceneNameUser object = SceneNameUser::object(crate->uniqueId());

    // An object carrying a tag twice uses it twice; the users are listed the latest first.
    uses.add(SceneNameKind::Tag, "cargo", object, 2);
    uses.add(SceneNameKind::Tag, "cargo", scene);
    QCOMPARE(uses.count(SceneNameKind::Tag, "cargo"), 3);
    QCOMPARE(uses.users(SceneNameKind::Tag, "cargo"), QList({ scene, object, object }));
    QVERIFY(!uses.contains(SceneNameKind::Variable, "cargo"));

    // An undo gives the object another number: its uses go with it.
    crate->setUniqueId(crate->uniqueId() + 1000);
    const SceneNameUser renumbered = SceneNameUser::object(crate->uniqueId());
    QVERIFY(!uses.contains(SceneNameKind::Tag, "cargo", object));
    QCOMPARE(uses.users(SceneNameKind::Tag, "cargo"), QList({ scene, renumbered, renumbered }));

    // Dropping a user drops all its uses; the name goes with its last user.
    QVERIFY(!uses.remove(SceneNameKind::Tag, "cargo", renumbered));
    QCOMPARE(uses.count(SceneNameKind::Tag, "cargo"), 1);
    // True, because the last user is gone: a caller can take this as the moment the name is no
    // longer in use.
    QVERIFY(uses.remove(SceneNameKind::Tag, "cargo", scene));
    QVERIFY(!uses.contains(SceneNameKind::Tag, "cargo"));

    // A recount's finds replace what the kind held; a trigger met again adds to its count.
    const SceneNameUser gate = SceneNameUser::trigger("0a1b");
    const SceneNameUser talk = SceneNameUser::conversation("harbour_talk");
    // Added only so that the following replace has something of the same kind to throw away.
    uses.add(SceneNameKind::Variable, "stale", gate);
    uses.replace(SceneNameKind::Variable,
                 { { "alarm", { { gate, 1 }, { talk, 2 }, { gate, 1 } } } });
    QVERIFY(!uses.contains(SceneNameKind::Variable, "stale"));
    // The finds add up to 1 + 2 + 1 = 4. The second find of the trigger raises its count without
    // making it the latest user, so the conversation still comes first.
    QCOMPARE(uses.total(SceneNameKind::Variable), 4);
    QCOMPARE(uses.users(SceneNameKind::Variable, "alarm"), QList({ talk, talk, gate, gate }));

    // Recounts in a row: a name found with other users, a new one and one no longer found
    // follow the finds; a name found as before keeps its users.
    const SceneNameUser door = SceneNameUser::trigger("0c2d");
    // Lays the ground for the next recount, which finds "alarm" with other counts and order, no
    // "tide", and a new "bell".
    uses.replace(SceneNameKind::Variable,
                 { { "alarm", { { gate, 1 }, { talk, 2 } } }, { "tide", { { door, 1 } } } });
    const SceneNameUses::Found second = { { "alarm", { { talk, 1 }, { gate, 1 } } },
                                          { "bell", { { door, 3 } } } };
    uses.replace(SceneNameKind::Variable, second);
    QVERIFY(!uses.contains(SceneNameKind::Variable, "tide"));
    // The users come out in the reverse of the order found: the recount met the conversation first
    // and the trigger second. Together with the three uses of "bell" the total is 1 + 1 + 3 = 5.
    QCOMPARE(uses.users(SceneNameKind::Variable, "alarm"), QList({ gate, talk }));
    QCOMPARE(uses.users(SceneNameKind::Variable, "bell"), QList({ door, door, door }));
    QCOMPARE(uses.total(SceneNameKind::Variable), 5);
    // Each replace gives a token of its own, which stands until the kind's uses change
    // otherwise: a recount that finds what it handed over may leave them as they are.
    const quint64 token = uses.replace(SceneNameKind::Variable, second);
    QVERIFY(token != 0);
    QCOMPARE(uses.replacedToken(SceneNameKind::Variable), token);
    // Zero stands for "no replace is in force": this kind has not been replaced at all, and a real
    // token therefore has to differ from 0.
    QCOMPARE(uses.replacedToken(SceneNameKind::Event), quint64(0));
    SceneNameUses other;
    // Another table given equal finds answers with another token, so a token kept from one scene
    // cannot be taken for that of another.
    QVERIFY(other.replace(SceneNameKind::Variable, second) != token);
    // A use added between recounts is gone after the next, though it finds the same.
    uses.add(SceneNameKind::Variable, "alarm", door);
    // Any use added by hand ends the token, because the table no longer equals what the recount
    // handed over.
    QCOMPARE(uses.replacedToken(SceneNameKind::Variable), quint64(0));
    // The finds are the same as before the stray use, but the table is not. It has to be put
    // right, and it gets a new token rather than the old one.
    QVERIFY(uses.replace(SceneNameKind::Variable, second) != token);
    QCOMPARE(uses.users(SceneNameKind::Variable, "alarm"), QList({ gate, talk }));
    QCOMPARE(uses.total(SceneNameKind::Variable), 5);
    // Only "bell" differs this time: its three uses by the trigger give way to one by the
    // conversation, so the total falls from 5 to 1 + 1 + 1 = 3, while "alarm" keeps its users in
    // their order.
    uses.replace(SceneNameKind::Variable,
                 { { "alarm", { { talk, 1 }, { gate, 1 } } }, { "bell", { { talk, 1 } } } });
    QCOMPARE(uses.users(SceneNameKind::Variable, "alarm"), QList({ gate, talk }));
    QCOMPARE(uses.users(SceneNameKind::Variable, "bell"), QList({ talk }));
    QCOMPARE(uses.total(SceneNameKind::Variable), 3);
}

// The columns separate three things that usually agree: whether the call accepted the value, what
// the message stores afterwards, and which view is shown. The restore flag picks the call an undo
// makes.
void TestSceneModel::orientationEdits_data()
{
    QTest::addColumn<QList<int>>("views");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");

    const int n = ruravor::ORIENTATION_N;
    const int e = ruravor::ORIENTATION_E;
    const int s = ruravor::ORIENTATION_S;
    const int w = ruravor::ORIENTATION_W;
    QTest::newRow("own view") << QList<int> { s, e } << false << e << true << e << e;
    // West has no view but its opposite, east, has one. The orientation that is stored is the one
    // found, not the one asked for.
    QTest::newRow("falls back to the opposite")
        << QList<int> { s, e } << false << w << true << e << e;
    // East and its opposite are both missing, so the first view is taken. The call still reports
    // success, although the prop ends up as it was.
    QTest::newRow("falls back to the first") << QList<int> { s } << false << e << true << s << s;
    // The one row where the two values part: north is stored because it was stored before, while
    // the south view is shown for want of a better one.
    QTest::newRow("undo keeps a value without a view")
        << QList<int> { s } << true << n << true << n << s;
    // The number is outside the enum, so it is refused outright; the fallbacks are only for real
    // orientations without a view.
    QTest::newRow("not an orientation") << QList<int> { s, e } << false << 7 << false << s << s;
    QTest::newRow("undo of not an orientation")
        << QList<int> { s } << true << -1 << false << s << s;
}

void TestSceneModel::orientationEdits()
{
    QFETCH(QList<int>, views);
    QFETCH(bool, restore);
    QFETCH(int, wanted);
    QFETCH(bool, applied);
    QFETCH(int, stored);
    QFETCH(int, shown);

    auto prop = newProp(definitionWithViews(views));
    // The two calls differ in what they do when the view is missing: turnTo stores the orientation
    // of the view it falls back to, turnBackTo stores the value given, so that an undo restores
    // the old data exactly.
    QCOMPARE(restore ? prop->turnBackTo(wanted) : prop->turnTo(wanted), applied);
    QCOMPARE(int(prop->instanceData()->orientation()), stored);
    QCOMPARE(prop->orientation(), stored);
    // Read from the view itself: with north stored and only a south view, orientation() answers
    // north and this one south.
    QCOMPARE(int(prop->propView().orientation()), shown);
}

// Actors made without a stored message get their first data from the definition and the placement.
// The test compares an ordinary actor with a player spawner, then tries a definition that allows
// neither.
void TestSceneModel::newActorsAreNamedAndSpawnersKnown()
{
    // Kept as a local of its own because the placement below holds a bare pointer to it, so it has
    // to outlive the making of both actors.
    const ruravor::PropDef spawnerDef = parsed<ruravor::PropDef>(
        examples() + QStringLiteral("/base/data/props/system_spawner_playerSpawner.pb.txt"));
    // A copy at another address than the one the placement points to. The spawner has to be
    // recognised all the same, so comparing the two pointers would not be enough.
    const auto spawner = std::make_shared<const ruravor::PropDef>(spawnerDef);
    const auto icon = std::make_shared<const ruravor::PropDef>(parsed<ruravor::PropDef>(
        examples() + QStringLiteral("/base/data/props/chars_icon_playerIcon.pb.txt")));
    PlacedObject::Placement placement;
    placement.playerSpawner = &spawnerDef;
    placement.firstTeam = QStringLiteral("dockers");

    // No message and an empty name are passed in, so what the checks below read back is made up by
    // the constructor.
    const auto actor = std::make_unique<PlacedObject>(
        icon, QStringLiteral("base"), nullptr, nullptr, true, true, nullptr, QString(), placement);
    QVERIFY(actor->isActor());
    QVERIFY(!actor->isPlayerSpawner());
    QCOMPARE(actor->propDefId(), QLatin1String(PlacedObject::PlayerIconPropDefId));
    const ruravor::CharacterInstance &character = actor->instanceData()->character_instance();
    QCOMPARE(character.char_name(), std::string("New Actor"));
    QCOMPARE(character.team_id(), std::string("dockers"));
    // The spawn number tells the two sorts apart: -1 for an ordinary actor, 0 for the new player
    // spawner below.
    QCOMPARE(character.pc_spawn_number(), -1);
    // Only its presence is checked, not its value: a new actor needs an identifier so that others
    // can refer to it.
    QVERIFY(!actor->instanceData()->idref().id().empty());
    QCOMPARE(actor->mapLayer(), int(ruravor::MAPLAYER_CHARACTERS));

    const auto spawn =
        std::make_unique<PlacedObject>(spawner, QStringLiteral("base"), nullptr, nullptr, true,
                                       true, nullptr, QString(), placement);
    QVERIFY(spawn->isPlayerSpawner());
    QCOMPARE(spawn->propDefId(), QLatin1String(PlacedObject::PlayerSpawnerPropDefId));
    const ruravor::CharacterInstance &spawned = spawn->instanceData()->character_instance();
    QCOMPARE(spawned.pc_spawn_number(), 0);
    QVERIFY(spawned.enabled_at_start());
    QCOMPARE(spawned.character_mod().archetypename(), std::string("Player"));

    // A definition without views cannot be placed: nothing is stored or numbered.
    const auto viewless = newProp(definitionWithViews({}));
    // There is no message at all in this case, so code that places props has to test
    // instanceData() before using it; the number 0 marks an object that was not numbered.
    QVERIFY(!viewless->instanceData());
    QCOMPARE(viewless->uniqueId(), 0);
}

namespace {

// The part common to both region rows; each puts its own name and teleporter fields in front. The
// whole form is compared after a round trip, so a field that gets lost, added or altered on the
// way shows up whichever it is.
const char *const RegionFields = R"(
    position { x: 3 y: 4 width: 2 height: 5 } enabledAtStart: true is_camera_region: false
    visible_at_start: true is_closet: false highlight_color { r: 0.2 g: 0.6 b: 0 a: 1 }
    idRef { id: "a1b2" } ambient_light_color { r: 0.2 g: 0.2 b: 0.2 a: 1 }
    directional_light_color { r: 0.6 g: 0.6 b: 0.2 a: 1 } directional_light_dir { x: -0.5 y: -1 z: -0.75 }
    ambience_template: "harbour" combat_music: "drums" default_music: "gulls"
    loop_combat_music: true loop_default_music: false no_fow_in_region: true)";

// The same contract as for files, applied to text written in a test row: a slip in the row ends
// the program here and prints the text, rather than appearing as a difference in the object under
// test.
template<typename Message> Message fromText(const QString &text)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), &message))
        qFatal("cannot parse %s", qPrintable(text));
    return message;
}

} // namespace

void TestSceneModel::regionsAndRoutes_data()
{
    QTest::addColumn<bool>("route");
    QTest::addColumn<QString>("stored");
    const QString fields = QString::fromLatin1(RegionFields);
    // The plus binds tighter than the stream operator, so the shared fields are joined to this
    // string before it goes into the column.
    QTest::newRow("plain region") << false
                                  << QStringLiteral("name: \"Gate\" is_teleporter_region: false")
            + fields;
    QTest::newRow("teleporter")
        << false
        << QStringLiteral("name: \"Ferry\" is_teleporter_region: true linked_teleporter_region: "
                          "\"c3\" teleport_pc_only: false teleport_facing: 2 teleport_sound_fx: "
                          "\"whoosh\" teleport_sound_volume: 0.5 teleport_source_fx: \"out\" "
                          "teleport_destination_fx: \"in\"")
            + fields;
    // Two nodes, so that the first and the last object of the list are of different kinds, and so
    // that one route gives both a route and a node signal.
    QTest::newRow("route with nodes")
        << true
        << QStringLiteral("name: \"Watch\" pathType: 1 can_move_beyond_node: true "
                          "idRef { id: \"r9\" } nodes { position { x: 1 z: 2 } index: 0 } "
                          "nodes { position { x: 4 z: 2 } index: 1 }");
}

// One path for regions and routes alike: round trip of the stored form, joining, lookup,
// renumbering, a told change, removal, and destruction while registered. The objects are handled
// through their base class from the second step on.
void TestSceneModel::regionsAndRoutes()
{
    QFETCH(bool, route);
    QFETCH(QString, stored);

    // Read and written again as a save does: the stored form stays as it was.
    std::vector<std::unique_ptr<SceneObject>> made;
    QByteArray written;
    QByteArray original;
    if (route) {
        const auto message = fromText<ruravor::PathRoute>(stored);
        original = textOf(message);
        auto *data = new RouteData(&message);
        // Ownership passes to the base class pointer at once, so the destructor of SceneObject has
        // to be virtual; the typed pointer stays usable for the writing below.
        made.emplace_back(data);
        // The caller owns the message this call returns; the smart pointer frees it at the end of
        // the branch.
        const std::unique_ptr<ruravor::PathRoute> copy(data->writeToPathRoute());
        written = textOf(*copy);
    } else {
        const auto message = fromText<ruravor::RegionDef>(stored);
        original = textOf(message);
        auto *data = new RegionData(&message, true);
        made.emplace_back(data);
        std::unique_ptr<ruravor::RegionDef> copy(data->toRegionDef());
        written = textOf(*copy);
    }
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(original));

    QList<SceneObject *> objects;
    QHash<SceneObjectKind, QList<int>> idsByKind;
    for (const auto &object : made) {
        // The route goes in before its nodes, which later lines rely on: first() is the route or
        // region itself, last() the final node.
        objects.append(object.get());
        // A route owns its nodes; the model registers them apart.
        if (object->kind() == SceneObjectKind::Route) {
            // The cast rests on the kind just tested. The node pointers remain the route's
            // property and must not be freed through this list.
            for (RouteNodeData *node : static_cast<RouteData *>(object.get())->nodes)
                objects.append(node);
        }
    }
    // The numbers are sorted by kind in the order handed over, which is what each signal is
    // expected to carry.
    for (const SceneObject *object : std::as_const(objects))
        idsByKind[object->kind()].append(object->uniqueId());

    SceneModel model;
    QSignalSpy added(&model, &SceneModel::objectsAdded);
    model.addObjects(objects);
    model.addObjects(objects); // already there: no second signal
    // One signal for each kind, not for each object: a region row expects 1, the route row 2,
    // though it registers three objects.
    QCOMPARE(added.size(), idsByKind.size());
    for (int call = 0; call < added.size(); ++call) {
        const auto kind = added.at(call).at(0).value<SceneObjectKind>();
        QCOMPARE(idsOf(added, call), idsByKind.value(kind));
    }
    for (SceneObject *object : std::as_const(objects)) {
        QCOMPARE(model.object(object->kind(), object->uniqueId()), object);
        QCOMPARE(object->sceneModel(), &model);
    }
    // Each kind has numbers of its own: a region and a prop may share one.
    QVERIFY(!model.object(SceneObjectKind::Region, -1));
    if (route) {
        QCOMPARE(model.route(objects.first()->uniqueId()), objects.first());
        QCOMPARE(model.routeNode(objects.last()->uniqueId()), objects.last());
    } else {
        QCOMPARE(model.region(objects.first()->uniqueId()), objects.first());
    }

    // An undo that puts an object back under its old number: found by that number only.
    SceneObject *first = objects.first();
    const int oldId = first->uniqueId();
    // A distance large enough to keep clear of numbers in use, since a taken one would be refused
    // and the lookup below would miss.
    first->setUniqueId(oldId + 100000);
    QVERIFY(!model.object(first->kind(), oldId));
    QCOMPARE(model.object(first->kind(), oldId + 100000), first);

    QSignalSpy changed(&model, &SceneModel::objectsChanged);
    // The edit is told by the object, which passes it on to whatever model it is in; there is no
    // call on the model here.
    first->tellChanged();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(idsOf(changed, 0), QList<int> { first->uniqueId() });

    // A removal is told while every object of it is still found, then none is.
    int toldWhileFound = 0;
    connect(&model, &SceneModel::objectsAboutToBeRemoved, this,
            [&](SceneObjectKind kind, const QList<int> &ids) {
                for (int id : ids)
                    toldWhileFound += model.object(kind, id) ? 1 : 0;
            });
    QSignalSpy removed(&model, &SceneModel::objectsRemoved);
    model.removeObjects(objects);
    // Every lookup made during the notices has to succeed: for the route that is 1 route and 2
    // nodes, so 3, spread over two signals.
    QCOMPARE(toldWhileFound, objects.size());
    QCOMPARE(removed.size(), idsByKind.size());
    for (SceneObject *object : std::as_const(objects)) {
        QVERIFY(!model.object(object->kind(), object->uniqueId()));
        QVERIFY(!object->sceneModel());
    }
    model.removeObjects(objects); // gone already: nothing told
    QCOMPARE(removed.size(), idsByKind.size());
    first->tellChanged(); // unregistered: nothing told
    QCOMPARE(changed.size(), 1);

    // Freed while registered: the model forgets it without a signal.
    model.addObjects(objects);
    // Kind and number are noted before the object is destroyed, as the pointer is no use
    // afterwards.
    const SceneObjectKind kind = first->kind();
    const int id = first->uniqueId();
    // Freeing a route frees its nodes with it. From here on the list of plain pointers holds dead
    // entries and must not be used again.
    made.front().reset();
    QVERIFY(!model.object(kind, id));
    QCOMPARE(removed.size(), idsByKind.size());
}

// The second column is both the expected answer of setStored and whether a signal is sent; the two
// are meant to agree.
void TestSceneModel::triggerEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("changes");
    QTest::newRow("same stored form") << "same" << false;
    QTest::newRow("rename") << "rename" << true;
    QTest::newRow("argument") << "argument" << true;
    QTest::newRow("options") << "options" << true;
    QTest::newRow("call removed") << "removeCall" << true;
    // The form put back equals the file, but not what the trigger holds at that moment, so it
    // counts as a change like any other.
    QTest::newRow("undo: the form before") << "undo" << true;
}

// Edits replace a trigger's stored message as a whole. Each row changes a copy of the first
// trigger, hands it over, and checks the answer, the signal, the text and the bytes.
void TestSceneModel::triggerEdits()
{
    QFETCH(QString, edit);
    QFETCH(bool, changes);
    const ruravor::SceneDef scene = parsed<ruravor::SceneDef>(
        examples() + QStringLiteral("/story/data/scenes/dockside.qvt.txt"));
    // The test edits the first trigger and then reads the second as the untouched neighbour, so
    // the example scene needs two at least.
    QVERIFY(scene.triggers_size() >= 2);

    SceneModel model;
    QSignalSpy added(&model, &SceneModel::objectsAdded);
    QSignalSpy changed(&model, &SceneModel::objectsChanged);
    QSignalSpy going(&model, &SceneModel::objectsAboutToBeRemoved);
    QSignalSpy removed(&model, &SceneModel::objectsRemoved);
    std::vector<std::unique_ptr<TriggerData>> triggers;
    QList<SceneObject *> objects;
    for (int i = 0; i < scene.triggers_size(); ++i) {
        // Each trigger gets a copy of its message, which leaves the parsed scene as the reference
        // for all later comparisons.
        triggers.push_back(std::make_unique<TriggerData>(
            std::make_unique<ruravor::TsTriggerDef>(scene.triggers(i))));
        // Fixed numbers, set before joining, so that the checks can ask for 700 and 701 directly.
        triggers.back()->setUniqueId(700 + i);
        objects.append(triggers.back().get());
    }
    model.addObjects(objects);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<SceneObjectKind>(), SceneObjectKind::Trigger);
    QCOMPARE(idsOf(added, 0).size(), scene.triggers_size());
    TriggerData *first = model.trigger(700);
    QCOMPARE(first, triggers.front().get());
    QCOMPARE(first->name(), QStringLiteral("Guard Warns"));
    QCOMPARE(textOf(first->stored()), textOf(scene.triggers(0)));
    QCOMPARE(first->blocks().size(), 4);

    // The row "same" matches none of the branches and hands over this copy as it is. A replacement
    // equal to the stored form must report no change and send no signal.
    auto edited = std::make_unique<ruravor::TsTriggerDef>(scene.triggers(0));
    std::string expectedName = scene.triggers(0).name();
    if (edit == QLatin1String("rename")) {
        edited->set_name("Guard Shouts");
        expectedName = "Guard Shouts";
    } else if (edit == QLatin1String("argument")) {
        // Reaches through the first condition to the first argument of the call nested in it.
        // Access by index does not create elements, so this depends on the example trigger having
        // that shape.
        edited->mutable_conditions()
            ->mutable_ops(0)
            ->mutable_args(0)
            ->mutable_call_value()
            ->mutable_args(0)
            ->set_string_value("someone else");
    } else if (edit == QLatin1String("options")) {
        edited->set_isactive(!edited->isactive());
        edited->set_is_oneshot(!edited->is_oneshot());
    } else if (edit == QLatin1String("removeCall")) {
        edited->mutable_conditions()->mutable_ops()->DeleteSubrange(0, 1);
    } else if (edit == QLatin1String("undo")) {
        // An edit, then the stored form it replaced put back: the bytes are as read.
        auto step = std::make_unique<ruravor::TsTriggerDef>(scene.triggers(0));
        // The extra step makes the held form differ from the file. Its own signal is cleared from
        // the spy, so that only the restoring step is counted.
        step->set_comment("checked");
        QVERIFY(first->setStored(std::move(step)));
        changed.clear();
    }
    // Copied now because the next line gives the message away, and the pointer is empty from then
    // on.
    const ruravor::TsTriggerDef expected = *edited;
    QCOMPARE(first->setStored(std::move(edited)), changes);
    QCOMPARE(changed.count(), changes ? 1 : 0);
    if (changes) {
        QCOMPARE(changed.at(0).at(0).value<SceneObjectKind>(), SceneObjectKind::Trigger);
        QCOMPARE(idsOf(changed, 0), QList<int>({ 700 }));
    }
    QCOMPARE(textOf(first->stored()), textOf(expected));
    QCOMPARE(first->name(), QString::fromStdString(expectedName));
    std::string bytes;
    // Writing partially does not demand that required fields are set, so an unfinished trigger can
    // be compared as well.
    expected.SerializePartialToString(&bytes);
    QCOMPARE(first->serialized(), bytes);
    // The other triggers are untouched.
    QCOMPARE(textOf(model.trigger(701)->stored()), textOf(scene.triggers(1)));

    // Removal tells while the trigger is still found; a freed one is forgotten quietly.
    connect(
        &model, &SceneModel::objectsAboutToBeRemoved, this,
        [&](SceneObjectKind, const QList<int> &ids) { QCOMPARE(model.trigger(ids.at(0)), first); });
    // The handler connected just above runs during this call. A failing QCOMPARE in it returns
    // from the lambda only, but it is still recorded as a failure of the test.
    model.removeObjects({ first });
    QCOMPARE(going.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(idsOf(removed, 0), QList<int>({ 700 }));
    QVERIFY(!model.trigger(700));
    QVERIFY(!first->sceneModel());
    // Unregistered, an edit tells nobody.
    auto again = std::make_unique<ruravor::TsTriggerDef>(scene.triggers(1));
    // The answer depends on the content, not on being registered: the first trigger takes over the
    // second one's form, which is a change even with no model to tell.
    QVERIFY(first->setStored(std::move(again)));
    QCOMPARE(changed.count(), changes ? 1 : 0);
    // The last trigger is still registered when it is freed, so this is a departure without a
    // removal: it can no longer be found, yet the count of removal signals stays at 1.
    triggers.back().reset();
    QVERIFY(!model.trigger(700 + scene.triggers_size() - 1));
    QCOMPARE(removed.count(), 1);
}

// All rows start from three entries. For teams these are A, B and C, where A and B hold a 1 for
// each other; for dimensions Default, North with 2 turns, and South.
void TestSceneModel::teamAndDimensionEdits_data()
{
    QTest::addColumn<SceneObjectKind>("kind");
    QTest::addColumn<QString>("edit");
    // For each entry after the edit, the place before of the entry whose number it kept; -1
    // for a new number.
    QTest::addColumn<QList<int>>("keptFrom");
    QTest::addColumn<int>("added"); // numbers told of, per signal
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("saved");
    const SceneObjectKind team = SceneObjectKind::Team;
    const SceneObjectKind dimension = SceneObjectKind::Dimension;
    // Each team before gains a neutral column.
    QTest::newRow("team added") << team << "add" << QList<int> { 0, 1, 2, -1 } << 1 << 0 << 3
                                << "A 0 1 0 0|B 1 0 0 0|C 0 0 0 0|D 0 0 0 0";
    QTest::newRow("team renamed") << team << "rename" << QList<int> { 0, 1, 2 } << 0 << 0 << 1
                                  << "A 0 1 0|Bee 1 0 0|C 0 0 0";
    // Its column leaves the other rows.
    QTest::newRow("team removed") << team << "remove" << QList<int> { 1, 2 } << 0 << 1 << 2
                                  << "B 0 0|C 0 0";
    QTest::newRow("teams reordered: new numbers") << team << "reorder" << QList<int> { -1, -1, -1 }
                                                  << 3 << 3 << 0 << "C 0 0 0|A 0 0 1|B 0 1 0";
    QTest::newRow("relation changed")
        << team << "relation" << QList<int> { 0, 1, 2 } << 0 << 0 << 1 << "A 0 1 1|B 1 0 0|C 0 0 0";
    // Cut or padded to the team count, the rows are as they were.
    QTest::newRow("ragged rows squared")
        << team << "ragged" << QList<int> { 0, 1, 2 } << 0 << 0 << 0 << "A 0 1 0|B 1 0 0|C 0 0 0";
    // Unlike an added team, a new dimension alters no other entry, so 0 changes are expected here
    // against 3 for the teams. The same holds for a removal below, with 0 against 2.
    QTest::newRow("dimension added") << dimension << "add" << QList<int> { 0, 1, 2, -1 } << 1 << 0
                                     << 0 << "Default|North 2|South|East";
    QTest::newRow("dimension renamed")
        << dimension << "rename" << QList<int> { 0, 1, 2 } << 0 << 0 << 1 << "Default|Bee 2|South";
    QTest::newRow("dimension removed")
        << dimension << "remove" << QList<int> { 1, 2 } << 0 << 1 << 0 << "North 2|South";
    QTest::newRow("dimensions reordered: new numbers")
        << dimension << "reorder" << QList<int> { -1, -1, -1 } << 3 << 3 << 0
        << "South|Default|North 2";
    QTest::newRow("dimension value changed") << dimension << "relation" << QList<int> { 0, 1, 2 }
                                             << 0 << 0 << 1 << "Default|North 5|South";
}

// Teams and dimensions are the model's data lists: numbers kept as the other lists keep them,
// each edit told with its kind, and a save writes what the model holds.
void TestSceneModel::teamAndDimensionEdits()
{
    QFETCH(SceneObjectKind, kind);
    QFETCH(QString, edit);
    QFETCH(QList<int>, keptFrom);
    QFETCH(int, added);
    QFETCH(int, removed);
    QFETCH(int, changed);
    QFETCH(QString, saved);

    SceneModel model;
    TeamRelations teams;
    teams.teamNames = QStringList { "A", "B", "C" };
    // One row for each team and one column for each team in the same order, so the list of names
    // and both directions of this table have to be kept in step.
    teams.relationRows = { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 0 } };
    model.setTeamRelations(teams);
    const QStringList dimensions { "Default", "North", "South" };
    model.replaceData(SceneObjectKind::Dimension, dimensionEntries(dimensions));
    // The kind not edited is noted as well, numbers and saved form, so that an edit spilling over
    // into the other list is caught at the end.
    const SceneObjectKind other =
        kind == SceneObjectKind::Team ? SceneObjectKind::Dimension : SceneObjectKind::Team;
    const QList<int> ids = model.dataList(kind).ids();
    const QList<int> otherIds = model.dataList(other).ids();
    const QString otherSaved = savedForm(model, other);
    QCOMPARE(ids.size(), 3);

    // The spies start after both lists are filled, so the setup does not count.
    QSignalSpy addedSpy(&model, &SceneModel::objectsAdded);
    QSignalSpy removedSpy(&model, &SceneModel::objectsRemoved);
    QSignalSpy changedSpy(&model, &SceneModel::objectsChanged);
    const bool teamKind = kind == SceneObjectKind::Team;
    if (edit == QLatin1String("add")) {
        // Only the name is added; the rows stay three by three. The model has to fill in the
        // missing column and row itself, which gives "A 0 1 0 0" and "D 0 0 0 0".
        teams.teamNames.append("D");
        if (teamKind)
            model.setTeamRelations(teams);
        else
            model.replaceData(kind, dimensionEntries(dimensions + QStringList { "East" }));
    } else if (edit == QLatin1String("rename")) {
        QVERIFY(model.renameData(kind, ids.at(1), "Bee"));
        // The entry has that name already, so the answer is false and no second change is counted.
        QVERIFY(!model.renameData(kind, ids.at(1), "Bee"));
    } else if (edit == QLatin1String("remove")) {
        // For teams both the row and the column of A go: B held {1, 0, 0} and is left with {0, 0}.
        QVERIFY(model.removeData(kind, ids.at(0)));
    } else if (edit == QLatin1String("reorder")) {
        teams.teamNames = QStringList { "C", "A", "B" };
        // Rows and columns follow the new order C, A, B. The 1 that A holds for B moves from the
        // second column to the third, and that of B for A from the first to the second.
        teams.relationRows = { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } };
        if (teamKind)
            model.setTeamRelations(teams);
        else
            model.replaceData(kind, dimensionEntries({ "South", "Default", "North" }));
    } else if (edit == QLatin1String("relation")) {
        teams.relationRows[0] = { 0, 1, 1 };
        if (teamKind)
            model.setTeamRelations(teams);
        else
            model.replaceData(kind, dimensionEntries(dimensions, 5));
    } else {
        // Short, long and empty rows against three teams: {0, 1} is padded to 0 1 0, {1, 0, 0, 1}
        // is cut to 1 0 0, and the empty one becomes 0 0 0. That equals what the model holds, so
        // no change may be told.
        teams.relationRows = { { 0, 1 }, { 1, 0, 0, 1 }, {} };
        model.setTeamRelations(teams);
    }

    const QList<int> now = model.dataList(kind).ids();
    QCOMPARE(now.size(), keptFrom.size());
    for (int place = 0; place < now.size(); ++place) {
        // For the removal, keptFrom is {1, 2}: the entry now at place 0 must carry the number that
        // was at place 1. An entry marked -1 must have a number not used before the edit.
        if (keptFrom.at(place) >= 0)
            QCOMPARE(now.at(place), ids.at(keptFrom.at(place)));
        else
            QVERIFY(!ids.contains(now.at(place)));
        // Looks up the name and then the name's number, which closes the circle only while the
        // names in the list differ from each other.
        QCOMPARE(model.findData(kind, model.dataName(kind, now.at(place))), now.at(place));
    }
    // These compare numbers told of, so a single signal that names three teams matches an expected
    // 3.
    QCOMPARE(idCount(addedSpy, kind), added);
    QCOMPARE(idCount(removedSpy, kind), removed);
    QCOMPARE(idCount(changedSpy, kind), changed);
    // One signal of each sort at most: a view rebuilds its list once.
    QVERIFY(addedSpy.count() <= 1 && removedSpy.count() <= 1 && changedSpy.count() <= 1);
    QCOMPARE(savedForm(model, kind), saved);
    QCOMPARE(savedForm(model, other), otherSaved);
    QCOMPARE(model.dataList(other).ids(), otherIds);

    // The saved teams read back as the model holds them.
    ruravor::SceneDef scene;
    // Written and read back through the static reader, which shows that squared rows also survive
    // a save; this runs for the dimension rows too, whose teams were not edited.
    model.writeTeamsAndDimensions(&scene);
    QCOMPARE(SceneModel::teamRelationsOf(scene).teamNames, model.teamRelations().teamNames);
    QCOMPARE(SceneModel::teamRelationsOf(scene).relationRows, model.teamRelations().relationRows);
    QCOMPARE(model.dataNames(SceneObjectKind::Team), model.teamRelations().teamNames);
}

// The order in which objects are saved is kept apart from the lookup tables, so each sort of edit
// is followed by a check that both directions, place to number and number to place, still agree.
void TestSceneModel::savingOrderFollowsEdits()
{
    SceneModel model;
    QSignalSpy moved(&model, &SceneModel::objectMoved);
    QSignalSpy renumbered(&model, &SceneModel::objectRenumbered);
    // Each id's position is its place in the order, after whatever edit came before.
    const auto placesMatch = [&model](SceneObjectKind kind, const QList<int> &absent) {
        // Covers one direction of the index: the number at place i must report i. A place left
        // outdated after a removal or move fails here.
        const QList<int> &order = model.order(kind);
        for (int i = 0; i < order.size(); ++i) {
            if (model.position(kind, order.at(i)) != i)
                return false;
        }
        // The other direction: numbers not in the order have to answer -1. An entry left over from
        // an object that went would not be noticed by the loop above.
        return std::all_of(absent.cbegin(), absent.cend(),
                           [&](int id) { return model.position(kind, id) == -1; });
    };
    const auto def = definitionWithViews({ ruravor::ORIENTATION_S });
    std::vector<std::unique_ptr<PlacedObject>> actors;
    // The numbers are chosen before joining, so that the expected orders can be written out.
    for (int id : { 11, 12, 13, 14 }) {
        actors.push_back(newProp(def, {}, true));
        actors.back()->setUniqueId(id);
    }
    // A prop has no place among the actors.
    const std::unique_ptr<PlacedObject> prop = newProp(def);
    prop->setUniqueId(20);
    // The plain prop stands between two actors on purpose of the check below: it must neither
    // appear in the order nor leave a gap in the places.
    model.addPlacedObjects({ actors[0].get(), prop.get(), actors[1].get(), actors[2].get() });
    model.addPlacedObject(actors[3].get());
    QCOMPARE(model.actorOrder(), QList<int>({ 11, 12, 13, 14 }));
    QCOMPARE(model.position(SceneObjectKind::PlacedObject, 20), -1);

    // A removal gives up the place; putting it back and moving it restores it.
    model.removePlacedObject(actors[1].get());
    QCOMPARE(model.actorOrder(), QList<int>({ 11, 13, 14 }));
    QVERIFY(placesMatch(SceneObjectKind::PlacedObject, { 12, 20 }));
    // Joining again puts the actor at the end, giving 11, 13, 14, 12. Restoring its old place
    // therefore takes the move to place 1 that follows.
    model.addPlacedObject(actors[1].get());
    QVERIFY(placesMatch(SceneObjectKind::PlacedObject, { 20 }));
    QVERIFY(model.moveObject(SceneObjectKind::PlacedObject, 12, 1));
    QCOMPARE(model.actorOrder(), QList<int>({ 11, 12, 13, 14 }));
    QCOMPARE(moved.size(), 1);
    // The signal sends the kind, the number and the new place, in that order.
    QCOMPARE(moved.at(0).at(1).toInt(), 12);
    QCOMPARE(moved.at(0).at(2).toInt(), 1);
    // Past the end clamps; in place, unknown or a prop moves nothing.
    QVERIFY(model.moveObject(SceneObjectKind::PlacedObject, 11, 99));
    QCOMPARE(model.actorOrder(), QList<int>({ 12, 13, 14, 11 }));
    QVERIFY(placesMatch(SceneObjectKind::PlacedObject, { 20 }));
    // Actor 11 is already last, at place 3, so nothing moves. With the two refusals below, the
    // count of signals stays at the two moves that succeeded.
    QVERIFY(!model.moveObject(SceneObjectKind::PlacedObject, 11, 3));
    QVERIFY(!model.moveObject(SceneObjectKind::PlacedObject, 99, 0));
    QVERIFY(!model.moveObject(SceneObjectKind::PlacedObject, 20, 0));
    QCOMPARE(moved.size(), 2);

    // A renumbered actor keeps its place; a freed one leaves it.
    actors[2]->setUniqueId(31);
    QCOMPARE(model.actorOrder(), QList<int>({ 12, 31, 14, 11 }));
    QVERIFY(placesMatch(SceneObjectKind::PlacedObject, { 13 }));
    QCOMPARE(renumbered.size(), 1);
    // After the kind come the old number and the new one, so a listener can carry over what it
    // keeps under the old.
    QCOMPARE(renumbered.at(0).at(1).toInt(), 13);
    QCOMPARE(renumbered.at(0).at(2).toInt(), 31);
    actors[3].reset();
    QCOMPARE(model.actorOrder(), QList<int>({ 12, 31, 11 }));
    QVERIFY(placesMatch(SceneObjectKind::PlacedObject, { 14 }));
    // Actors and a prop are removed in one call; the prop has no place to give up, and only the
    // renumbered actor remains.
    model.removePlacedObjects({ actors[0].get(), actors[1].get(), prop.get() });
    QCOMPARE(model.actorOrder(), QList<int>({ 31 }));
    QVERIFY(placesMatch(SceneObjectKind::PlacedObject, { 11, 12 }));

    // Regions keep their order the same way, and a reorder puts a saved one back.
    std::vector<std::unique_ptr<RegionData>> regions;
    QList<SceneObject *> objects;
    for (int id : { 1, 2, 3 }) {
        regions.push_back(std::make_unique<RegionData>(nullptr, true));
        regions.back()->setUniqueId(id);
        objects.append(regions.back().get());
    }
    model.addObjects(objects);
    QCOMPARE(model.order(SceneObjectKind::Region), QList<int>({ 1, 2, 3 }));
    // The list names an unknown region 7 and leaves out region 2. The unknown number is skipped
    // and the one left out follows at the end, so the result is 3, 1, 2.
    model.reorder(SceneObjectKind::Region, { 3, 7, 1 });
    QCOMPARE(model.order(SceneObjectKind::Region), QList<int>({ 3, 1, 2 }));
    QVERIFY(placesMatch(SceneObjectKind::Region, { 7 }));
    // An object named twice in a removal is told of once.
    QSignalSpy going(&model, &SceneModel::objectsAboutToBeRemoved);
    model.removeObjects({ regions[0].get(), regions[2].get(), regions[0].get() });
    QCOMPARE(going.size(), 1);
    QCOMPARE(idsOf(going, 0), QList<int>({ 1, 3 }));
    QCOMPARE(model.order(SceneObjectKind::Region), QList<int>({ 2 }));
    QVERIFY(placesMatch(SceneObjectKind::Region, { 1, 3 }));
    // A kind with no objects answers with an empty order.
    QVERIFY(model.order(SceneObjectKind::Trigger).isEmpty());
}

// The triggers as the save, undo and the recount walk them: in the order they joined unless
// moved, found by the identifier scripts name them by (which follows an edit of the stored
// form), renamed through the model; one that leaves, or is freed, is found no longer.
void TestSceneModel::triggersAreFoundByIdentifierInSavingOrder()
{
    SceneModel model;
    std::vector<std::unique_ptr<TriggerData>> triggers;
    QList<SceneObject *> objects;
    for (const char *name : { "Gate", "Alarm", "Door" }) {
        auto stored = std::make_unique<ruravor::TsTriggerDef>();
        stored->set_name(name);
        // The identifier is separate from both the shown name and the number; the renaming below
        // changes the name and leaves this as it is.
        stored->mutable_idref()->set_id(std::string("id-") + name);
        triggers.push_back(std::make_unique<TriggerData>(std::move(stored)));
        // Taken from the size after the push, so the numbers are 10, 20 and 30 in the order of
        // joining.
        triggers.back()->setUniqueId(int(triggers.size()) * 10);
        objects.append(triggers.back().get());
    }
    model.addObjects(objects);
    // Asks the model afresh on each call, so the list shows the order and the names as they are at
    // that moment.
    const auto names = [&model] {
        QStringList found;
        for (const TriggerData *data : model.triggers())
            found.append(data->name());
        return found;
    };
    QCOMPARE(model.order(SceneObjectKind::Trigger), QList<int>({ 10, 20, 30 }));
    QCOMPARE(names(), QStringList({ "Gate", "Alarm", "Door" }));
    QCOMPARE(model.findTrigger("id-Alarm"), triggers[1].get());
    QCOMPARE(model.triggerAt(2), triggers[2].get());
    // A place past the end and an unknown identifier both give null, so callers have to test the
    // result before using it.
    QVERIFY(!model.triggerAt(3));
    QVERIFY(!model.findTrigger("id-None"));

    QSignalSpy moved(&model, &SceneModel::objectMoved);
    QVERIFY(model.moveObject(SceneObjectKind::Trigger, 30, 0));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(names(), QStringList({ "Door", "Gate", "Alarm" }));
    // Restores the full order in one call, which is what undoing a move needs when only the
    // earlier list of numbers was kept.
    model.reorder(SceneObjectKind::Trigger, { 10, 20, 30 });
    QCOMPARE(names(), QStringList({ "Gate", "Alarm", "Door" }));

    QSignalSpy changed(&model, &SceneModel::objectsChanged);
    // The three calls show the answer for a real change, for the name it already has and for an
    // unknown number. Only the first sends a signal.
    QVERIFY(model.renameTrigger(20, "Siren"));
    QVERIFY(!model.renameTrigger(20, "Siren"));
    QVERIFY(!model.renameTrigger(99, "Siren"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(idsOf(changed, 0), QList<int>({ 20 }));
    QCOMPARE(triggers[1]->stored().name(), std::string("Siren"));

    // A new identifier in the stored form is the one it is found by; a renumbered trigger is
    // found under its new number.
    auto edited = std::make_unique<ruravor::TsTriggerDef>(triggers[0]->stored());
    edited->mutable_idref()->set_id("id-Portcullis");
    // The edit is made on the trigger, not on the model, yet the model's lookup has to follow: the
    // old identifier must stop working as soon as the new one does.
    QVERIFY(triggers[0]->setStored(std::move(edited)));
    QVERIFY(!model.findTrigger("id-Gate"));
    QCOMPARE(model.findTrigger("id-Portcullis"), triggers[0].get());
    // Number and identifier are independent: the trigger is still found by its text, reports the
    // new number, and keeps its first place in the order.
    triggers[0]->setUniqueId(15);
    QCOMPARE(model.findTrigger("id-Portcullis")->uniqueId(), 15);
    QCOMPARE(model.order(SceneObjectKind::Trigger), QList<int>({ 15, 20, 30 }));

    model.removeObjects({ triggers[1].get() });
    QVERIFY(!model.findTrigger("id-Alarm"));
    QCOMPARE(names(), QStringList({ "Gate", "Door" }));
    // Freed while registered; the lookup by identifier has to forget it too, or it would return a
    // pointer to a destroyed trigger.
    triggers[2].reset();
    QVERIFY(!model.findTrigger("id-Door"));
    QCOMPARE(model.order(SceneObjectKind::Trigger), QList<int>({ 15 }));
}

void TestSceneModel::kindsHeldElsewhereFindNoObjects_data()
{
    QTest::addColumn<SceneObjectKind>("kind");
    QTest::newRow("placed object") << SceneObjectKind::PlacedObject;
    QTest::newRow("variable") << SceneObjectKind::Variable;
    QTest::newRow("goal") << SceneObjectKind::Goal;
    QTest::newRow("team") << SceneObjectKind::Team;
    QTest::newRow("dimension") << SceneObjectKind::Dimension;
}

// A kind the object tables do not hold is never mixed into another kind's table.
void TestSceneModel::kindsHeldElsewhereFindNoObjects()
{
    QFETCH(SceneObjectKind, kind);
    SceneModel model;
    RouteNodeData node(nullptr, nullptr);
    // The stray object below gets the same number on purpose of the comparison: if it were filed
    // in the node table, it would clash with this node or hide it.
    node.setUniqueId(7);
    model.addObjects({ &node });
    QCOMPARE(model.routeNode(7), &node);

    QSignalSpy added(&model, &SceneModel::objectsAdded);
    {
        // Lives in a scope of its own, so that it is destroyed while the model and the node are
        // still there; the checks after the block cover what its destruction might disturb.
        SceneObject stray(kind);
        stray.setUniqueId(7);
        model.addObjects({ &stray });
        // The add is turned down silently: no signal, no link to the model and no entry, so the
        // caller can tell only by asking the object for its model.
        QVERIFY(!stray.sceneModel());
        QVERIFY(model.objects(kind).isEmpty());
        QVERIFY(!model.object(kind, 7));
        // Renumbering, removing and destroying an object that was not accepted must all pass by
        // the node, which shares only its former number.
        stray.setUniqueId(8);
        model.removeObjects({ &stray });
    }
    QCOMPARE(added.count(), 0);
    QCOMPARE(model.objects(SceneObjectKind::RouteNode).size(), 1);
    QCOMPARE(model.routeNode(7), &node);
    QCOMPARE(node.sceneModel(), &model);
}

void TestSceneModel::settingsEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("signalCount");
    // Lines the written message's text holds; one starting with "!" must be missing.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("readsBackEqual");
    // No branch matches this edit, so the defaults are written: a title and roster overrides are
    // present, while unset music leaves no field.
    QTest::newRow("same settings")
        << "none" << 0
        << QStringList { "scene_title: \"New Scene\"", "roster_overrides {", "!combat_music" }
        << true;
    QTest::newRow("title") << "title" << 1 << QStringList { "scene_title: \"Harbour\"" } << true;
    QTest::newRow("hiring slots") << "slots" << 1 << QStringList { "hiring_slot_count: 4" } << true;
    QTest::newRow("hiring conditions")
        << "conditions" << 1 << QStringList { "functionName: \"Has Money\"" } << true;
    // An empty pack id is not written, so it does not come back.
    QTest::newRow("hire-from packs")
        << "packs" << 1 << QStringList { "hire_from_content_pack: \"mercs\"" } << false;
    QTest::newRow("no roster overrides")
        << "no overrides" << 1 << QStringList { "!roster_overrides" } << true;
    QTest::newRow("combat music") << "music" << 1 << QStringList { "combat_music: \"drums\"" }
                                  << true;
    // The alpha of 128 is stored as a fraction: 128 / 255 is about 0.50196, and the text is
    // searched for its first digits only.
    QTest::newRow("translucent ambient light")
        << "ambient" << 1 << QStringList { "a: 0.50196" } << true;
    // NaN is no number, yet setting it again changes nothing.
    QTest::newRow("direction not a number") << "nan" << 1 << QStringList { "x: nan" } << true;
    // The text check looks only for the file name; that the extreme coordinates survive is shown
    // by reading the settings back.
    QTest::newRow("world map at the int's edge")
        << "world" << 1 << QStringList { "filename: \"city\"" } << true;
    QTest::newRow("disguise") << "disguise" << 1 << QStringList { "id: \"coat\"" } << true;
}

// Settings go through the model: one signal for a change, none when equal, and what is written
// reads back as it was.
void TestSceneModel::settingsEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, signalCount);
    QFETCH(QStringList, stored);
    QFETCH(bool, readsBackEqual);

    SceneModel model;
    QSignalSpy changed(&model, &SceneModel::settingsChanged);
    // A copy, so the edits below do not reach the model until setSettings is called, and the model
    // can compare old and new.
    SceneSettings settings = model.settings();
    if (edit == QLatin1String("title"))
        settings.sceneTitle = QStringLiteral("Harbour");
    else if (edit == QLatin1String("slots"))
        settings.hiringSlotCount = 4;
    else if (edit == QLatin1String("conditions"))
        settings.hiringPrereqConditions.add_ops()->set_functionname("Has Money");
    else if (edit == QLatin1String("packs"))
        settings.hireFromContentPacks = QStringList { "mercs", "" };
    else if (edit == QLatin1String("no overrides"))
        settings.rosterOverrides.reset();
    else if (edit == QLatin1String("music"))
        settings.combatMusic = QStringLiteral("drums");
    else if (edit == QLatin1String("ambient"))
        settings.lighting.ambientColor = QColor(10, 20, 30, 128);
    else if (edit == QLatin1String("nan"))
        settings.lighting.directionX = std::nanf("");
    else if (edit == QLatin1String("world")) {
        // The largest and the smallest int in one row, so that any arithmetic on the way to the
        // message or back would show.
        settings.worldMapFile = QStringLiteral("city");
        settings.worldMapX = INT_MAX;
        settings.worldMapY = INT_MIN;
    } else if (edit == QLatin1String("disguise")) {
        ruravor::ItemDef disguise;
        disguise.set_id("coat");
        settings.sceneDisguises.push_back(disguise);
    }
    QCOMPARE(model.setSettings(settings), signalCount > 0);
    // The second call hands over equal settings and must be no change. For the row with NaN this
    // needs a comparison of its own, because NaN does not equal itself under the plain operator.
    QVERIFY(!model.setSettings(settings));
    QCOMPARE(changed.count(), signalCount);
    QVERIFY(model.settings() == settings);

    ruravor::SceneDef scene;
    model.settings().write(&scene);
    const QString text = QString::fromUtf8(textOf(scene));
    for (const QString &line : stored) {
        // The mark is cut off before the search, so the rest of the line is the text that must not
        // occur.
        if (line.startsWith(QLatin1Char('!')))
            QVERIFY2(!text.contains(line.mid(1)), qPrintable(text));
        else
            QVERIFY2(text.contains(line), qPrintable(text));
    }
    const SceneSettings back = SceneSettings::read(scene);
    // Unequal only for the row with the packs: it sets "mercs" and an empty entry, and reads back
    // "mercs" alone.
    QCOMPARE(back == settings, readsBackEqual);
    // What was read writes the same message again.
    ruravor::SceneDef again;
    back.write(&again);
    // This holds for the packs row too: the empty entry is gone after the first write, so the
    // second has nothing more to lose. Comparing bytes also avoids the trouble with NaN.
    QCOMPARE(again.SerializeAsString(), scene.SerializeAsString());
}

// Runs the tests under a core application, so no display is needed. The include after it brings in
// the code moc generates, which has to be compiled here because the test class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestSceneModel)
#include "tst_scenemodel.moc"
