// Extracting a large pack's translatable texts against plain code doing the same work: the
// same files read and parsed in the same order, their translatable fields collected in a hash
// with their references, and the same template written (checked to match the editor's).
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "localizecontentpack.h"
#include "localizedstring.h"
#include "localizefile.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <google/protobuf/text_format.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// The pack draws 98,500 texts in all: 21,000 from scenes, 60,000 from conversations, 10,000 from
// maps, 6,000 from items and 1,500 from characters and abilities. With 40,000 distinct ones,
// 21,500 are used twice and 18,500 three times. Changing a generator below changes this share of
// repeated texts.
constexpr int kDistinctTexts = 40000;

// Answers each question about projects with the one bench pack, whatever path is asked about. The
// root has to be set before the context is used, since the project path is read from it.
class BenchContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return QStringLiteral("bench"); }
    QString activeProjectPath() const override { return root; }
    QStringList projectPathList() const override { return { root }; }
    QString packIdForPath(const QString &) const override { return QStringLiteral("bench"); }
    QString root;
};

// Texts drawn from a fixed pool, so that each is used about two or three times.
struct TextPool
{
    // 7919 shares no factor with 40,000, so the first 40,000 calls give each number once, in
    // scattered order: 0, 7919, 15838, and at the seventh call 47514 % 40000 = 7514. The product
    // is taken in long long before it is narrowed.
    std::string next()
    {
        const int n = int((counter++ * 7919LL) % kDistinctTexts);
        return "Text number " + std::to_string(n) + " of the bench pack, with a few words more";
    }
    long long counter = 0;
    int occurrences = 0;
    // The generators take their texts through here rather than from next(), so that the count
    // printed at the end holds each text placed in a file.
    std::string use()
    {
        ++occurrences;
        return next();
    }
};

// Processor time of this thread: on a shared machine it varies far less than the clock.
template<typename Run> double cpuMs(Run run)
{
    timespec start {}, end {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
}

// A file written to the pack, with the message type needed to parse it again; text format does not
// name its own type.
struct BenchFile
{
    QString path;
    const google::protobuf::Descriptor *type;
};

// The arguments follow the parameter order of Say in library(): the speaker first, which is not
// localised, then the text, which is.
void addSay(ruravor::TsBlock *block, TextPool &texts)
{
    ruravor::TsCall *call = block->add_ops();
    call->set_functionname("Say");
    call->add_args()->set_string_value("speaker");
    call->add_args()->set_string_value(texts.use());
}

// A scene holds 42 texts: title, synopsis and four Say calls in each of ten triggers.
ruravor::SceneDef scene(TextPool &texts, int number)
{
    ruravor::SceneDef scene;
    scene.set_scene_title(texts.use());
    scene.set_scene_synopsis(texts.use());
    for (int t = 0; t < 10; ++t) {
        ruravor::TsTriggerDef *trigger = scene.add_triggers();
        trigger->set_name("Trigger " + std::to_string(t));
        for (int c = 0; c < 4; ++c)
            addSay(trigger->mutable_actions(), texts);
        ruravor::TsCall *ending = trigger->mutable_actions()->add_ops();
        ending->set_functionname("Show Ending");
        // Names a text file in data/misc, not a text. Scene 3 with trigger 4 gives 7 % 5 =
        // ending2; ten triggers in a row name each of the five endings twice, so one scene repeats
        // the same reference.
        ending->add_args()->set_string_value("ending" + std::to_string((number + t) % 5));
    }
    return scene;
}

// Fifty node texts and a reply on each even node make 75 texts.
ruravor::Conversation conversation(TextPool &texts, int number)
{
    ruravor::Conversation conversation;
    conversation.mutable_idref()->set_id("c" + std::to_string(number));
    for (int n = 0; n < 50; ++n) {
        ruravor::ConversationNode *node = conversation.add_nodes();
        node->mutable_idref()->set_id("n" + std::to_string(n));
        node->set_index(n);
        node->set_text(texts.use());
        if (n % 2 == 0) {
            ruravor::ConversationLink *link = node->add_branches();
            link->set_responsetext(texts.use());
            // The last even node is 48, so the link never points past node 49.
            link->set_nextnodeindex(n + 1);
        }
    }
    return conversation;
}

// Props stand on a grid 40 wide: prop 87 gets x 7 and z 2, by integer division. One prop in ten
// carries a ticker text, 50 for a map, and the others are passed over by the extraction.
ruravor::MapDef map(TextPool &texts)
{
    ruravor::MapDef map;
    for (int p = 0; p < 500; ++p) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name("prop");
        prop->mutable_gridpoint()->set_x(float(p % 40));
        prop->mutable_gridpoint()->set_z(float(p / 40));
        prop->set_orientation(ruravor::ORIENTATION_N);
        if (p % 10 == 0) {
            ruravor::CustomProperty *ticker = prop->add_properties();
            ticker->set_property_id("NewsTickerText");
            ticker->set_string_value(texts.use());
        }
    }
    return map;
}

