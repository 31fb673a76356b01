/*
 * Validates files of two content packs written to disk and compares the verdict, the exact text of
 * the error log and the list of required pack ids. The log, that list, the file index, the pack
 * registry and the packs in use are shared by the whole process; Packs::load() rebuilds them from
 * what is on disk at that moment and cleanup() empties them. A file therefore has to be written
 * before load(), unless the test wants it missing from the index. Tables drive the validation
 * rules; the last tests look up character sheets by name and through their cache.
 */
#include "charactersheetlookup.h"
#include "contentfile.h"
#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "filevalidation.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "schemapool.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Two content packs in a temporary folder: "core", a dependency, and "mine", the active pack.
// Files are written as the tests need them, then both packs are indexed, registered and put
// in use, the dependency first, as the content-pack refresh does.
class Packs
{
public:
    Packs() { QVERIFY(dir.isValid()); }

    QString root(const QString &pack) const { return dir.path() + "/" + pack; }

    // Creates the folders on the way and returns the full path. An existing file is overwritten,
    // which the cache test uses to change a sheet; the index learns of the file only at the next
    // load().
    QString write(const QString &pack, const QString &relativePath, const QByteArray &content)
    {
        const QString path = root(pack) + "/" + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // QVERIFY contains a bare return and does not fit a function with a result, so a failure
        // stops the program instead.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(content);
        return path;
    }

    // May be called again in one test to index what was written since. coreBinary makes only core
    // a binary pack; mine stays in text form.
    void load(bool coreBinary = false)
    {
        // Without this a second load() could leave entries of files that have since been moved or
        // deleted.
        ProjectFileIndex::instance()->clearFiles();
        ClearContentPackRegistry(ContentPackRegistry());
        ContentPacksInUse()->clear();
        const QStringList packs = { "core", "mine" };
        for (const QString &pack : packs) {
            const bool binary = pack == "core" && coreBinary;
            QDir().mkpath(root(pack));
            RegisterContentPack(ContentPackRegistry(), pack, pack,
                                root(pack) + "/project.cpack" + DataFileExtension(binary),
                                root(pack), QString(), binary, false, nullptr);
            IndexContentPackFiles(root(pack), root(pack), pack, binary, false);
            AddContentPackInUse(ContentPacksInUse(), pack, root(pack));
        }
        // Last, so that a test compares only what its own calls record.
        ClearRequiredContentPackIds();
        SetErrorLog(QString());
    }

    QTemporaryDir dir;
};

class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void references_data();
    void references();
    void fileNameReference_data();
    void fileNameReference();
    void requiredPacksHeldOnce();
    void fileValidation_data();
    void fileValidation();
    void contentRules_data();
    void contentRules();

    void binaryMap();
    void characterSheetLookup();
    void characterSheetLookupForms();
    void characterSheetCache();

private:
    std::unique_ptr<Packs> packs;
};

void TestValidation::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestValidation::init()
{
    packs = std::make_unique<Packs>();
}

void TestValidation::cleanup()
{
    // Runs after each row, failed ones included. The index holds paths into the temporary folder,
    // so it is emptied before packs.reset() deletes that folder.
    ProjectFileIndex::instance()->clearFiles();
    ClearContentPackRegistry(ContentPackRegistry());
    ContentPacksInUse()->clear();
    ClearRequiredContentPackIds();
    SetErrorLog(QString());
    packs.reset();
}

