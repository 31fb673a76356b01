/*
 * Checks that the file names stored in a content message resolve, and logs what does not. The
 * public overloads all end in checkReferences, which walks the message twice at most: a quiet pass
 * that looks each reference up, then, if needed, a sorted pass that reports. The helpers above it
 * supply the folder for the failure text, the choice of images to check, the order of the fields
 * and the extension. The prop and map overloads add rules of their own for textures, meshes and
 * placement. Validation can also add to the required content packs, so a call has effects beyond
 * its answer.
 */
#include "referencechecks.h"

#include "contentindex.h"
#include "contentpackdependencies.h"
#include "filevalidation.h"
#include "stringconversion.h"

#include <algorithm>
#include <cmath>
#include <google/protobuf/descriptor.h>
#include <optional>
#include <vector>

#include <QHash>
#include <QObject>
#include <QString>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// Where the failure texts say a file of the reference's type lives.
QString folderOf(const QString &suffix)
{
    // Keys are suffixes without the dot, as a reference carries them. Several may share a folder:
    // the three character suffixes all give /data/chars.
    static const QHash<QString, QString> folders = {
        { QStringLiteral("qvm"), QStringLiteral("/data/maps") },
        { QStringLiteral("qvt"), QStringLiteral("/data/scenes") },
        { QStringLiteral("convo"), QStringLiteral("/data/convos") },
        { QStringLiteral("item"), QStringLiteral("/data/items") },
        { QStringLiteral("mode"), QStringLiteral("/data/modes") },
        { QStringLiteral("ab"), QStringLiteral("/data/abilities") },
        { QStringLiteral("ai"), QStringLiteral("/data/ai") },
        { QStringLiteral("pb"), QStringLiteral("/data/props") },
        { QStringLiteral("ch_sht"), QStringLiteral("/data/chars") },
        { QStringLiteral("eq_sht"), QStringLiteral("/data/chars") },
        { QStringLiteral("ch_inst"), QStringLiteral("/data/chars") },
    };
    return folders.value(suffix, QStringLiteral("/data"));
}

// The images that validation checks, by the field that names them: portraits of characters
// and hiring sets, a scene's picture. A prop view's texture is checked with its mesh by the
// definition's own rule; other images are not checked.
bool imageFolder(const QList<ContentReferenceStep> &steps, QString *folder)
{
    // The path must not be empty, since last() needs an element. The last step holds the message
    // that directly contains the reference, so the answer is the same whether that message was the
    // root of the walk or nested deep in it.
    const ContentReferenceStep &leaf = steps.last();
    const Descriptor *holder = leaf.message->GetDescriptor();
    if (holder == ruravor::SceneDef::descriptor()) {
        *folder = QStringLiteral("/art");
        return true;
    }
    if (holder == ruravor::HiringSet::descriptor()) {
        *folder = QStringLiteral("/art/portraits");
        return true;
    }
    // A texture reference does not tell what it is used for, so the step above it has to decide.
    // When the texture reference is itself the root there is no such step, and the image is left
    // unchecked.
    if (holder != ruravor::TextureRef::descriptor() || steps.size() < 2)
        return false;
    const ContentReferenceStep &owner = steps.at(steps.size() - 2);
    const Descriptor *ownerType = owner.message->GetDescriptor();
    if ((ownerType == ruravor::Character::descriptor()
         || ownerType == ruravor::CharacterInstance::descriptor())
        && owner.field->name() == "portrait") {
        *folder = QStringLiteral("/art/portraits");
        return true;
    }
    return false;
}

// The order in which a message's references are checked, and so which failure is reported
// first, where it is not the order of the field numbers: fields listed here come first, in
// this order, the rest after them by number.
int fieldRank(const FieldDescriptor *field)
{
    // Built once, on first use, and read-only afterwards. The keys are field descriptors, so equal
    // names in different types, such as the two portrait fields, keep separate ranks.
    static const QHash<const FieldDescriptor *, int> ranks = [] {
        const std::pair<const Descriptor *, std::vector<const char *>> orders[] = {
            { ruravor::SceneDef::descriptor(),
              { "mapName", "scene_image", "triggers", "characters", "scene_disguises",
                "scene_hiring_prerequisites", "character_roster" } },
            { ruravor::CharacterInstance::descriptor(),
              { "character_sheet_id", "character_mod", "portrait", "equipment_sheet_id",
                "equipment", "cyberware_body", "cyberware_eyes", "cyberware_jack",
                "cyberware_left_arm", "cyberware_left_leg", "cyberware_right_arm",
                "cyberware_right_leg" } },
            { ruravor::Character::descriptor(), { "archetypeName", "portrait" } },
            { ruravor::ItemDef::descriptor(),
              { "abilityModes", "modelessAbilities", "character_sheet_id",
                "decking_default_weapon" } },
            { ruravor::Conversation::descriptor(), { "nodes", "roots" } },
            { ruravor::ConversationNode::descriptor(), { "actions", "branches" } },
            { ruravor::ConversationLink::descriptor(), { "conditions", "actions" } },
            { ruravor::TsTriggerDef::descriptor(),
              { "events", "conditions", "actions", "elseActions" } },
            { ruravor::PropInstance::descriptor(), { "name", "character_instance" } },
        };
        QHash<const FieldDescriptor *, int> table;
        for (const auto &[type, names] : orders) {
            for (size_t i = 0; i < names.size(); ++i) {
                // A name that the schema does not have stops a debug build here. In a release
                // build it gets no rank, and its field would then sort by number, so renaming a
                // schema field means changing this table too.
                const FieldDescriptor *field = type->FindFieldByName(names[i]);
                Q_ASSERT(field);
                if (field)
                    table.insert(field, int(i));
            }
        }
        return table;
    }();
    // The longest list has twelve names, ranks 0 to 11, so adding 1000 keeps unlisted fields
    // behind the listed ones: field number 7 without an entry ranks 1007.
    return ranks.value(field, 1000 + field->number());
}