ruravor::ItemDef item(TextPool &texts, int number)
{
    ruravor::ItemDef item;
    item.set_id("item" + std::to_string(number));
    item.set_closeupcaption(texts.use());
    item.mutable_uirep()->set_name(texts.use());
    item.mutable_uirep()->set_description(texts.use());
    return item;
}

bool save(const google::protobuf::Message &message, const QString &path,
          std::vector<BenchFile> *files)
{
    // The file is noted even when writing fails; main gives up on a failed write before it uses
    // the list.
    files->push_back({ path, message.GetDescriptor() });
    return writeText(path, message);
}

// Serves twice, as the library file the editor loads and as the one given to PlainExtraction, so
// both sides agree on which arguments are texts. Say's text is taken as it stands, while the value
// of an epilogue parameter names a file whose content is the text.
ruravor::TsLibrary library()
{
    ruravor::TsLibrary library;
    ruravor::TsFunction *say = library.add_functions();
    say->set_name("Say");
    ruravor::TsParam *speaker = say->add_params();
    speaker->set_name("speaker");
    speaker->set_typename_("string");
    ruravor::TsParam *text = say->add_params();
    text->set_name("text");
    text->set_typename_("string");
    text->set_localize(true);
    ruravor::TsFunction *ending = library.add_functions();
    ending->set_name("Show Ending");
    ruravor::TsParam *epilogue = ending->add_params();
    epilogue->set_name("epilogue");
    epilogue->set_typename_("string");
    epilogue->set_localize(true);
    return library;
}

// The extraction as plain code would do it for this pack's kinds of files: UTF-8 texts in
// standard containers, each file read, parsed and walked once, and the template written from
// one buffer through a temporary file.
class PlainExtraction
{
public:
    struct File
    {
        std::string key; // folder and name without ".txt": the order of the visits
        QString path;
        std::string prefix; // reference prefix
        const google::protobuf::Descriptor *type;
    };

    PlainExtraction(const QString &root, const ruravor::TsLibrary &library)
        : m_root(root)
        , m_library(library)
    {
        // The pointers go to the member copy, not to the argument, which may be a temporary.
        // m_library must therefore stay unchanged from here on. If two functions share a name, the
        // first is kept.
        for (const ruravor::TsFunction &function : m_library.functions())
            m_functions.emplace(function.name(), &function);
    }

    // Adds a file of the pack; folder relative to the root (empty for the project file).
    void addFile(const QString &path, const std::string &folder,
                 const google::protobuf::Descriptor *type)
    {
        std::string name = QFileInfo(path).fileName().toStdString();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            name.resize(name.size() - 4);
        // For s1.qvt.txt in /data/scenes, key and prefix are both /data/scenes/s1.qvt. The project
        // file has an empty folder: its key is /project.cpack, which sorts after everything under
        // /data, and its references start with a bare "/".
        File file { folder + '/' + name, path, folder.empty() ? "/" : folder + '/' + name, type };
        m_files.push_back(std::move(file));
    }

