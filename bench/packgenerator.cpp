/*
 * Writes a synthetic content pack below a root folder: a project file, PNG images and protobuf
 * text files of twelve kinds that refer to one another by name. GenerateContentPack clears the
 * caller's GeneratedPack and runs one Generator over it. That run first settles how many files
 * each kind gets, then writes the project and the images, then goes through the kinds one loop at
 * a time. References are drawn from those counts and from the image names collected on the way, so
 * both must be in place before the first content message is filled. Every random value comes from
 * one seeded engine, so adding, removing or reordering a draw changes all the content drawn after
 * it.
 */
#include "packgenerator.h"

#include "ruravor.pb.h"

#include <cmath>
#include <google/protobuf/text_format.h>
#include <random>

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace {

// Shares of the content files by type, in per mille; props take what rounding leaves.
struct TypeShare
{
    // Serves both as the key into m_counts and as the prefix of the names, so the strings passed
    // to count(), name() and pick() must match it exactly.
    const char *kind;
    int perMille;
};
// The shares add up to 1000. A sum above that would make the remainder in run() negative and take
// files away from the props.
const TypeShare Shares[] = {
    { "prop", 250 },  { "item", 150 }, { "ability", 80 }, { "mode", 50 },
    { "convo", 100 }, { "char", 80 },  { "ai", 30 },      { "eqsheet", 60 },
    { "topic", 50 },  { "map", 80 },   { "scene", 50 },   { "story", 20 },
};

// Lives for a single run: the counts, the image names and the state of the random engine build up
// in the members and are not reset.
class Generator
{
public:
    // Keeps a reference to the options and the bare pack pointer, so both must outlive the
    // generator.
    Generator(const QString &root, const PackGeneratorOptions &options, GeneratedPack *pack)
        : m_root(root)
        , m_options(options)
        , m_pack(pack)
        , m_random(options.seed)
    {
    }

    bool run();

private:
    // A kind that is missing from m_counts, a misspelt one included, counts as 0 and is silently
    // left out.
    int count(const char *kind) const { return m_counts.value(QLatin1String(kind)); }
    QString name(const char *kind, int index) const
    {
        // Pads the index to five digits: name("prop", 42) gives "prop_00042". From 100000 on the
        // name just grows longer and stays unique.
        return QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(index, 5, 10, QLatin1Char('0'));
    }
    // A name of an existing file of the kind, or empty when the pack has none.
    QString pick(const char *kind)
    {
        // Relies on the planned count, not on what is already on disk, so a name may be picked
        // before its file is written. With a count of 0 no random number is drawn.
        const int n = count(kind);
        return n > 0 ? name(kind, uniform(0, n - 1)) : QString();
    }
    // Both ends are included, and low must not be above high. The standard leaves the
    // distribution's algorithm to the library, so one seed may give different packs with different
    // standard libraries.
    int uniform(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // Rounding can reach the upper end, which the distribution itself leaves out: for real(0, 4) a
    // draw of 3.997 becomes 4.
    float real(float low, float high)
    {
        // Two decimals, as hand-written content has them.
        return std::round(std::uniform_real_distribution<float>(low, high)(m_random) * 100.0f)
            / 100.0f;
    }
    QString words(int n);

    bool write(const google::protobuf::Message &message, const QString &relativePath);
    bool writeImages();
    bool writePropArt();

    void fillProp(ruravor::PropDef *prop, int index);
    void fillItem(ruravor::ItemDef *item, int index);
    void fillConversation(ruravor::Conversation *convo, int index);
    void fillCharacter(ruravor::Character *character, int index);
    void fillMap(ruravor::MapDef *map, int index);
    void fillScene(ruravor::SceneDef *scene, int index);

    QString m_root;
    const PackGeneratorOptions &m_options;
    GeneratedPack *m_pack;
    std::mt19937 m_random;
    QHash<QString, int> m_counts;
    QStringList m_textures;
    QStringList m_portraits;
};

// Draws once per word, with repeats allowed; for n = 0 it returns an empty string and leaves the
// random engine untouched.
QString Generator::words(int n)
{
    static const char *const vocabulary[] = { "rain",   "neon",  "runner",   "deck",  "shadow",
                                              "street", "corp",  "matrix",   "spell", "drone",
                                              "alley",  "ghoul", "contract", "karma", "chrome" };
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QLatin1String(vocabulary[uniform(0, int(std::size(vocabulary)) - 1)]);
    return list.join(QLatin1Char(' '));
}

// Every protobuf file goes through here, so the pack's file list and byte total hold just the
// files whose write succeeded. The relative path must start with a slash, because it is appended
// to the root as it is.
bool Generator::write(const google::protobuf::Message &message, const QString &relativePath)
{
    std::string text;
    if (!google::protobuf::TextFormat::PrintToString(message, &text))
        return false;
    const QString path = m_root + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncating replaces a file left by an earlier run, but files of other names stay in the
    // folder, as nothing here empties it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        qWarning() << "pack generator: cannot write" << path;
        return false;
    }
    // The descriptor belongs to the generated message type, not to this message, so the pointer
    // stays valid after the message is gone.
    m_pack->contentFiles.append({ path, message.GetDescriptor() });
    m_pack->textBytes += qint64(text.size());
    return true;
}

// The first fifth of the images are portraits and the rest prop textures, both numbered by the
// same index: 30 images give face_000 to face_005 and tex_006 to tex_029. Two to nine images give
// one portrait; a single image is a texture.
bool Generator::writeImages()
{
    const int portraits = m_options.images > 1 ? qMax(1, m_options.images / 5) : 0;
    for (int i = 0; i < m_options.images; ++i) {
        const bool portrait = i < portraits;
        const QString relative = portrait
            ? QStringLiteral("/art/portraits/face_%1.png").arg(i, 3, 10, QLatin1Char('0'))
            : QStringLiteral("/art/props/tex_%1.png").arg(i, 3, 10, QLatin1Char('0'));
        QImage image(64, 64, QImage::Format_ARGB32);
        // Hue and rectangle vary with the index so that neighbouring images differ. The rectangle
        // ends at x = 47 and y = 51 at most, inside the 64 pixels.
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 200, 255));
        QPainter painter(&image);
        painter.fillRect(8 + i % 16, 8, 24, 24 + i % 20, Qt::black);
        // Painting has to be finished before save() reads the pixels.
        painter.end();
        const QString path = m_root + relative;
        QDir().mkpath(QFileInfo(path).path());
        if (!image.save(path, "PNG")) {
            qWarning() << "pack generator: cannot write" << path;
            return false;
        }
        m_pack->images << path;
        (portrait ? m_portraits : m_textures) << QFileInfo(path).fileName();
    }
    return true;
}