namespace {

// One kind of reference: the file that holds it (in the active pack), the text of that file
// with %1 for the reference, where a referenced file lives and how the failure names it.
struct ReferenceKind
{
    const char *kind;
    const char *holder;
    const char *holderText;
    // Where references() writes a referenced file and with which ending, .txt included; the log
    // names the same file without .txt.
    const char *targetFolder;
    const char *targetSuffix;
    // Begins with a slash, unlike targetFolder, and can be another folder: the image of a prop's
    // view lies in art/props but is reported below /art, since only the part after props/ is
    // looked up.
    const char *logFolder;
    const char *logSuffix;
    // How the failure names what refers to the missing file; %1: the holder's path.
    const char *referrer = ", referred to in %1";
};

// Each text must parse with its required fields filled in and hold no reference but %1, or a row
// would fail for another reason. In the prop entry %2 is the prop's name, which is the reference
// itself.
const ReferenceKind referenceKinds[] = {
    { "map", "data/scenes/town.qvt.txt", "mapName: \"%1\"", "data/maps", ".qvm.txt", "/data/maps",
      ".qvm" },
    { "scene image", "data/scenes/town.qvt.txt", "scene_image: \"%1\"", "art", ".png", "/art",
      ".png" },
    { "start scene", "data/stories/story.story.txt", "id: \"story\" startScene: \"%1\"",
      "data/scenes", ".qvt.txt", "/data/scenes", ".qvt" },
    { "scene of a trigger call", "data/scenes/town.qvt.txt",
      "triggers { actions { ops { functionName: \"Get Map Item (Scene)\" "
      "args { string_value: \"%1\" } } } }",
      "data/scenes", ".qvt.txt", "/data/scenes", ".qvt",
      ", referred to by a trigger without a name in %1" },
    { "conversation of a nested call", "data/convos/talk.convo.txt",
      "idRef { id: \"talk\" } nodes { idRef { id: \"n1\" } index: 0 actions { ops { "
      "functionName: \"Start Talk\" args { call_value { "
      "functionName: \"Get Map Item (Conversation)\" args { string_value: \"%1\" } } } } } }",
      "data/convos", ".convo.txt", "/data/convos", ".convo",
      ", referred to by the conversation node 0 in %1" },
    { "item of an equipment sheet", "data/chars/kit.eq_sht.txt",
      "unique_id: \"kit\" equipment { prefab_name: \"%1\" }", "data/items", ".item.txt",
      "/data/items", ".item" },
    { "mode", "data/items/gun.item.txt", "id: \"gun\" abilityModes: \"%1\"", "data/modes",
      ".mode.txt", "/data/modes", ".mode" },
    { "ability", "data/modes/burst.mode.txt", "abilities: \"%1\"", "data/abilities", ".ab.txt",
      "/data/abilities", ".ab" },
    { "AI archetype", "data/chars/joe.ch_sht.txt", "unique_id: \"joe\" archetypeName: \"%1\"",
      "data/ai", ".ai.txt", "/data/ai", ".ai" },
    { "prop", "data/maps/town.qvm.txt",
      "props { name: \"%1\" gridPoint { } orientation: ORIENTATION_N }", "data/props", ".pb.txt",
      "/data/props", ".pb", ", referred to by the prop \"%2\" in %1" },
    { "character sheet", "data/chars/guard.ch_inst.txt", "character_sheet_id: \"%1\"", "data/chars",
      ".ch_sht.txt", "/data/chars", ".ch_sht" },
    { "equipment sheet", "data/chars/guard.ch_inst.txt", "equipment_sheet_id: \"%1\"", "data/chars",
      ".eq_sht.txt", "/data/chars", ".eq_sht" },
    { "character instance", "data/scenes/town.qvt.txt",
      "character_roster { roster_entries { reference_id: \"%1\" hiring_conditions { } "
      "hiring_cost: 0 } }",
      "data/chars", ".ch_inst.txt", "/data/chars", ".ch_inst" },
    { "portrait", "data/hiring/crew.hiring.txt", "id: \"crew\" portrait: \"%1\"", "art/portraits",
      ".png", "/art/portraits", ".png" },
    { "prop view image", "data/props/crate.pb.txt",
      "views { texture { filename: \"props/%1.png\" } mesh { meshdata { } } }", "art/props", ".png",
      "/art", ".png" },
};

QStringList required()
{
    return *RequiredContentPackIds();
}

} // namespace

// Makes seven rows for each entry of referenceKinds, so a new kind added there is tested in all of
// them.
void TestValidation::references_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("targetPack"); // empty: no referenced file is written
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<QString>("subFolder");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("requiredPacks");

    const int kinds = int(sizeof(referenceKinds) / sizeof(referenceKinds[0]));
    for (int i = 0; i < kinds; ++i) {
        const QByteArray kind = referenceKinds[i].kind;
        // mine is required even where the reference leads elsewhere or nowhere, because the
        // validation looks up the holder's own name as well.
        QTest::newRow(kind + ": resolves") << i << "Harbor_Ref"
                                           << "mine"
                                           << "Harbor_Ref"
                                           << "" << true << QStringList { "mine" };
        QTest::newRow(kind + ": does not resolve") << i << "Harbor_Ref"
                                                   << ""
                                                   << ""
                                                   << "" << false << QStringList { "mine" };
        QTest::newRow(kind + ": name in a dependency")
            << i << "Harbor_Ref"
            << "core"
            << "Harbor_Ref"
            << "" << true << QStringList { "mine", "core" };
        // No file is written for this row: once a pack id is given, it is enough that the pack is
        // in use, and the name behind the separator is not looked up.
        QTest::newRow(kind + ": id||name into a dependency")
            << i << "core||Harbor_Ref"
            << ""
            << ""
            << "" << true << QStringList { "mine", "core" };
        // The reference fails, but the id it names is still recorded as required.
        QTest::newRow(kind + ": id||name into a pack not in use")
            << i << "gone||Harbor_Ref"
            << ""
            << ""
            << "" << false << QStringList { "mine", "gone" };
        QTest::newRow(kind + ": wrong case") << i << "HARBOR_REF"
                                             << "mine"
                                             << "harbor_ref"
                                             << "" << true << QStringList { "mine" };
        QTest::newRow(kind + ": sub-folder")
            << i << "Harbor_Ref"
            << "core"
            << "Harbor_Ref"
            << "district/north" << true << QStringList { "mine", "core" };
    }
}