    bool run(const QString &templatePath)
    {
        // The two hashes hold indices into m_entries, so the three are emptied together. Without
        // this a second run would find all texts known and would measure less work.
        m_entries.clear();
        m_entryOf.clear();
        m_textFiles.clear();
        std::vector<const File *> order;
        order.reserve(m_files.size());
        for (const File &file : m_files)
            order.push_back(&file);
        // Compares bytes, so s1.qvt comes before s10.qvt, as '.' is below '0'. The path only
        // decides between equal keys, such as a name with and without ".txt". Pointers are sorted
        // to avoid moving the strings.
        std::sort(order.begin(), order.end(), [](const File *a, const File *b) {
            return a->key != b->key ? a->key < b->key : a->path < b->path;
        });
        bool ok = true;
        for (const File *file : order)
            ok &= collect(*file);
        return ok && write(templatePath);
    }

    size_t entries() const { return m_entries.size(); }

private:
    struct Entry
    {
        std::string text;
        std::vector<std::string> references;
    };

    // Files a text under its first sighting and gives later ones only a new reference. Empty texts
    // and those that begin with a zero byte are left out.
    void add(const std::string &text, std::string reference)
    {
        if (text.empty() || text.front() == '\0')
            return;
        // The index is taken before the entry is appended, so it is the place the new entry will
        // have. When the text is already known, emplace changes nothing and the slot gives the
        // earlier index.
        const auto [slot, added] = m_entryOf.emplace(text, m_entries.size());
        if (added) {
            m_entries.push_back({ text, { std::move(reference) } });
            return;
        }
        std::vector<std::string> &references = m_entries[slot->second].references;
        // A scene that says the same line twice produces the same reference twice; it is listed
        // once. The search is linear, as a text has few references here.
        if (std::find(references.begin(), references.end(), reference) == references.end())
            references.push_back(std::move(reference));
    }

