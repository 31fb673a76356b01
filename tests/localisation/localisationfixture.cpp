/*
 * Builds two small content packs on disk, Foo and the Foo-Core it depends on, as input for tests
 * of text collection. Each content file is written here as protobuf text, parsed into its message
 * type and saved either as text or as binary, so both forms carry the same content. Many texts say
 * in their own words which case they stand for, such as a call inside a hidden function or a name
 * that is not collected.
 */
#include "localisationfixture.h"

#include "ruravor.pb.h"
#include "schemapool.h"
#include "testfiles.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QtTest>

// Parsing comes before writing, so a misspelt field or type name gives a warning and false, and no
// file. The type name is passed without its package, which is put in front here.
bool writeContentFile(const QString &root, const QString &relative, const char *textFormat,
                      const char *typeName, bool binary)
{
    const google::protobuf::Descriptor *type =
        SchemaPool()->FindMessageTypeByName(std::string("ruravor.") + typeName);
    if (!type) {
        qWarning() << "no message type" << typeName;
        return false;
    }
    // The generated factory only serves types from the generated pool, so the descriptor found
    // above has to come from there.
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    google::protobuf::TextFormat::Parser parser;
    // Lets a fixture leave out required fields and list only what its case needs.
    parser.AllowPartialMessage(true);
    if (!parser.ParseFromString(textFormat, message.get())) {
        qWarning() << "fixture does not parse:" << relative;
        return false;
    }
    QString path = root + QLatin1Char('/') + relative;
    if (!binary)
        return writeFile(path, textOf(*message));
    // Drops ".txt", so "a.convo.txt" becomes "a.convo.bytes". A relative path must therefore end
    // in those four characters.
    path.chop(4);
    return writeFile(path + QLatin1String(".bytes"), binaryOf(*message));
}