// Every kind of reference, through the validation of the file that holds it.
void TestValidation::references()
{
    QFETCH(int, kindIndex);
    QFETCH(QString, reference);
    QFETCH(QString, targetPack);
    QFETCH(QString, targetName);
    QFETCH(QString, subFolder);
    QFETCH(bool, valid);
    QFETCH(QStringList, requiredPacks);
    const ReferenceKind &kind = referenceKinds[kindIndex];

    const QString holder = packs->write(
        "mine", kind.holder, QString::fromLatin1(kind.holderText).arg(reference).toUtf8());
    if (!targetPack.isEmpty()) {
        QString folder = kind.targetFolder;
        if (!subFolder.isEmpty())
            folder += "/" + subFolder;
        // Empty files will do, as a reference is checked by name and the target is not parsed; an
        // empty item would not even parse, for its id is required.
        packs->write(targetPack, folder + "/" + targetName + kind.targetSuffix, "");
    }
    packs->load();

    // The index knows a file without its .txt, so town.qvt.txt is asked for as town.qvt.
    const google::protobuf::Descriptor *type =
        ProjectFileIndex::instance()->getFileType(QFileInfo(holder).fileName().remove(".txt"));
    QVERIFY(type);
    QCOMPARE(ValidateProtobufFile(holder, type, ContentPackLocation()), valid);

    // A failure gives two entries. For the map kind the first reads File not Found:
    // /data/maps/Harbor_Ref.qvm, referred to in the holder's path; the second reports the failed
    // contents check of the holder and ends with an empty line. %2 is replaced before arg() puts
    // in the path, so the path itself is left alone.
    const QString expectedLog = valid
        ? QString()
        : "File not Found: " + QLatin1String(kind.logFolder) + "/" + reference + kind.logSuffix
            + QString::fromLatin1(kind.referrer).replace(QLatin1String("%2"), reference).arg(holder)
            + "\nFile contents validation failed for: " + holder + "\n\n";
    QCOMPARE(GetErrorLog(), expectedLog);
    QCOMPARE(required(), requiredPacks);
}

void TestValidation::fileNameReference_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("requiredPacks");

    const QString notFound = "File not Found: /data/props/%1.pb\n";
    QTest::newRow("empty") << "" << true << "" << QStringList();
    QTest::newRow("other case") << "BARREL_01" << true << "" << QStringList { "core" };
    // Names made of nothing but whole separators are invalid. A single bar is no separator and
    // three bars leave one over, so both are searched for as ordinary names and not found.
    QTest::newRow("one separator") << "||" << false << "Invalid Filename: /data/props/||.pb\n"
                                   << QStringList();
    QTest::newRow("two separators") << "||||" << false << "Invalid Filename: /data/props/||||.pb\n"
                                    << QStringList();
    QTest::newRow("one bar") << "|" << false << notFound.arg("|") << QStringList();
    QTest::newRow("three bars") << "|||" << false << notFound.arg("|||") << QStringList();
    // With only one piece that is not empty there is no pack id, and no pack is recorded.
    QTest::newRow("trailing separator") << "a||" << false << notFound.arg("a||") << QStringList();
    QTest::newRow("leading separator") << "||a" << false << notFound.arg("||a") << QStringList();
    QTest::newRow("pack in use") << "core||anything" << true << "" << QStringList { "core" };
    // The first piece decides; what follows it is ignored.
    QTest::newRow("pack in use, more pieces")
        << "core||x||y" << true << "" << QStringList { "core" };
    // Pack ids are compared with case, unlike file names, and the unknown id is recorded as it was
    // written.
    QTest::newRow("pack id in another case")
        << "Core||anything" << false << notFound.arg("Core||anything") << QStringList { "Core" };
    // The index has an entry for ghost.pb but no path, which counts as not found.
    QTest::newRow("record without a path")
        << "ghost" << false << notFound.arg("ghost") << QStringList();
    QTest::newRow("a path is not a name")
        << "../core/data/props/barrel_01" << false << notFound.arg("../core/data/props/barrel_01")
        << QStringList();
}

void TestValidation::fileNameReference()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, log);
    QFETCH(QStringList, requiredPacks);

    packs->write("core", "data/props/sub/Barrel_01.pb.txt", "");
    packs->load();
    ProjectFileIndex::instance()->addFile("ghost.pb", "core", "/data/props", QString(), false,
                                          false);

    QCOMPARE(ValidateFileNameReference(name, "/data/props", ".pb"), valid);
    QCOMPARE(GetErrorLog(), log);
    QCOMPARE(required(), requiredPacks);
}

void TestValidation::requiredPacksHeldOnce()
{
    packs->write("core", "data/items/pistol.item.txt", "");
    packs->write("mine", "data/items/rifle.item.txt", "");
    packs->load();

    QVERIFY(ValidateFileNameReference("pistol", "/data/items", ".item"));
    QVERIFY(ValidateFileNameReference("rifle", "/data/items", ".item"));
    QVERIFY(ValidateFileNameReference("Pistol", "/data/items", ".item"));
    QVERIFY(ValidateFileNameReference("core||pistol", "/data/items", ".item"));
    QVERIFY(!ValidateFileNameReference("CORE||pistol", "/data/items", ".item"));
    // The second pistol and the name with core's id add nothing, as core is already listed. CORE
    // fails, yet is recorded as an id of its own, and the list stays in order of first use.
    QCOMPARE(required(), (QStringList { "core", "mine", "CORE" }));
}