    // Takes the content of a file in data/misc as one text. Each name is read once in a run: the
    // scenes name endings 5,000 times, but only five files are opened.
    void addTextFile(const std::string &name)
    {
        // Names with a slash or ".." are skipped, with no entry and no failure, so the name cannot
        // lead out of data/misc.
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            return;
        const std::string reference = "/data/misc/" + name + ".txt:TextFile";
        const auto seen = m_textFiles.find(name);
        if (seen != m_textFiles.end()) {
            if (seen->second >= 0) {
                std::vector<std::string> &references = m_entries[size_t(seen->second)].references;
                if (std::find(references.begin(), references.end(), reference) == references.end())
                    references.push_back(reference);
            }
            return;
        }
        QFile in(m_root + QStringLiteral("/data/misc/") + QString::fromStdString(name)
                 + QStringLiteral(".txt"));
        std::string text;
        // A file that cannot be opened counts as empty: it gives no text, is not tried again in
        // this run and does not make the run fail.
        if (in.open(QIODevice::ReadOnly))
            text = in.readAll().toStdString();
        // Line ends read as line feeds.
        std::string lines;
        lines.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // A carriage return before a line feed is dropped, since the line feed itself follows;
            // one that stands alone becomes a line feed. "a\r\nb\rc" is read as "a\nb\nc".
            if (text[i] != '\r')
                lines += text[i];
            else if (i + 1 >= text.size() || text[i + 1] != '\n')
                lines += '\n';
        }
        add(lines, reference);
        // Has to come after add(), which creates the entry looked up here. An empty text has no
        // entry and is marked with -1.
        m_textFiles.emplace(name, lines.empty() ? -1L : long(m_entryOf.at(lines)));
    }

    // Collects the texts of one call and of the calls nested in its arguments. The outer call's
    // own texts come first, which fixes their place in the template.
    void call(const ruravor::TsCall &call, const std::string &prefix)
    {
        const auto function = m_functions.find(call.functionname());
        if (function != m_functions.end()) {
            const ruravor::TsFunction &fn = *function->second;
            // Arguments match parameters by position, and the shorter list ends the loop, so a
            // call with missing or surplus arguments is still read as far as both go.
            for (int i = 0; i < fn.params_size() && i < call.args_size(); ++i) {
                const ruravor::TsParam &param = fn.params(i);
                if (!param.localize() || param.typename_() != "string")
                    continue;
                const std::string &text = call.args(i).string_value();
                if (param.name() == "epilogue")
                    addTextFile(text);
                else
                    add(text, prefix + ":TsCall:" + call.functionname() + ':' + param.name());
            }
        }
        // Runs for functions the library does not know as well, because a known call may be nested
        // in an unknown one. The parameter hides the method's name, hence the explicit this.
        for (const ruravor::TsVariant &argument : call.args()) {
            if (argument.has_call_value())
                this->call(argument.call_value(), prefix);
        }
    }

    void block(const ruravor::TsBlock &block, const std::string &prefix)
    {
        for (const ruravor::TsCall &op : block.ops())
            call(op, prefix);
    }

    void uiRep(const ruravor::UIRep &rep, const std::string &prefix)
    {
        add(rep.name(), prefix + ":UIRep:name");
        add(rep.description(), prefix + ":UIRep:description");
    }

    void character(const ruravor::CharacterInstance &c, const std::string &prefix)
    {
        add(c.char_name(), prefix + ":CharacterInstance:char_name");
        add(c.description_bio(), prefix + ":CharacterInstance:description_bio");
        add(c.hiring_tag(), prefix + ":CharacterInstance:hiring_tag");
    }

    void link(const ruravor::ConversationLink &link, const std::string &prefix)
    {
        add(link.responsetext(), prefix + ":ConversationLink:responsetext");
        if (link.has_conditions())
            block(link.conditions(), prefix);
        if (link.has_actions())
            block(link.actions(), prefix);
    }

    // The fields this pack's kinds of files can hold texts in.
    void walk(const google::protobuf::Message &message, const std::string &prefix)
    {
        if (const auto *scene = dynamic_cast<const ruravor::SceneDef *>(&message)) {
            add(scene->scene_title(), prefix + ":SceneDef:scene_title");
            add(scene->scene_subtitle(), prefix + ":SceneDef:scene_subtitle");
            add(scene->scene_synopsis(), prefix + ":SceneDef:scene_synopsis");
            for (const ruravor::TsTriggerDef &trigger : scene->triggers()) {
                // The blocks need no test for presence: protobuf returns an empty default for an
                // unset one, and its loop then does nothing.
                block(trigger.events(), prefix);
                block(trigger.conditions(), prefix);
                block(trigger.actions(), prefix);
                block(trigger.elseactions(), prefix);
            }
        } else if (const auto *conversation =
                       dynamic_cast<const ruravor::Conversation *>(&message)) {
            for (const ruravor::ConversationNode &node : conversation->nodes()) {
                add(node.text(), prefix + ":ConversationNode:text");
                if (node.has_actions())
                    block(node.actions(), prefix);
                for (const ruravor::ConversationLink &branch : node.branches())
                    link(branch, prefix);
            }
            for (const ruravor::ConversationLink &root : conversation->roots())
                link(root, prefix);
        } else if (const auto *map = dynamic_cast<const ruravor::MapDef *>(&message)) {
            for (const ruravor::PropInstance &prop : map->props()) {
                for (const ruravor::CustomProperty &property : prop.properties()) {
                    if (property.property_id() == "NewsTickerText")
                        add(property.string_value(),
                            prefix + ":PropInstance:CustomProperty:NewsTickerText");
                }
            }
        } else if (const auto *item = dynamic_cast<const ruravor::ItemDef *>(&message)) {
            // The reference spells the field with a capital C, unlike the accessor. It goes into
            // the template as written, so the spelling counts in the comparison.
            add(item->closeupcaption(), prefix + ":ItemDef:closeupCaption");
            if (item->has_uirep())
                uiRep(item->uirep(), prefix);
        } else if (const auto *c = dynamic_cast<const ruravor::CharacterInstance *>(&message)) {
            character(*c, prefix);
        } else if (const auto *ability = dynamic_cast<const ruravor::AbilityDef *>(&message)) {
            if (ability->has_uirep())
                uiRep(ability->uirep(), prefix);
        } else if (const auto *project = dynamic_cast<const ruravor::ProjectDef *>(&message)) {
            add(project->project_name(), prefix + ":ProjectDef:project_name");
            add(project->synopsis(), prefix + ":ProjectDef:synopsis");
        }
    }

    bool collect(const File &file)
    {
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = in.readAll();
        // The type is known only at run time, so an empty message is made from its descriptor.
        // Taking it from the generated factory gives an object of the generated class, which the
        // dynamic casts in walk() need. New() hands over ownership.
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(file.type)->New());
        if (!google::protobuf::TextFormat::ParseFromString(
                std::string(bytes.constData(), size_t(bytes.size())), message.get()))
            return false;
        walk(*message, file.prefix);
        return true;
    }

    // One code point per column, an escape two; a segment ends after column 80, or before a
    // word that would pass it.
    static void quote(const std::string &text, std::string *out)
    {
        // A text has at most as many code points as bytes, so 80 bytes without anything to escape
        // can never need a break. Such texts skip the loop below, which would give the same
        // result. The numbered texts all go this way.
        const bool plain = text.size() <= 80 && text.find_first_of("\\\"\t\n") == std::string::npos;
        if (plain) {
            *out += '"';
            *out += text;
            *out += '"';
            return;
        }
        // Line feeds are left as they are, because the loop has to see them to start a new
        // segment; the other escapes are already in place.
        std::string escaped;
        escaped.reserve(text.size() + 16);
        for (char c : text) {
            if (c == '\\')
                escaped += "\\\\";
            else if (c == '"')
                escaped += "\\\"";
            else if (c == '\t')
                escaped += "\\t";
            else
                escaped += c;
        }
        // Bytes of the form 10xxxxxx continue a UTF-8 code point and take no column: C3 A9 is two
        // bytes but one column.
        auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
        // Counts up to the next blank or line feed. Both characters of an escape are counted,
        // which agrees with the width of two used below.
        auto wordLength = [&](size_t i) {
            int length = 0;
            for (; i < escaped.size() && escaped[i] != ' ' && escaped[i] != '\n'; ++i)
                length += isContinuation(escaped[i]) ? 0 : 1;
            return length;
        };
        *out += '"';
        int column = 0;
        // Starts as a blank so that the first character counts as the start of a word.
        char previous = ' ';
        size_t i = 0;
        while (i < escaped.size()) {
            const char c = escaped[i];
            if (c == '\n') {
                *out += "\\n\"\n\"";
                // Counting restarts at 1 here but at 0 after the other breaks, so a long word
                // after a line feed is cut after 80 characters instead of 81.
                column = 1;
                previous = c;
                ++i;
                continue;
            }
            // Measures each word only once, at its start, so the long unbroken ending texts do not
            // make the loop quadratic.
            if ((previous == ' ' || previous == '\n') && c != ' ') {
                const int length = wordLength(i);
                // At column 75 a word of five stays and a word of six moves to a new segment. A
                // word longer than 80 would fit in no segment, so it is not moved but cut where
                // the column runs out.
                if (column + length > 80 && length <= 80) {
                    *out += "\"\n\"";
                    column = 0;
                }
            }
            size_t units = 1;
            int width = 1;
            if (c == '\\' && i + 1 < escaped.size()) {
                units = 2;
                width = 2;
                // Breaks before an escape at column 80 and then writes its two characters
                // together; an escape split over two segments would be read as something else.
                if (column + 1 > 80) {
                    *out += "\"\n\"";
                    column = 0;
                }
            } else {
                // Takes the whole code point at once, so a break cannot fall between its bytes.
                while (i + units < escaped.size() && isContinuation(escaped[i + units]))
                    ++units;
            }
            out->append(escaped, i, units);
            column += width;
            // The column passes 80 with the 81st character. An ending of 102,400 unbroken letters
            // becomes 1,264 segments of 81 and a last one of 16. A text that stops right at a
            // break gets an empty last segment.
            if (column > 80) {
                *out += "\"\n\"";
                column = 0;
            }
            previous = escaped[i + units - 1];
            i += units;
        }
        *out += '"';
    }

    bool write(const QString &path) const
    {
        std::string text =
            "# SOME DESCRIPTIVE TITLE.\n"
            "# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER\n"
            "# This file is distributed under the same license as the PACKAGE package.\n"
            "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n"
            "#\n"
            "#, fuzzy\n"
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"Project-Id-Version: PACKAGE VERSION\\n\"\n"
            "\"Report-Msgid-Bugs-To: \\n\"\n"
            "\"POT-Creation-Date: ";
        // The C locale keeps day and month names in English whatever the machine's settings. The
        // whole line is cut out before the templates are compared.
        text += QLocale::c()
                    .toString(QDateTime::currentDateTimeUtc(),
                              QStringLiteral("ddd MMM d hh:mm:ss yyyy"))
                    .toStdString();
        text += "\\n\"\n"
                "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
                "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
                "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
                "\"MIME-Version: 1.0\\n\"\n"
                "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                "\"Content-Transfer-Encoding: 8bit\\n\"\n"
                "\n";
        for (const Entry &entry : m_entries) {
            for (const std::string &reference : entry.references) {
                text += "#: ";
                // The marks U+2068 and U+2069 are gettext's way to keep a reference with blanks in
                // one piece; a function name such as Show Ending would need them. The references
                // of this pack have no blanks.
                const bool blanks = reference.find_first_of(" \t") != std::string::npos;
                if (blanks)
                    text += "\u2068";
                text += reference;
                if (blanks)
                    text += "\u2069";
                text += '\n';
            }
            text += "msgid ";
            quote(entry.text, &text);
            text += "\nmsgstr \"\"\n\n";
        }
        // QSaveFile does not create missing folders, so this comes first.
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile file(path);
        // commit() puts the temporary file in place only after a full write. If a step fails, the
        // later ones are skipped and an earlier template stays as it was.
        return file.open(QIODevice::WriteOnly)
            && file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.commit();
    }

    QString m_root;
    ruravor::TsLibrary m_library;
    std::vector<File> m_files;
    // Points into m_library.
    std::unordered_map<std::string, const ruravor::TsFunction *> m_functions;
    // In order of first sighting, which is the order of the template; the hashes serve only for
    // look-up, as their own order is not defined.
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_entryOf;
    // Index of the entry that holds the file's text, or -1 for a file that gave none.
    std::unordered_map<std::string, long> m_textFiles;
};