// Call this from a running test, since failures are reported through QVERIFY. The function returns
// nothing, so a caller has to ask QTest whether the test has failed.
void writeLocalisationPacks(const QString &packsFolder, bool binary)
{
    const QString foo = packsFolder + QLatin1String("/Foo");
    const QString core = packsFolder + QLatin1String("/Foo-Core");
    // A failing QVERIFY leaves only this lambda: the test is marked as failed, but the remaining
    // files are still written.
    const auto put = [binary](const QString &root, const char *relative, const char *type,
                              const char *text) {
        QVERIFY(writeContentFile(root, QString::fromUtf8(relative), text, type, binary));
    };

    // The raw string leaves the escapes to the protobuf parser, so the synopsis holds real quotes,
    // single backslashes and a tab.
    put(foo, "project.cpack.txt", "ProjectDef", R"(
        project_id: "foo" project_name: "Foo Pack" project_version: "1.0"
        synopsis: "Say \"hi\" to C:\\Games\\Foo\tnow."
        content_pack_dependencies { package_id: "foo-core" package_version: "1.0" })");

    // The function library: which parameters take translatable text.
    put(foo, "data/misc/lib.tlib.txt", "TsLibrary", R"(
        functions { name: "Show Message"
            params { name: "speaker" typeName: "string" }
            params { name: "text" typeName: "string" localize: true } }
        functions { name: "Show Ending"
            params { name: "epilogue" typeName: "string" localize: true } }
        functions { name: "Set Label"
            params { name: "label" typeName: "String" localize: true } }
        functions { name: "Count" returnTypeName: "int"
            params { name: "name" typeName: "string" localize: true } }
        functions { name: "Hidden Say" hideInEditor: true
            params { name: "text" typeName: "string" localize: true } })");
    // Written as it stands in both forms, with Windows line ends. The intro scene names it as
    // "ending", without folder or extension.
    QVERIFY(writeFile(foo + QLatin1String("/data/misc/ending.txt"),
                      "The end.\r\nThanks for playing!\r\n"));
    // Seen from data/misc, "../outside" leads to this file, while "../../../outside" leads out of
    // the pack to a file that is not written here.
    QVERIFY(writeFile(foo + QLatin1String("/data/outside.txt"), "Not an epilogue"));

    // The place of an argument decides its parameter. Show Message has its translatable text
    // second, so "Narrator" falls on the speaker, "Welcome, runner." on the text, and a lone
    // argument on the speaker again. The calls under Count nest three deep: Count, Show Message,
    // Count. The two ticker properties differ only in the case of their id.
    put(foo, "data/scenes/intro.qvt.txt", "SceneDef", R"(
        scene_title: "Intro"
        scene_subtitle: "Ankunft in München: Größe zählt"
        scene_synopsis: "First line\nSecond line"
        triggers { name: "Start"
            events { ops { functionName: "Show Message"
                args { string_value: "Narrator" } args { string_value: "Welcome, runner." } } }
            actions {
                ops { functionName: "Show Ending" args { string_value: "ending" } }
                ops { functionName: "Show Ending" args { string_value: "../outside" } }
                ops { functionName: "Show Ending" args { string_value: "../../../outside" } }
                ops { functionName: "Show Message" args { string_value: "Short of an argument" } }
                ops { functionName: "Set Label" args { string_value: "Not a string type" } }
                ops { functionName: "Hidden Say" args { string_value: "Hidden function"
                    call_value { functionName: "Show Message"
                        args { string_value: "x" } args { string_value: "Inside a hidden call" } } } }
                ops { functionName: "Count"
                    args { call_value { functionName: "Show Message"
                        args { call_value { functionName: "Count"
                            args { string_value: "Deepest call" } } }
                        args { string_value: "Outer call" } } } } }
            elseActions { ops { functionName: "Unknown Function"
                args { call_value { functionName: "Count"
                    args { string_value: "Inside an unknown call" } } } } } }
        characters { name: "mara" gridPoint { x: 1 } orientation: ORIENTATION_N
            properties { property_id: "NewsTickerText" string_value: "Breaking news" }
            properties { property_id: "newstickertext" string_value: "Lower-case ticker" }
            character_instance { char_name: "Mara" hiring_tag: "Street samurai" } }
        scene_disguises { id: "coat" closeupCaption: "A long coat"
            uirep { name: "Coat" description: "Keeps you dry" }
            passiveStatusEffects { uirep { name: "Passive effect" } } }
        goals { name: "Find the key" type: GoalType_Primary status: GoalStatus_Started
            description: "The key opens the door.\n" }
        scene_hiring_prerequisites { prereq_description: "Hire two runners"
            prereq_conditions { ops { functionName: "Show Message"
                args { string_value: "a" } args { string_value: "Hiring condition" } } } })");

    // One text twice in one conversation and once in another.
    put(foo, "data/convos/a.convo.txt", "Conversation", R"(
        idRef { id: "a" }
        nodes { idRef { id: "n1" } index: 0 text: "Same text"
            actions { ops { functionName: "Show Message"
                args { string_value: "s" } args { string_value: "Node action" } } }
            branches { responseText: "Yes" } }
        nodes { idRef { id: "n2" } index: 1 text: "Same text" }
        roots { responseText: "Start talking" })");
    // Repeats both the text and the node id of the first conversation, so only the conversation id
    // and the file name tell the two apart.
    put(foo, "data/convos/b.convo.txt", "Conversation", R"(
        idRef { id: "b" } nodes { idRef { id: "n1" } index: 0 text: "Same text" })");
    // A file name with blanks: its references are kept whole by the gettext tools.
    put(foo, "data/convos/night talk.convo.txt", "Conversation", R"(
        idRef { id: "c" } nodes { idRef { id: "n1" } index: 0 text: "Same text" }
        roots { responseText: "Quiet night" })");

    // An 85-letter word with a quote at column 81.
    put(foo, "data/items/key.item.txt", "ItemDef", R"(
        id: "key"
        closeupCaption: "AAAAAAAAAABBBBBBBBBBCCCCCCCCCCDDDDDDDDDDEEEEEEEEEEFFFFFFFFFFGGGGGGGGGGHHHHHHHHHH\"IJKL"
        uirep { name: "Schlüssel" description: "Öffnet die Tür." }
        activationStatusEffects { uirep { name: "Unlocking" } }
        equippedStatusEffects { uirep { description: "Jingles" } }
        passiveStatusEffects { uirep { name: "Never collected" } })");

    // In a sub-folder: referenced under /data/chars all the same. 80 ideographs, an emoji across
    // the cut and 19 more.
    put(foo, "data/chars/act2/mara.ch_inst.txt", "CharacterInstance", R"(
        char_name: "マラ"
        description_bio: "東京の夜は長い。雨が降り続け、ネオンが路地を照らしている。彼女は静かに歩き、誰にも気づかれずに目的地へ向かった。古い倉庫の扉を開けると、中には仲間たちが待ってい😀た。今夜の仕事は危険だが報酬は大きい。")");
    // The emoji lies outside the basic plane and takes two UTF-16 units in a QString, so this name
    // has 7 characters but a length of 8.
    put(foo, "data/chars/grunt.ch_sht.txt", "Character", R"(
        unique_id: "grunt" char_name: "Grunt 😀")");
    put(foo, "data/chars/v.cvf.txt", "CharacterVariant", R"(
        id: "v" crew_id: "crew" name: "Variant names are not collected")");
    // One prop carries two interactions with a text each, and the map has a ticker property under
    // the same id as the character in the scene.
    put(foo, "data/maps/intro.qvm.txt", "MapDef", R"(
        name: "Map names are not collected"
        properties { property_id: "NewsTickerText" string_value: "Map ticker" }
        props { name: "door" gridPoint { x: 2 } orientation: ORIENTATION_E
            interactionRoot { isEnabled: true
                transitionPoint { scene_name: "next" confirmation_text: "Leave the area?" }
                inspectInteraction { dispalyTime: 1 fadeTime: 1 disableAfterInteracting: false
                    inspectText: "A heavy door." } } })");
    // Its activation effect has a description but no name, the reverse of the activation effect of
    // the key.
    put(foo, "data/abilities/zap.ab.txt", "AbilityDef", R"(
        id: "zap" uirep { name: "Zap" }
        activationStatusEffects { uirep { description: "Tingles" } })");
    put(foo, "data/stories/story.story.txt", "StoryDef", R"(
        id: "story" description: "A story in two lines\nthat ends here.")");
    // Here description is a message with a name and a description of its own, not a plain text as
    // in the story above.
    put(foo, "data/hiring/set.hiring.txt", "HiringSet", R"(
        id: "set" description { gender: Gender_Male name: "Bob" description: "A hired hand." })");
    put(foo, "data/topics/t.topic.txt", "Topic", R"(
        idRef { id: "t" } title: "Topics are not collected")");
    // Only the presence of a file that holds no message matters, not its content.
    QVERIFY(writeFile(foo + QLatin1String("/art/icon.png"), "not an image"));

    // The id and version match the dependency that Foo declares; the folder name differs from the
    // id in case.
    put(core, "project.cpack.txt", "ProjectDef", R"(
        project_id: "foo-core" project_name: "Core Pack" project_version: "1.0")");
    // This text occurs nowhere in Foo, so it shows which pack a collected text came from.
    put(core, "data/scenes/core.qvt.txt", "SceneDef", R"(scene_title: "Core scene")");
}