// One small image per prop, named after it; the same bytes in each, encoded once.
bool Generator::writePropArt()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    QDir().mkpath(m_root + QStringLiteral("/art/props"));
    // Needs the prop count set by run(). The file names are the ones fillProp() refers to when
    // each prop has its own art.
    for (int i = 0; i < count("prop"); ++i) {
        const QString path = m_root + QStringLiteral("/art/props/") + name("prop", i) + ".png";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size()) {
            qWarning() << "pack generator: cannot write" << path;
            return false;
        }
        m_pack->images << path;
    }
    return true;
}

// Gives the prop one view per orientation, 0 to 3, each with its own random mesh. Without own art
// and without any textures the views carry no texture at all.
void Generator::fillProp(ruravor::PropDef *prop, int index)
{
    prop->set_ui_name(words(2).toStdString());
    prop->set_ui_description(words(8).toStdString());
    prop->set_ui_group(QStringLiteral("group%1").arg(index % 12).toStdString());
    prop->add_ui_tag("bench");
    prop->set_maplayer(ruravor::MAPLAYER_PROPS);
    for (int orientation = 0; orientation < 4; ++orientation) {
        ruravor::PropView *view = prop->add_views();
        view->set_orientation(ruravor::Orientation(orientation));
        if (m_options.propsWithOwnArt || !m_textures.isEmpty()) {
            const QString texture = m_options.propsWithOwnArt
                ? name("prop", index) + ".png"
                : m_textures.at(uniform(0, int(m_textures.size()) - 1));
            // The name is relative to the art folder, where writeImages() and writePropArt() put
            // these files under props.
            view->mutable_texture()->set_filename(("props/" + texture).toStdString());
            view->mutable_texture()->mutable_offset()->set_x(real(-40, 40));
            view->mutable_texture()->mutable_offset()->set_y(real(-40, 40));
        }
        ruravor::Mesh *mesh = view->mutable_mesh();
        mesh->mutable_bounds()->set_width(real(0.5f, 4));
        mesh->mutable_bounds()->set_height(real(0.5f, 4));
        mesh->mutable_bounds()->set_depth(real(0.5f, 4));
        ruravor::MeshData *data = mesh->mutable_meshdata();
        // Hand-made props are mostly boxes and cards: a few vertices each.
        const int vertices = m_options.propsWithOwnArt ? uniform(4, 8) : uniform(8, 24);
        for (int v = 0; v < vertices; ++v) {
            data->add_position_x(real(-2, 2));
            data->add_position_y(real(0, 3));
            data->add_position_z(real(-2, 2));
            data->add_uv0_u(real(0, 1));
            data->add_uv0_v(real(0, 1));
        }
        // Joins each run of three neighbouring vertices into a triangle, so 8 vertices give 6
        // triangles and 18 indexes. The bound t + 2 keeps the last index within the vertices.
        for (int t = 0; t + 2 < vertices; ++t) {
            data->add_tri_indexes(t);
            data->add_tri_indexes(t + 1);
            data->add_tri_indexes(t + 2);
        }
    }
}