void TestValidation::fileValidation_data()
{
    QTest::addColumn<QString>("file"); // in the active pack
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("type"); // full name; empty for none
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("log"); // %1: the file's path

    QTest::newRow("valid prop") << "data/props/barrel.pb.txt" << QByteArray("ui_name: \"B\"")
                                << true << "ruravor.PropDef" << true << "";
    // The content is the valid one of the row before; what fails is the file's own name, which the
    // index does not hold.
    QTest::newRow("own name not indexed")
        << "data/props/barrel.pb.txt" << QByteArray("ui_name: \"B\"") << false << "ruravor.PropDef"
        << false << "File not Found: /data/props/barrel.pb\nFile validation failed for: %1\n\n";
    // Columns count from one: the id, its colon, the quoted x and the two spaces take eight, so
    // the first brace is the ninth.
    QTest::newRow("unparseable file fails")
        << "data/items/broken.item.txt" << QByteArray("id: \"x\" {{{") << true << "ruravor.ItemDef"
        << false
        << "File could not be parsed: %1, line 1, column 9: Expected identifier, got: {\n\n";
    // An empty text is well formed; it fails because ItemDef requires an id. The empty items that
    // other tests write as targets pass only because they are not parsed.
    QTest::newRow("missing required field fails")
        << "data/items/broken.item.txt" << QByteArray("") << true << "ruravor.ItemDef" << false
        << "File could not be parsed: %1, Message missing required fields: id\n\n";
    QTest::newRow("project file") << "project.cpack.txt"
                                  << QByteArray("project_id: \"mine\" project_name: \"Mine\" "
                                                "project_version: \"1\"")
                                  << false << "ruravor.ProjectDef" << true << "";
    // The text ends after twelve characters, so the missing string is reported at column 13 with
    // nothing as what was found.
    QTest::newRow("unparseable project file")
        << "project.cpack.txt" << QByteArray("project_id: ") << false << "ruravor.ProjectDef"
        << false << "File could not be parsed: %1, line 1, column 13: Expected string, got: \n\n";
    QTest::newRow("type without a content check")
        << "data/abilities/zap.ab.txt" << QByteArray("id: \"zap\"") << true << "ruravor.AbilityDef"
        << true << "";
    QTest::newRow("portrait code list") << "data/portraits/codes.pcode.txt" << QByteArray("")
                                        << true << "ruravor.PortraitCodeList" << true << "";
    // The type is known to the schema, but the validation has no case for it and refuses the file,
    // here without the empty line that ends the other failures.
    QTest::newRow("type without a validator")
        << "data/misc/words.txt" << QByteArray("") << true << "ruravor.StringList" << false
        << "Validation error: unrecognized format: %1\n";
    // Without a type the ending decides, and it is compared with case: the junk inside does not
    // matter here, while .TXT is refused in the next row.
    QTest::newRow("no type, scratch file")
        << "data/misc/notes.scratch.txt" << QByteArray("junk") << true << "" << true << "";
    QTest::newRow("no type, scratch file in capitals")
        << "data/misc/notes.scratch.TXT" << QByteArray("junk") << true << "" << false
        << "Validation error: unrecognized format: %1\n";
    QTest::newRow("binary twin name in a sub-folder")
        << "data/props/Town/Lamp.pb.bytes" << QByteArray() << true << "ruravor.PropDef" << true
        << "";
}

void TestValidation::fileValidation()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, indexed);
    QFETCH(QString, type);
    QFETCH(bool, valid);
    QFETCH(QString, log);

    // An unindexed file is written only after load(), so that it exists on disk while the index
    // does not know it. unindexedPath holds the path in both cases.
    const QString path = indexed ? packs->write("mine", file, content) : QString();
    packs->load();
    const QString unindexedPath = indexed ? path : packs->write("mine", file, content);
    const google::protobuf::Descriptor *descriptor =
        type.isEmpty() ? nullptr : SchemaPool()->FindMessageTypeByName(type.toStdString());
    // A misspelt type name would otherwise give null and be tested as a file without a type.
    QVERIFY(type.isEmpty() || descriptor);

    QCOMPARE(ValidateProtobufFile(unindexedPath, descriptor, ContentPackLocation()), valid);
    // arg() prints a warning for a string without a marker, hence the check.
    QCOMPARE(GetErrorLog(), log.contains("%1") ? log.arg(unindexedPath) : log);
}