// The template without its creation date, which differs from run to run.
QByteArray templateWithoutDate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray text = file.readAll();
    const qsizetype date = text.indexOf("\"POT-Creation-Date: ");
    // Removes the line up to its real line feed. The "\n" inside the quotes is a backslash and a
    // letter, so the search does not stop there. An empty line remains in both templates.
    if (date >= 0)
        text.remove(date, text.indexOf('\n', date) - date);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first so that it is destroyed last: the folder with the whole pack is deleted when
    // main returns.
    QTemporaryDir home;
    useBenchHome(home.path());
    // Qt picks its platform plugin when the application object is built, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    BenchContext context;
    context.root = home.path() + QStringLiteral("/Bench");
    EditorContext::setInstance(&context);
    const QString root = context.root;
    const QString data = root + QStringLiteral("/data");

    // 5,000 content files: 500 scenes, 800 conversations, 200 maps, 2,000 items and 1,500
    // character instances, abilities and topics.
    TextPool texts;
    std::vector<BenchFile> files;
    // Joined with &= throughout, so one failed write is remembered while the rest go on.
    bool written = true;
    ruravor::ProjectDef project;
    project.set_project_id("bench");
    project.set_project_name("Bench Pack");
    project.set_project_version("1.0");
    written &= writeText(root + QStringLiteral("/project.cpack.txt"), project);
    written &= writeText(data + QStringLiteral("/misc/bench.tlib.txt"), library());
    for (int e = 0; e < 5; ++e) {
        // QFile makes no folders; data/misc has to be there from the library file written just
        // before. The five files have the same content and so become one entry with five
        // references.
        QFile ending(data + QStringLiteral("/misc/ending%1.txt").arg(e));
        written &= ending.open(QIODevice::WriteOnly)
            && ending.write(QByteArray(100 * 1024, 'e')) == 100 * 1024;
    }
    for (int i = 0; i < 500; ++i)
        written &=
            save(scene(texts, i), data + QStringLiteral("/scenes/s%1.qvt.txt").arg(i), &files);
    for (int i = 0; i < 800; ++i)
        written &= save(conversation(texts, i),
                        data + QStringLiteral("/convos/c%1.convo.txt").arg(i), &files);
    for (int i = 0; i < 200; ++i)
        written &= save(map(texts), data + QStringLiteral("/maps/m%1.qvm.txt").arg(i), &files);
    for (int i = 0; i < 2000; ++i)
        written &=
            save(item(texts, i), data + QStringLiteral("/items/i%1.item.txt").arg(i), &files);
    for (int i = 0; i < 1500; ++i) {
        if (i % 3 == 0) {
            ruravor::CharacterInstance instance;
            instance.set_char_name(texts.use());
            instance.set_description_bio(texts.use());
            written &=
                save(instance, data + QStringLiteral("/chars/c%1.ch_inst.txt").arg(i), &files);
        } else if (i % 3 == 1) {
            ruravor::AbilityDef ability;
            ability.set_id("a" + std::to_string(i));
            ability.mutable_uirep()->set_name(texts.use());
            written &= save(ability, data + QStringLiteral("/abilities/a%1.ab.txt").arg(i), &files);
        } else {
            ruravor::Topic topic;
            topic.mutable_idref()->set_id("t" + std::to_string(i));
            // Topics cost reading and parsing but add no text, and so do not draw from the pool.
            topic.set_title("Not collected");
            written &= save(topic, data + QStringLiteral("/topics/t%1.topic.txt").arg(i), &files);
        }
    }
    if (!written) {
        std::fprintf(stderr, "could not write the bench pack\n");
        return 1;
    }

    RegisterContentPack(ContentPackRegistry(), QStringLiteral("bench"), QStringLiteral("Bench"),
                        root + QStringLiteral("/project.cpack.txt"), root, QString(), false, false,
                        nullptr);
    IndexContentPackFiles(root, root, QStringLiteral("bench"), false, false);
    // Another loaded pack's records, which the run passes over.
    ProjectFileIndex *index = ProjectFileIndex::instance();
    // Only index records are added; the files they name are not created.
    for (int i = 0; i < 20000; ++i) {
        const QString name = QStringLiteral("o%1.item.txt").arg(i);
        index->addFile(ProjectFileIndex::fileKey(name), QStringLiteral("other"),
                       QStringLiteral("/data/items"),
                       home.path() + QStringLiteral("/Other/data/items/") + name, false, false);
    }

    SceneDocument document;
    document.editorLibraries()->load();
    // Without Say in the loaded library the editor could not tell which arguments are texts, and
    // the times would be for less work.
    if (!document.editorLibraries()->libraryFunctions().contains(QStringLiteral("Say"))) {
        std::fprintf(stderr, "the function library did not load\n");
        return 1;
    }

    ContentPackLocation location;
    location.rootPath = root;
    PlainExtraction plain(root, library());
    // The project file and the library were written without save(), so they are not in files and
    // are added by hand.
    plain.addFile(root + QStringLiteral("/project.cpack.txt"), std::string(),
                  ruravor::ProjectDef::descriptor());
    plain.addFile(data + QStringLiteral("/misc/bench.tlib.txt"), "/data/misc",
                  ruravor::TsLibrary::descriptor());
    for (const BenchFile &file : files)
        plain.addFile(file.path, QFileInfo(file.path).path().mid(root.size()).toStdString(),
                      file.type);
    const QString plainTemplate = home.path() + QStringLiteral("/plain/Strings.pot");
    bool succeeded = true;
    // Both lambdas write to the same flag, so a failure in any round, timed or not, shows in the
    // result. They write their templates to different paths, which are compared at the end.
    const auto bareRun = [&] { succeeded &= plain.run(plainTemplate); };
    const auto run = [&] { succeeded &= localizeContentPack(root, document.editorLibraries()); };

    bareRun(); // warms the file cache for both
    double bare = 1e300;
    double localise = 1e300;
    double bareCpu = 1e300;
    double localiseCpu = 1e300;
    // Other load can only add time, so the smallest of five rounds is kept. The two sides take
    // turns so that a slow spell hits both, and clock and processor time come from separate runs.
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, elapsedMs(bareRun));
        localise = std::min(localise, elapsedMs(run));
        bareCpu = std::min(bareCpu, cpuMs(bareRun));
        localiseCpu = std::min(localiseCpu, cpuMs(run));
    }
    // Must stay before the collecting loop, while the catalogue still holds the texts of the last
    // full run.
    const double writing = elapsedMs([&] { writeLocalizationTemplate(root); });
    double collecting = 1e300;
    for (int round = 0; round < 3; ++round) {
        collecting = std::min(collecting, elapsedMs([&] {
                                  // Emptied in each round, or the later rounds would only find
                                  // texts that are already there.
                                  clearLocalizedStrings();
                                  setLocalizationPackPath(root);
                                  for (const BenchFile &file : files)
                                      localizeFile(file.path, file.type, location,
                                                   document.editorLibraries());
                              }));
    }
    // The collecting above leaves the catalogue without the project file's texts: one more run.
    succeeded &= localizeContentPack(root, document.editorLibraries());
    const QString potPath = root + QStringLiteral("/resources/locale/Strings.pot");
    const QByteArray pot = templateWithoutDate(potPath);
    // An unreadable template comes back empty, so two missing files do not pass as equal.
    const bool same = !pot.isEmpty() && pot == templateWithoutDate(plainTemplate);

    std::printf("files %zu, index records %d, text occurrences %d, catalogue entries %lld, "
                "template %lld bytes\n",
                files.size(), index->size(), texts.occurrences,
                static_cast<long long>(localizedStrings().size()),
                static_cast<long long>(pot.size()));
    // The plain run should end with 40,002 entries: the 40,000 pool texts, the project name and
    // the one text shared by the endings.
    std::printf("plain extraction %8.1f ms clock %9.1f ms processor, %zu entries, template %s\n",
                bare, bareCpu, plain.entries(), same ? "the same" : "DIFFERS");
    // The ratios divide the best localisation time by the best plain time: 260 ms against 200 ms
    // would be 1.30.
    std::printf("localisation    %9.1f ms clock %9.1f ms processor   ratio %.2f clock, %.2f "
                "processor (at most 1.5)%s\n",
                localise, localiseCpu, atMost(localise / bare, 1.5),
                atMost(localiseCpu / bareCpu, 1.5), succeeded ? "" : "   RUN FAILED");
    std::printf("  of which: loading and collecting %.1f ms, writing the template %.1f ms\n",
                collecting, writing);
    return goalsExitCode(succeeded && same);
}