void Generator::fillItem(ruravor::ItemDef *item, int index)
{
    item->set_id(name("item", index).toStdString());
    item->set_type(ruravor::ItemType(uniform(1, 9)));
    item->mutable_uirep()->set_name(words(2).toStdString());
    item->mutable_uirep()->set_description(words(12).toStdString());
    item->set_apcost(uniform(1, 3));
    item->set_maxammo(uniform(0, 30));
    item->set_basehpdamage(real(1, 12));
    for (int i = 0; i < 5; ++i)
        item->add_rangemodtable(real(0, 1));
    // The reference is the mode's file name without its extension; a small pack may have no modes,
    // and then the field stays unset.
    const QString mode = pick("mode");
    if (!mode.isEmpty())
        item->add_abilitymodes(mode.toStdString());
    const QString ability = pick("ability");
    if (!ability.isEmpty())
        item->add_modelessabilities(ability.toStdString());
}

// Links lead only to later nodes, so a conversation has no loops and every path from the root ends
// at the last node. A node may be the target of several links or of none.
void Generator::fillConversation(ruravor::Conversation *convo, int index)
{
    convo->mutable_idref()->set_id(name("convo", index).toStdString());
    convo->set_ui_name(words(3).toStdString());
    const int nodes = uniform(6, 14);
    for (int n = 0; n < nodes; ++n) {
        ruravor::ConversationNode *node = convo->add_nodes();
        node->mutable_idref()->set_id(QStringLiteral("%1_n%2").arg(index).arg(n).toStdString());
        node->set_index(n);
        node->set_text(words(uniform(8, 30)).toStdString());
        node->set_nodetype(ruravor::ConversationNodeType_Simple);
        // The last node gets no branches, which also keeps the range n + 1 to nodes - 1 below from
        // being empty. With 6 nodes, node 4 can lead only to node 5.
        const int branches = n + 1 < nodes ? uniform(1, 3) : 0;
        for (int b = 0; b < branches; ++b) {
            ruravor::ConversationLink *link = node->add_branches();
            link->set_responsetext(words(uniform(3, 10)).toStdString());
            link->set_nextnodeindex(uniform(n + 1, nodes - 1));
            ruravor::TsCall *call = link->mutable_actions()->add_ops();
            call->set_functionname("Set Story Variable");
            call->add_args()->set_string_value(QStringLiteral("flag_%1").arg(b).toStdString());
            call->add_args()->set_int_value(uniform(0, 5));
        }
    }
    ruravor::ConversationLink *root = convo->add_roots();
    root->set_nextnodeindex(0);
}

void Generator::fillCharacter(ruravor::Character *character, int index)
{
    character->set_unique_id(name("char", index).toStdString());
    const QString archetype = pick("ai");
    if (!archetype.isEmpty())
        character->set_archetypename(archetype.toStdString());
    character->set_char_name(words(2).toStdString());
    ruravor::Attributes *stats = character->mutable_stats();
    stats->set_body(uniform(1, 6));
    stats->set_quickness(uniform(1, 6));
    stats->set_strength(uniform(1, 6));
    stats->set_charisma(uniform(1, 6));
    stats->set_hp(uniform(10, 40));
    stats->set_ap(uniform(2, 4));
    ruravor::Skills *skills = character->mutable_skills();
    skills->set_ranged_combat(uniform(0, 8));
    skills->set_close_combat(uniform(0, 8));
    skills->set_dodge(uniform(0, 8));
    skills->set_stealth(uniform(0, 8));
    if (!m_portraits.isEmpty()) {
        const QString portrait = m_portraits.at(uniform(0, int(m_portraits.size()) - 1));
        // Stores the bare name, without folder and without the four characters of ".png":
        // "face_003.png" becomes "face_003".
        character->mutable_portrait()->set_filename(
            portrait.left(portrait.size() - 4).toStdString());
    }
}