// Each row writes one file next to the fixed ones. Where several references are wrong, one entry
// for the first in checking order is expected; props outside the map are listed together.
void TestValidation::contentRules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>(
        "referenceLog"); // the entries before the file's own entry; %1: its path

    // The packs hold: core/data/items/pistol.item, mine/data/chars/joe.ch_sht,
    // mine/data/props/chair.pb, mine/art/props/crate.png and mine/art/b.
    QTest::newRow("first failure only")
        << "data/chars/guard.ch_inst.txt"
        << QByteArray("character_sheet_id: \"Nobody\" equipment { prefab_name: \"Medkit\" }")
        << false << "File not Found: /data/chars/Nobody.ch_sht, referred to in %1\n";
    // JOE finds joe, pistol comes from core, and a portrait that names no file is no reference.
    QTest::newRow("instance with every reference")
        << "data/chars/guard.ch_inst.txt"
        << QByteArray("character_sheet_id: \"JOE\" equipment { prefab_name: \"pistol\" } "
                      "cyberware_eyes: \"pistol\" portrait { flip_vertical: true }")
        << true << "";
    // Both are missing. The eyes are reported although the leg is written first, so the order is
    // that of the check and not of the text.
    QTest::newRow("cyberware in its own order")
        << "data/chars/guard.ch_inst.txt"
        << QByteArray("cyberware_right_leg: \"Leg\" cyberware_eyes: \"Eyes\"") << false
        << "File not Found: /data/items/Eyes.item, referred to in %1\n";
    // The texture exists but there is no mesh, so the file fails without an entry that names a
    // cause; the log holds only the closing entry.
    QTest::newRow("view without mesh data") << "data/props/crate.pb.txt"
                                            << QByteArray("views { texture { filename: "
                                                          "\"props/crate.png\" } }")
                                            << false << "";
    QTest::newRow("view without texture")
        << "data/props/crate.pb.txt" << QByteArray("views { orientation: ORIENTATION_E }") << true
        << "";
    // The path is split at its slashes and only the second part is looked up: a/b/c.png gives b,
    // which exists as art/b, so the row passes without a file c.png.
    QTest::newRow("texture path checked by its second part")
        << "data/props/crate.pb.txt"
        << QByteArray("views { texture { filename: \"a/b/c.png\" } mesh { meshdata { } } }") << true
        << "";
    QTest::newRow("texture without folder")
        << "data/props/crate.pb.txt"
        << QByteArray("views { texture { filename: \"nothing.png\" } mesh { meshdata { } } }")
        << false << "File not Found: /art/nothing.png, referred to in %1\n";
    QTest::newRow("Get Map Item without arguments")
        << "data/scenes/town.qvt.txt"
        << QByteArray("triggers { conditions { ops { functionName: \"Get Map Item (Scene)\" } } }")
        << true << "";
    QTest::newRow("Get Map Item with an unset first argument")
        << "data/scenes/town.qvt.txt"
        << QByteArray("triggers { events { ops { functionName: \"Get Map Item (Item)\" "
                      "args { int_value: 3 } } } }")
        << true << "";
    // The first argument is empty and gives nothing to check, but the call in the second is still
    // followed and its Missing is reported.
    QTest::newRow("Get Map Item's other arguments hold calls too")
        << "data/scenes/town.qvt.txt"
        << QByteArray("triggers { elseActions { ops { functionName: \"x Get Map Item (Scene)\" "
                      "args { } args { call_value { functionName: \"Get Map Item (Item)\" "
                      "args { string_value: \"Missing\" } } } } } }")
        << false
        << "File not Found: /data/items/Missing.item, referred to by a trigger without a name "
           "in %1\n";
    // Say is no lookup itself, but its arguments are searched for calls.
    QTest::newRow("nested call") << "data/scenes/town.qvt.txt"
                                 << QByteArray("triggers { actions { ops { functionName: \"Say\" "
                                               "args { call_value { functionName: \"Get Map Item "
                                               "(Item)\" args { string_value: \"Medkit\" } } } } "
                                               "} }")
                                 << false
                                 << "File not Found: /data/items/Medkit.item, referred to by a "
                                    "trigger without a name in %1\n";
    // These conditions lie outside the triggers, so the log names only the file.
    QTest::newRow("hiring prerequisites")
        << "data/scenes/town.qvt.txt"
        << QByteArray("scene_hiring_prerequisites { prereq_description: \"d\" prereq_conditions "
                      "{ ops { functionName: \"Get Map Item (Conversation)\" "
                      "args { string_value: \"Chat\" } } } }")
        << false << "File not Found: /data/convos/Chat.convo, referred to in %1\n";
    // The empty reference_id passes as no reference; what fails is the item in the conditions.
    QTest::newRow("roster hiring conditions")
        << "data/scenes/town.qvt.txt"
        << QByteArray("character_roster { roster_entries { reference_id: \"\" hiring_conditions "
                      "{ ops { functionName: \"Get Map Item (Item)\" args { string_value: \"M\" } "
                      "} } hiring_cost: 1 } }")
        << false << "File not Found: /data/items/M.item, referred to in %1\n";
    // Places that renames and "Find Uses" see: interactions of placed props and actors, and
    // conversations' response links.
    QTest::newRow("pickup of a placed prop")
        << "data/maps/town.qvm.txt"
        << QByteArray("props { name: \"chair\" gridPoint { } orientation: ORIENTATION_N "
                      "interactionRoot { isEnabled: true pickupItem { itemName: \"Gem\" "
                      "destroyOnPickup: true } } }")
        << false
        << "File not Found: /data/items/Gem.item, referred to by the prop \"chair\" in %1\n";
    // A prop with a display name is logged by it, with its name in parentheses; the row before has
    // none and shows the name alone.
    QTest::newRow("interaction prerequisite")
        << "data/maps/town.qvm.txt"
        << QByteArray("props { name: \"chair\" displayName: \"Seat\" gridPoint { } orientation: "
                      "ORIENTATION_N interactionRoot { isEnabled: true prerequisites { ops { "
                      "functionName: \"Get Map Item (Item)\" args { string_value: \"Badge\" } } "
                      "} } }")
        << false
        << "File not Found: /data/items/Badge.item, referred to by the prop \"Seat\" (chair) in "
           "%1\n";
    QTest::newRow("conversation point of a scene's actor")
        << "data/scenes/town.qvt.txt"
        << QByteArray("characters { name: \"chair\" gridPoint { } orientation: ORIENTATION_N "
                      "character_instance { } interactionRoot { isEnabled: true "
                      "conversationPoint { conversationID: \"Chat\" } } }")
        << false
        << "File not Found: /data/convos/Chat.convo, referred to by the actor \"chair\" in %1\n";
    // The first branch resolves through pistol in core, so the check has to go on to the second.
    // The number in the log is the index field, 2, not the node's position, which is 0.
    QTest::newRow("response link conditions")
        << "data/convos/talk.convo.txt"
        << QByteArray("idRef { id: \"t\" } nodes { idRef { id: \"n\" } index: 2 branches { "
                      "conditions { ops { functionName: \"Get Map Item (Item)\" args { "
                      "string_value: \"pistol\" } } } } branches { conditions { ops { "
                      "functionName: \"Get Map Item (Scene)\" args { string_value: \"Pier\" } } "
                      "} } }")
        << false
        << "File not Found: /data/scenes/Pier.qvt, referred to by the conversation node 2 in %1\n";
    // A placed prop with a character_instance is logged as an actor where the failure lies in that
    // instance.
    QTest::newRow("actor portrait in a map")
        << "data/maps/town.qvm.txt"
        << QByteArray("props { name: \"chair\" gridPoint { } orientation: ORIENTATION_N "
                      "character_instance { portrait { filename: \"Face\" } } }")
        << false
        << "File not Found: /art/portraits/Face.png, referred to by the actor \"chair\" in %1\n";
    QTest::newRow("disguise") << "data/scenes/town.qvt.txt"
                              << QByteArray("scene_disguises { id: \"d\" decking_default_weapon: "
                                            "\"Deck\" }")
                              << false
                              << "File not Found: /data/items/Deck.item, referred to in %1\n";
    QTest::newRow("second prop after the first one's instance")
        << "data/maps/town.qvm.txt"
        << QByteArray("props { name: \"chair\" gridPoint { } orientation: ORIENTATION_N "
                      "character_instance { character_sheet_id: \"joe\" } } "
                      "props { name: \"Table\" gridPoint { } orientation: ORIENTATION_N }")
        << false
        << "File not Found: /data/props/Table.pb, referred to by the prop \"Table\" in %1\n";
    // A map's props stand inside the bounds it states, and the bounds make a map of sane size.
    QTest::newRow("props inside the map")
        << "data/maps/town.qvm.txt"
        << QByteArray("minX: 1 minZ: 1 numX: 9 numZ: 8 props { name: \"chair\" gridPoint { x: "
                      "9 z: 8.5 } orientation: ORIENTATION_N }")
        << true << "";
    // minX 1 and numX 9 give x 1 to 9, minZ 1 and numZ 8 give z 1 to 8. The last cell reaches up
    // to the next whole number: z 8.5 passes in the row before, z 9 does not. The prop at (3, 3)
    // is inside and left out, while both others are listed, so this check does not stop at the
    // first.
    QTest::newRow("props outside the map")
        << "data/maps/town.qvm.txt"
        << QByteArray("minX: 1 minZ: 1 numX: 9 numZ: 8 props { name: \"chair\" gridPoint { x: "
                      "5 z: 9 } orientation: ORIENTATION_N uniqueId: 4 } props { name: \"chair\" "
                      "gridPoint { x: 3 z: 3 } orientation: ORIENTATION_N } props { name: "
                      "\"chair\" gridPoint { x: 0.5 z: -1 } orientation: ORIENTATION_N uniqueId: "
                      "6 }")
        << false
        << "Prop outside the map: \"chair\" (unique id 4) stands at (5, 9), outside the map (x 1 "
           "to 9, z 1 to 8).\nProp outside the map: \"chair\" (unique id 6) stands at (0.5, -1), "
           "outside the map (x 1 to 9, z 1 to 8).\n";
    // The last column is 3 + 999999998 - 1 = 1000000000, so the prop stands inside the map and the
    // size alone is at fault.
    QTest::newRow("map too large")
        << "data/maps/town.qvm.txt"
        << QByteArray("minX: 3 minZ: 4 numX: 999999998 numZ: 5 props { name: \"chair\" "
                      "gridPoint { x: 1000000000 z: 4 } orientation: ORIENTATION_N uniqueId: 1 }")
        << false
        << "Map too large: the map is 999999998 x 5 cells; a map is 1 to 4096 cells on a side.\n";
    QTest::newRow("instance of the first prop")
        << "data/maps/town.qvm.txt"
        << QByteArray("props { name: \"chair\" gridPoint { } orientation: ORIENTATION_N "
                      "character_instance { character_mod { archetypeName: \"Brute\" } } }")
        << false << "File not Found: /data/ai/Brute.ai, referred to by the actor \"chair\" in %1\n";
    // Both Dock and Key are missing and the roots come first in the text, but the nodes are
    // checked before them, so Key is reported.
    QTest::newRow("conversation roots after nodes")
        << "data/convos/talk.convo.txt"
        << QByteArray("idRef { id: \"t\" } roots { conditions { ops { functionName: \"Get Map "
                      "Item (Scene)\" args { string_value: \"Dock\" } } } } nodes { idRef { id: "
                      "\"n\" } index: 1 branches { actions { ops { functionName: \"Get Map Item "
                      "(Item)\" args { string_value: \"Key\" } } } } }")
        << false
        << "File not Found: /data/items/Key.item, referred to by the conversation node 1 in %1\n";
    QTest::newRow("invalid file name")
        << "data/stories/story.story.txt" << QByteArray("id: \"s\" startScene: \"||\"") << false
        << "Invalid Filename: /data/scenes/||.qvt, referred to in %1\n";
}

