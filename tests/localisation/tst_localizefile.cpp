/*
 * Runs localizeFile on single content files and checks which texts it collects, under which
 * references, and what it reports on failure. A data row gives a file's name, type and content;
 * the test writes the file, localizes it and compares the catalogue. Texts and error messages are
 * kept in state shared by the whole process, so init empties both before each test and each row.
 */
#include "localisationfixture.h"
#include "localizedstring.h"
#include "localizefile.h"
#include "ruravor.pb.h"
#include "schemapool.h"
#include "testfiles.h"

#include <google/protobuf/descriptor.h>

#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList catalogue()
{
    QStringList lines;
    for (const LocalizedString &entry : localizedStrings())
        lines.append(entry.text + QLatin1String(" <- ")
                     + entry.references.join(QLatin1String(", ")));
    return lines;
}

// An unknown name gives a null descriptor rather than a failure here, so the type names in the
// rows have to match the schema exactly.
const google::protobuf::Descriptor *typeNamed(const QString &name)
{
    return SchemaPool()->FindMessageTypeByName("ruravor." + name.toStdString());
}

} // namespace

class TestLocalizeFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void referencePrefix_data();
    void referencePrefix();
    void failures();
};

void TestLocalizeFile::init()
{
    clearLocalizedStrings();
    setLocalizationErrors(QString());
}

// The expected references follow one pattern: a folder that depends on the type, the bare file
// name without its .txt or .bytes ending, the message type and the field.
void TestLocalizeFile::referencePrefix_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QStringList>("expected");

    // The project file's reference has neither folder nor file name. The empty synopsis adds
    // nothing, and the id and the version are not collected.
    QTest::newRow("project file") << "project.cpack.txt"
                                  << "ProjectDef" << QByteArray(R"(project_id: "p" project_name: "N"
                                                  project_version: "1" synopsis: "")")
                                  << false << QStringList { "N <- /:ProjectDef:project_name" };
    // The sub-folder act1 does not appear in the reference.
    QTest::newRow("sub-folder") << "data/scenes/act1/intro.qvt.bytes"
                                << "SceneDef" << QByteArray(R"(scene_title: "T")") << true
                                << QStringList {
                                       "T <- /data/scenes/intro.qvt:SceneDef:scene_title"
                                   };
    // The inner ".bytes" is dropped as well as the ending, so the name shrinks to harbour.qvt.
    QTest::newRow("twin form inside the name")
        << "data/scenes/harbour.bytes.qvt.txt"
        << "SceneDef" << QByteArray(R"(scene_title: "T")") << false
        << QStringList { "T <- /data/scenes/harbour.qvt:SceneDef:scene_title" };
    QTest::newRow("folder of the type, not of the file")
        << "data/misc/mara.ch_inst.txt"
        << "CharacterInstance" << QByteArray(R"(char_name: "Mara")") << false
        << QStringList { "Mara <- /data/chars/mara.ch_inst:CharacterInstance:char_name" };
    // The map's own name is not collected; the file loads and yields nothing.
    QTest::newRow("map without props")
        << "data/maps/empty.qvm.txt"
        << "MapDef" << QByteArray(R"(name: "Empty")") << false << QStringList();
    QTest::newRow("character variant")
        << "data/chars/v.cvf.txt"
        << "CharacterVariant" << QByteArray(R"(id: "v" crew_id: "c" name: "V")") << false
        << QStringList();
    // Without an open scene document there is no function library to consult.
    QTest::newRow("script call without a library")
        << "data/scenes/calls.qvt.txt"
        << "SceneDef" << QByteArray(R"(triggers { events { ops { functionName: "Show Message"
                             args { string_value: "Hello" } } } })")
        << false << QStringList();
}

void TestLocalizeFile::referencePrefix()
{
    QFETCH(QString, relative);
    QFETCH(QString, type);
    QFETCH(QByteArray, content);
    QFETCH(bool, binary);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QString source = relative;
    // writeContentFile expects a name ending in .txt and stores the binary form under .bytes,
    // while the row names the file as it lies on disk.
    if (binary)
        source.replace(QLatin1String(".bytes"), QLatin1String(".txt"));
    QVERIFY(writeContentFile(dir.path(), source, content.constData(), qPrintable(type), binary));
    ContentPackLocation location;
    location.rootPath = dir.path();
    // Has to agree with the form written above, since this flag decides how the file is parsed.
    location.binary = binary;
    // True is expected even for rows that yield no texts. The null last argument means that no
    // function library is at hand.
    QVERIFY(localizeFile(dir.filePath(relative), typeNamed(type), location, nullptr));
    QCOMPARE(catalogue(), expected);
    QCOMPARE(localizationErrors(), QString());
}

void TestLocalizeFile::failures()
{
    QTemporaryDir dir;
    const QString unknown = dir.filePath(QStringLiteral("data/misc/x.strings.txt"));
    // The type is what gets refused here: StringList is not among those localizeFile handles.
    writeFile(unknown, "");
    QVERIFY(
        !localizeFile(unknown, ruravor::StringList::descriptor(), ContentPackLocation(), nullptr));
    // An empty path counts as a file that cannot be loaded, and its message has nothing after the
    // colon.
    QVERIFY(
        !localizeFile(QString(), ruravor::ItemDef::descriptor(), ContentPackLocation(), nullptr));
    // A file of a type without texts still has to load.
    const QString topic = dir.filePath(QStringLiteral("data/topics/bad.topic.txt"));
    writeFile(topic, "idRef { id: ");
    QVERIFY(!localizeFile(topic, ruravor::Topic::descriptor(), ContentPackLocation(), nullptr));
    // The pack's form decides how a file is read, not the file's suffix.
    QVERIFY(writeContentFile(dir.path(), QStringLiteral("data/items/key.item.txt"),
                             R"(id: "key" closeupCaption: "Key")", "ItemDef", true));
    // The file was written in binary form, but the default location reads it as text, so loading
    // fails.
    const QString bytes = dir.filePath(QStringLiteral("data/items/key.item.bytes"));
    QVERIFY(!localizeFile(bytes, ruravor::ItemDef::descriptor(), ContentPackLocation(), nullptr));

    // The messages add up in the order of the calls. Passing the three paths to one arg() call
    // fills the places in a single pass, so a percent sign inside a path is not taken for a
    // placeholder.
    QCOMPARE(localizationErrors(),
             QStringLiteral("Localization error: unrecognized format: %1\n"
                            "File could not be loaded: \n\n"
                            "File could not be loaded: %2\n\n"
                            "File could not be loaded: %3\n\n")
                 .arg(unknown, topic, bytes));
    QVERIFY(localizedStrings().isEmpty());
}

QTEST_GUILESS_MAIN(TestLocalizeFile)
#include "tst_localizefile.moc"