void Generator::fillMap(ruravor::MapDef *map, int index)
{
    map->set_name(name("map", index).toStdString());
    map->set_description(words(10).toStdString());
    map->set_minx(0);
    map->set_minz(0);
    map->set_numx(64);
    map->set_numz(64);
    if (count("prop") == 0)
        return;
    // Positions are whole cells from 0 to 63, matching the 64 x 64 size set above. Several props
    // may share a cell; their ids, counted from 1, are unique within the map.
    const int props = uniform(30, 80);
    for (int p = 0; p < props; ++p) {
        ruravor::PropInstance *instance = map->add_props();
        instance->set_name(pick("prop").toStdString());
        instance->mutable_gridpoint()->set_x(float(uniform(0, 63)));
        instance->mutable_gridpoint()->set_y(0);
        instance->mutable_gridpoint()->set_z(float(uniform(0, 63)));
        instance->set_orientation(ruravor::Orientation(uniform(0, 3)));
        instance->set_uniqueid(p + 1);
        instance->add_generaltags("bench");
    }
}

void Generator::fillScene(ruravor::SceneDef *scene, int index)
{
    const QString map = pick("map");
    if (!map.isEmpty())
        scene->set_mapname(map.toStdString());
    scene->set_scene_title(words(3).toStdString());
    scene->set_scene_synopsis(words(40).toStdString());
    for (int e = 0; e < 4; ++e)
        scene->add_mapevents(QStringLiteral("event_%1_%2").arg(index).arg(e).toStdString());
    scene->mutable_directional_light_dir()->set_x(real(-1, 1));
    // With y fixed at -1 the direction can never be a zero vector, whatever x and z are drawn.
    scene->mutable_directional_light_dir()->set_y(-1);
    scene->mutable_directional_light_dir()->set_z(real(-1, 1));
}