void TestValidation::contentRules()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    QFETCH(QString, referenceLog);

    packs->write("core", "data/items/pistol.item.txt", "");
    packs->write("mine", "data/chars/joe.ch_sht.txt", "");
    packs->write("mine", "data/props/chair.pb.txt", "");
    packs->write("mine", "art/props/crate.png", "");
    packs->write("mine", "art/b", "");
    const QString path = packs->write("mine", file, content);
    packs->load();

    const auto *type =
        ProjectFileIndex::instance()->getFileType(QFileInfo(path).fileName().remove(".txt"));
    QCOMPARE(ValidateProtobufFile(path, type, ContentPackLocation()), valid);
    // replace() also accepts a text without %1, as in the row that expects no entry of its own.
    // The closing entry comes after those of the references.
    QCOMPARE(GetErrorLog(),
             valid ? QString()
                   : QString(referenceLog).replace(QLatin1String("%1"), path)
                     + "File contents validation failed for: " + path + "\n\n");
}

// A binary map of a binary pack is read in its own form, every reference of its props checked.
void TestValidation::binaryMap()
{
    ruravor::MapDef map;
    ruravor::PropInstance *prop = map.add_props();
    prop->set_name("chair");
    // Marks the field as present with its default values, like gridPoint { } in the text rows.
    prop->mutable_gridpoint();
    prop->set_orientation(ruravor::ORIENTATION_N);
    prop->mutable_interactionroot()->set_isenabled(true);
    prop->mutable_interactionroot()->mutable_pickupitem()->set_itemname("Gem");
    prop->mutable_interactionroot()->mutable_pickupitem()->set_destroyonpickup(true);
    std::string bytes;
    QVERIFY(map.SerializeToString(&bytes));
    packs->write("core", "data/props/chair.pb.bytes", QByteArray());
    const QString path =
        packs->write("core", "data/maps/sub/town.qvm.bytes", QByteArray::fromStdString(bytes));
    packs->load(true);
    // Read after load(), which fills the registry. The tests of text files pass a default location
    // instead; this one tells the validation that the file belongs to a binary pack.
    const ContentPackLocation core = ContentPackRegistry()->value("core");
    QVERIFY(!ValidateProtobufFile(path, ruravor::MapDef::descriptor(), core));
    QCOMPARE(GetErrorLog(),
             "File not Found: /data/items/Gem.item, referred to by the prop \"chair\" in " + path
                 + "\nFile contents validation failed for: " + path + "\n\n");

    // The file is gem in lower case and lies in mine, yet it answers the reference to Gem from a
    // map in core. The second load() indexes it and clears the log of the first check.
    packs->write("mine", "data/items/gem.item.txt", "");
    packs->load(true);
    // The map states no bounds, and neither its size nor the prop's place is held against it.
    QVERIFY(ValidateProtobufFile(path, ruravor::MapDef::descriptor(), core));
    QCOMPARE(GetErrorLog(), QString());
}