// A reference's extension as the index keys name it (".pb" for "pb"), made once per suffix on
// each thread.
const QString &extensionOf(const QString &suffix)
{
    // One table per thread needs no lock. The returned reference points into the table, and a
    // later insertion may move its entries, so use it before asking for another suffix.
    thread_local QHash<QString, QString> extensions;
    auto found = extensions.find(suffix);
    if (found == extensions.end())
        found = extensions.insert(suffix, QLatin1Char('.') + suffix);
    return *found;
}

// Every reference the walk finds in the message, checked in the order above; stops at the first
// that does not resolve. What holds a reference (a placed prop, a trigger, a conversation node)
// is named in the failure. A first walk looks each up quietly; only when one fails, or they name
// more than one pack (whose order among the required ones counts), are they walked again, put
// in that order and checked aloud.
bool checkReferences(const Message &message)
{
    const QString png = QStringLiteral("png");
    bool allResolve = true;
    bool severalPacks = false;
    bool namesPack = false;
    QString pack;
    ContentIndex::visitReferences(
        message, QString(),
        [&](const ContentReference &reference, const QList<ContentReferenceStep> &steps) {
            // An object id is no file name: validation has never looked these up.
            QString folder;
            // Only the answer of imageFolder matters in this pass; the folder is needed for
            // failure texts alone. The second walk must skip the same references, or the two
            // passes would judge different sets.
            if (reference.byObjectId || (reference.suffix == png && !imageFolder(steps, &folder)))
                return;
            const FileNameLookup lookup =
                LookUpFileNameReference(reference.written, extensionOf(reference.suffix));
            // The callback cannot end the walk, so a failure is remembered and later successes do
            // not clear it.
            allResolve = allResolve && lookup.resolves;
            if (!lookup.namesPack)
                return;
            // Comparing with the first pack is enough to notice a second one: for packs A, A, B
            // the flag is set at B and stays set.
            if (!namesPack)
                pack = lookup.packId;
            else
                severalPacks = severalPacks || lookup.packId != pack;
            namesPack = true;
        },
        false);
    // With one pack at most there is no order to keep, so it is registered once here and the cost
    // of collecting and sorting is saved. If no reference names a pack, nothing is registered.
    if (allResolve && !severalPacks) {
        if (namesPack)
            AddRequiredContentPackId(pack);
        return true;
    }

    // One reference copied out of the walk, so that it can be sorted and checked after the walk
    // has ended.
    struct Found
    {
        QString written;
        QString suffix;
        QString folder;
        // The path as sort key: field rank and index for each step, from the root down. In a
        // scene, a path through triggers at index 1 starts 2, 1 and comes before one through
        // characters at index 0, which starts 3, 0.
        std::vector<int> order;
        QString object;
    };
    std::vector<Found> found;
    ContentIndex::visitReferences(
        message, QString(),
        [&](const ContentReference &reference, const QList<ContentReferenceStep> &steps) {
            Found entry;
            if (reference.byObjectId)
                return;
            if (reference.suffix == png) {
                if (!imageFolder(steps, &entry.folder))
                    return;
            } else {
                entry.folder = folderOf(reference.suffix);
            }
            entry.written = reference.written;
            entry.suffix = reference.suffix;
            entry.order.reserve(size_t(steps.size()) * 2);
            for (const ContentReferenceStep &step : steps) {
                entry.order.push_back(fieldRank(step.field));
                entry.order.push_back(step.index);
            }
            // Worked out now because the steps are at hand only during the callback.
            entry.object = ContentIndex::referringObject(steps);
            found.push_back(std::move(entry));
        },
        false);
    // Vectors compare element by element, so the outermost step decides first. The stable sort
    // leaves references with equal paths in the order the walk met them.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.order < b.order; });

    // Neighbouring entries of the same object share one scope, which ends when the object changes
    // or the function returns.
    std::optional<ReferringObject> scope;
    QString scoped;
    for (const Found &entry : found) {
        if (!scope || entry.object != scoped) {
            // The old scope ends before the next one starts. An entry with no object name must
            // also end it, or its failure would be reported under the previous object.
            scope.reset();
            scoped = entry.object;
            if (!scoped.isEmpty())
                scope.emplace(scoped);
        }
        // The sorted order decides which failure is met first; the entries after it are not
        // checked.
        if (!ValidateFileNameReference(entry.written, entry.folder, extensionOf(entry.suffix)))
            return false;
    }
    return true;
}

} // namespace