// Stops at the first file that fails and returns false, leaving what was already written on disk
// and in the pack's lists.
bool Generator::run()
{
    const int total = qMax(0, m_options.contentFiles);
    int assigned = 0;
    for (const TypeShare &share : Shares) {
        // Integer division rounds down: 99 files give 24 props, 14 items and so on, 88 in all.
        // With own art every other kind gets 0, so the whole total goes to props.
        const int n = m_options.propsWithOwnArt ? 0 : total * share.perMille / 1000;
        m_counts.insert(QLatin1String(share.kind), n);
        assigned += n;
    }
    // Adds the remainder so that the counts sum to the total: the 11 files left of 99 raise the
    // props from 24 to 35. Below 4 files every share is 0 and all are props.
    m_counts[QStringLiteral("prop")] += total - assigned;

    QDir().mkpath(m_root);
    m_pack->root = m_root;

    ruravor::ProjectDef project;
    project.set_project_id(m_options.packId.toStdString());
    project.set_project_name(m_options.packName.toStdString());
    project.set_project_version("1.0");
    project.set_synopsis(words(12).toStdString());
    for (const QString &dependency : m_options.dependencies) {
        ruravor::PackageRef *ref = project.add_content_pack_dependencies();
        ref->set_package_id(dependency.toStdString());
        ref->set_package_version("1.0");
    }
    // The images come before any content because fillProp() and fillCharacter() choose from the
    // names they collect. The project file is recorded as a content file too, so a total of 5000
    // lists 5001.
    if (!write(project, QStringLiteral("/project.cpack.txt")) || !writeImages()
        || (m_options.propsWithOwnArt && !writePropArt()))
        return false;

    bool ok = true;
    for (int i = 0; ok && i < count("ai"); ++i) {
        ruravor::ObjectiveArchetype ai;
        ai.set_name(name("ai", i).toStdString());
        ok = write(ai, "/data/ai/" + name("ai", i) + ".ai.txt");
    }
    for (int i = 0; ok && i < count("ability"); ++i) {
        ruravor::AbilityDef ability;
        ability.set_id(name("ability", i).toStdString());
        ability.mutable_uirep()->set_name(words(2).toStdString());
        ability.mutable_uirep()->set_description(words(15).toStdString());
        ability.set_apcostmod(uniform(0, 2));
        ability.set_hpdamagemod(real(0, 3));
        ability.set_cooldown(uniform(0, 4));
        ok = write(ability, "/data/abilities/" + name("ability", i) + ".ab.txt");
    }
    for (int i = 0; ok && i < count("mode"); ++i) {
        ruravor::ModeDef mode;
        mode.mutable_uirep()->set_name(words(2).toStdString());
        // The picks are independent, so a mode can name the same ability more than once.
        for (int a = 0; a < 3 && count("ability") > 0; ++a)
            mode.add_abilities(pick("ability").toStdString());
        ok = write(mode, "/data/modes/" + name("mode", i) + ".mode.txt");
    }
    for (int i = 0; ok && i < count("item"); ++i) {
        ruravor::ItemDef item;
        fillItem(&item, i);
        ok = write(item, "/data/items/" + name("item", i) + ".item.txt");
    }
    for (int i = 0; ok && i < count("prop"); ++i) {
        ruravor::PropDef prop;
        fillProp(&prop, i);
        // Sub-folders below the data folder, which a build flattens.
        ok = write(prop,
                   QStringLiteral("/data/props/set_%1/").arg(i % 10) + name("prop", i) + ".pb.txt");
    }
    for (int i = 0; ok && i < count("char"); ++i) {
        ruravor::Character character;
        fillCharacter(&character, i);
        ok = write(character, "/data/chars/" + name("char", i) + ".ch_sht.txt");
    }
    for (int i = 0; ok && i < count("eqsheet"); ++i) {
        ruravor::EquipmentSheet sheet;
        sheet.set_unique_id(name("eqsheet", i).toStdString());
        for (int e = 0; e < 4 && count("item") > 0; ++e)
            sheet.add_equipment()->set_prefab_name(pick("item").toStdString());
        // Sheets share the folder with the characters; the name prefix and the extension tell them
        // apart.
        ok = write(sheet, "/data/chars/" + name("eqsheet", i) + ".eq_sht.txt");
    }
    for (int i = 0; ok && i < count("topic"); ++i) {
        ruravor::Topic topic;
        topic.mutable_idref()->set_id(name("topic", i).toStdString());
        topic.set_topictype(ruravor::TopicType(uniform(1, 6)));
        topic.set_title(words(3).toStdString());
        topic.set_description(words(60).toStdString());
        ok = write(topic, "/data/topics/" + name("topic", i) + ".topic.txt");
    }
    for (int i = 0; ok && i < count("convo"); ++i) {
        ruravor::Conversation convo;
        fillConversation(&convo, i);
        ok = write(convo, "/data/convos/" + name("convo", i) + ".convo.txt");
    }
    for (int i = 0; ok && i < count("map"); ++i) {
        ruravor::MapDef map;
        fillMap(&map, i);
        ok = write(map, "/data/maps/" + name("map", i) + ".qvm.txt");
    }
    for (int i = 0; ok && i < count("scene"); ++i) {
        ruravor::SceneDef scene;
        fillScene(&scene, i);
        ok = write(scene, "/data/scenes/" + name("scene", i) + ".qvt.txt");
    }
    for (int i = 0; ok && i < count("story"); ++i) {
        ruravor::StoryDef story;
        story.set_id(name("story", i).toStdString());
        story.set_description(words(20).toStdString());
        const QString scene = pick("scene");
        if (!scene.isEmpty())
            story.set_startscene(scene.toStdString());
        ok = write(story, "/data/stories/" + name("story", i) + ".story.txt");
    }
    return ok;
}

} // namespace

bool GenerateContentPack(const QString &root, const PackGeneratorOptions &options,
                         GeneratedPack *pack)
{
    *pack = GeneratedPack();
    // Makes the root absolute and strips a trailing slash, so that the appended paths join cleanly
    // and the recorded ones still hold if the working folder changes later.
    Generator generator(QDir::cleanPath(QFileInfo(root).absoluteFilePath()), options, pack);
    return generator.run();
}