void TestValidation::characterSheetLookup()
{
    packs->write("core", "data/chars/Joe.ch_sht.txt", "unique_id: \"core joe\"");
    packs->write("mine", "data/chars/sub/joe.ch_sht.txt", "unique_id: \"mine joe\"");
    // Indexed as Ann.ch_sht.ch_sht. The lookup adds the suffix to the name once, so Ann does not
    // reach this file and Ann.ch_sht does.
    packs->write("mine", "data/chars/Ann.ch_sht.ch_sht.txt", "unique_id: \"doubled\"");
    packs->write("mine", "data/chars/Broken.ch_sht.txt", "unique_id: ");
    packs->load();

    // The active pack is indexed last and shadows the dependency; case does not matter.
    std::unique_ptr<ruravor::Character> first(loadCharacterSheetByName("JOE"));
    // Each call returns a sheet of its own, which the caller has to delete; a change to one does
    // not show in the other.
    std::unique_ptr<ruravor::Character> second(loadCharacterSheetByName("joe"));
    QVERIFY(first && second);
    QCOMPARE(first->unique_id(), std::string("mine joe"));
    QVERIFY(first.get() != second.get());
    first->set_unique_id("changed");
    QCOMPARE(second->unique_id(), std::string("mine joe"));

    QVERIFY(!loadCharacterSheetByName("Nobody"));
    QVERIFY(!loadCharacterSheetByName("Ann"));
    std::unique_ptr<ruravor::Character> doubled(loadCharacterSheetByName("Ann.ch_sht"));
    QVERIFY(doubled);
    QVERIFY(!loadCharacterSheetByName("Broken"));

    // Deleted since the index was made.
    QVERIFY(QFile::remove(packs->root("mine") + "/data/chars/sub/joe.ch_sht.txt"));
    // The index still names the deleted file, and the lookup does not fall back on core's Joe.
    QVERIFY(!loadCharacterSheetByName("joe"));
    QCOMPARE(GetErrorLog(), QString());
}