bool ValidateMessageReferences(const ruravor::PropDef &message)
{
    // Views without a texture file name are passed over, so neither the texture rule nor the mesh
    // rule below applies to them.
    for (const ruravor::PropView &view : message.views()) {
        if (!view.has_texture() || !view.texture().has_filename())
            continue;
        QString reference = FromStdString(view.texture().filename());
        // Only the piece after the first slash is looked up: "a/b" gives "b".
        if (reference.contains('/')) {
            const QStringList parts = reference.split('/');
            if (parts.size() >= 2)
                reference = parts.at(1);
        }
        if (!ValidateFileNameReference(reference, QStringLiteral("/art"), QString()))
            return false;
        // A view that names a texture must also carry mesh data. An unset mesh reads as an empty
        // one and is refused as well.
        if (!view.mesh().has_meshdata())
            return false;
    }
    // The view textures are not looked up twice: for an image whose texture reference sits in a
    // prop view, imageFolder answers false.
    return checkReferences(message);
}

// Nodes are checked before roots, and within one node its actions come before its branches.
bool ValidateMessageReferences(const ruravor::Conversation &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::ItemDef &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::Character &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::CharacterInstance &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::EquipmentSheet &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::MapDef &message)
{
    // A map that states no bounds is not checked against them.
    bool placed = true;
    // Both counts must be stated for the bounds to mean anything, and without props there is
    // nothing to place, so the size is not examined either.
    if (message.props_size() > 0 && message.has_numx() && message.has_numz()) {
        // The sums are made in 64 bits so that a large minimum plus a large count cannot overflow.
        // Both ends are inclusive: a minimum of -5 with 10 cells gives a highest cell of 4.
        const qint64 lowX = message.minx();
        const qint64 lowZ = message.minz();
        const qint64 highX = lowX + message.numx() - 1;
        const qint64 highZ = lowZ + message.numz() - 1;
        if (message.numx() <= 0 || message.numz() <= 0 || message.numx() > MaxMapSide
            || message.numz() > MaxMapSide) {
            AppendErrorLog(QObject::tr("Map too large: the map is %1 x %2 cells; a map is 1 to "
                                       "%3 cells on a side.\n")
                               .arg(message.numx())
                               .arg(message.numz())
                               .arg(MaxMapSide));
            placed = false;
        }
        // Made once, as the text is the same for each prop reported below.
        const QString bounds =
            QObject::tr("x %1 to %2, z %3 to %4").arg(lowX).arg(highX).arg(lowZ).arg(highZ);
        for (const ruravor::PropInstance &prop : message.props()) {
            // Truncation goes towards zero, so with cells -5 to 4 both 4.9 and -5.9 still count as
            // inside. A coordinate that is not a number fails the comparisons and is reported as
            // outside.
            const double x = std::trunc(double(prop.gridpoint().x()));
            const double z = std::trunc(double(prop.gridpoint().z()));
            if (x >= double(lowX) && x <= double(highX) && z >= double(lowZ) && z <= double(highZ))
                continue;
            // The message shows the stored coordinates, not the truncated ones. The loop goes on,
            // so one run names every misplaced prop.
            AppendErrorLog(QObject::tr("Prop outside the map: \"%1\" (unique id %2) stands at "
                                       "(%3, %4), outside the map (%5).\n")
                               .arg(FromStdString(prop.name()))
                               .arg(prop.uniqueid())
                               .arg(double(prop.gridpoint().x()), 0, 'g', 10)
                               .arg(double(prop.gridpoint().z()), 0, 'g', 10)
                               .arg(bounds));
            placed = false;
        }
    }
    // The reference check stands first so that it runs even when a prop is misplaced; the other
    // way round, the short circuit would skip it.
    return checkReferences(message) && placed;
}

bool ValidateMessageReferences(const ruravor::SceneDef &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::ModeDef &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::StoryDef &message)
{
    return checkReferences(message);
}

// An image held directly by a hiring set is looked up as a portrait, under /art/portraits.
bool ValidateMessageReferences(const ruravor::HiringSet &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::PortraitCodeList &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::Equipment &message)
{
    return checkReferences(message);
}

// The prop's own name is checked before the character placed with it.
bool ValidateMessageReferences(const ruravor::PropInstance &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::CharacterMod &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::CharacterRosterEntry &message)
{
    return checkReferences(message);
}

// Ranks belong to the field, not to the root, so a trigger checked alone keeps the order it has
// inside a scene: events, conditions, actions, else actions.
bool ValidateMessageReferences(const ruravor::TsTriggerDef &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::ConversationNode &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::ConversationLink &message)
{
    return checkReferences(message);
}

bool ValidateMessageReferences(const ruravor::TsBlock &message)
{
    return checkReferences(message);
}

// No order is listed for this type, so its own fields are checked by field number.
bool ValidateMessageReferences(const ruravor::TsCall &message)
{
    return checkReferences(message);
}