// Each sheet is read in the form of its own pack; an unregistered pack's file is read as text.
void TestValidation::characterSheetLookupForms()
{
    ruravor::Character sheet;
    sheet.set_unique_id("binary kate");
    packs->write("core", "data/chars/kate.ch_sht.bytes",
                 QByteArray::fromStdString(sheet.SerializeAsString()));
    packs->write("mine", "data/chars/max.ch_sht.txt", "unique_id: \"text max\"");
    packs->load(true);

    std::unique_ptr<ruravor::Character> kate(loadCharacterSheetByName("Kate"));
    QVERIFY(kate);
    QCOMPARE(kate->unique_id(), std::string("binary kate"));

    // Added by hand after load(): the pack id is not in the registry, so the form of the file
    // cannot be taken from there.
    ProjectFileIndex::instance()->addFile(
        "lou.ch_sht", "unregistered", "/data/chars",
        packs->write("mine", "other/lou.ch_sht.txt", "unique_id: \"text lou\""), true, false);
    std::unique_ptr<ruravor::Character> lou(loadCharacterSheetByName("lou"));
    QVERIFY(lou);
    QCOMPARE(lou->unique_id(), std::string("text lou"));
}

// Within a scope each sheet is read once; a content refresh that finds the name at another
// path, and the end of the outermost scope, make the next lookup read the file again.
void TestValidation::characterSheetCache()
{
    packs->write("mine", "data/chars/joe.ch_sht.txt", "unique_id: \"joe 1\"");
    packs->write("mine", "data/chars/Broken.ch_sht.txt", "unique_id: ");
    packs->load();
    {
        // The cache is there while a scope lives; names are matched without regard to case, as JOE
        // and joe share one entry below.
        const CharacterSheetCacheScope outer;
        QString packId;
        std::unique_ptr<ruravor::Character> first(loadCharacterSheetByName("JOE", &packId));
        QVERIFY(first);
        QCOMPARE(packId, QString("mine"));
        first->set_unique_id("changed by its caller");
        // Same path, new content and no load(): inside the scope this must go unnoticed.
        packs->write("mine", "data/chars/joe.ch_sht.txt", "unique_id: \"joe 2\"");
        {
            // A nested scope neither starts an empty cache nor drops the shared one when it ends,
            // as third shows below.
            const CharacterSheetCacheScope inner;
            // Emptied to show that an answer from the cache fills in the pack id as well.
            packId.clear();
            std::unique_ptr<ruravor::Character> second(loadCharacterSheetByName("joe", &packId));
            QVERIFY(second);
            QCOMPARE(second->unique_id(), std::string("joe 1"));
            QCOMPARE(packId, QString("mine"));
        }
        std::unique_ptr<ruravor::Character> third(loadCharacterSheetByName("joe"));
        QCOMPARE(third->unique_id(), std::string("joe 1"));
        // The read-only form hands out the cached sheet itself.
        const std::shared_ptr<const ruravor::Character> shared = sharedCharacterSheetByName("JOE");
        QVERIFY(shared);
        // The same pointer for both spellings, and therefore one object; it is const because
        // changes would reach the other holders.
        QCOMPARE(shared, sharedCharacterSheetByName("joe"));
        QCOMPARE(shared->unique_id(), std::string("joe 1"));
        QVERIFY(!sharedCharacterSheetByName("Broken"));
        QVERIFY(!loadCharacterSheetByName("Broken"));
        // Asked again so that a failed read is also seen to stay a failure at a repeated lookup.
        QVERIFY(!loadCharacterSheetByName("Broken"));
        QVERIFY(!loadCharacterSheetByName("Nobody"));

        // The refresh finds the name in the dependency now.
        QVERIFY(QFile::remove(packs->root("mine") + "/data/chars/joe.ch_sht.txt"));
        packs->write("core", "data/chars/joe.ch_sht.txt", "unique_id: \"core joe\"");
        // After this the name leads to core's path, so the entry made for mine's path no longer
        // fits and the file is read anew.
        packs->load();
        std::unique_ptr<ruravor::Character> moved(loadCharacterSheetByName("joe", &packId));
        QVERIFY(moved);
        QCOMPARE(moved->unique_id(), std::string("core joe"));
        QCOMPARE(packId, QString("core"));
    }
    // No scope is alive now, so the new text is seen at the unchanged path without a load().
    packs->write("core", "data/chars/joe.ch_sht.txt", "unique_id: \"core joe 2\"");
    std::unique_ptr<ruravor::Character> edited(loadCharacterSheetByName("joe"));
    QVERIFY(edited);
    QCOMPARE(edited->unique_id(), std::string("core joe 2"));
    const std::shared_ptr<const ruravor::Character> sharedAfter = sharedCharacterSheetByName("joe");
    QVERIFY(sharedAfter);
    QCOMPARE(sharedAfter->unique_id(), std::string("core joe 2"));
}

QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"
