/*
 * Checks which game version GameVersionScan reports for a block of function calls: the highest
 * version among the called functions and those their parameter defaults call, and at least 1. The
 * fixture library is parsed once and indexed by name, then each data row parses its own block and
 * scans it, looking functions up through that index. The index points into the parsed library, so
 * the library must stay unchanged while rows run.
 */
#include "gameversionscan.h"
#include "ruravor.pb.h"

#include <google/protobuf/text_format.h>

#include <QHash>
#include <QtTest>

namespace {

// Functions of a fixture library, each with the version it was added in and the functions its
// parameters default to. "Loop*" and "Self" default to calls that lead back to themselves.
const char *const FixtureLibrary = R"(
functions { name: "Plain" }
functions { name: "New" game_version_added: 1.5 }
functions { name: "Older" game_version_added: 0.5 }
functions { name: "Step" game_version_added: 1.2 }
functions { name: "Defaulted" params { name: "a" typeName: "Int" defaultValue { call_value { functionName: "Step" } } } }
functions { name: "Chain" params { name: "a" typeName: "Int" defaultValue { call_value { functionName: "Defaulted" } } } }
functions { name: "PlainDefault" params { name: "a" typeName: "Int" defaultValue { int_value: 4 } } }
functions { name: "LoopA" params { name: "a" typeName: "Int" defaultValue { call_value { functionName: "LoopB" } } } }
functions { name: "LoopB" game_version_added: 1.3 params { name: "b" typeName: "Int" defaultValue { call_value { functionName: "LoopA" } } } }
functions { name: "Self" game_version_added: 1.1 params { name: "a" typeName: "Int" defaultValue { call_value { functionName: "Self" } } } }
functions { name: "Unknown" params { name: "a" typeName: "Int" defaultValue { call_value { functionName: "Missing" } } } }
)";

} // namespace

class TestGameVersionScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blockVersion_data();
    void blockVersion();

private:
    // Owns the messages m_functions points to. Declared before it, so it is destroyed after it.
    ruravor::TsLibrary m_library;
    QHash<QString, const ruravor::TsFunction *> m_functions;
};

void TestGameVersionScan::initTestCase()
{
    // A failure here keeps the data rows from running at all.
    QVERIFY(google::protobuf::TextFormat::ParseFromString(FixtureLibrary, &m_library));
    // Taken by reference: the address of a loop copy would dangle after its pass.
    for (const ruravor::TsFunction &function : m_library.functions())
        m_functions.insert(QString::fromStdString(function.name()), &function);
}

void TestGameVersionScan::blockVersion_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<float>("version");

    QTest::newRow("empty block") << QByteArray() << 1.0f;
    QTest::newRow("plain function") << QByteArray("ops { functionName: \"Plain\" }") << 1.0f;
    QTest::newRow("newer function") << QByteArray("ops { functionName: \"New\" }") << 1.5f;
    // Older has version 0.5, which the floor raises to 1.
    QTest::newRow("below 1 counts 1") << QByteArray("ops { functionName: \"Older\" }") << 1.0f;
    // New, at 1.5, stands between Step at 1.2 and Plain with none, so neither the first nor the
    // last call decides.
    QTest::newRow("highest of several")
        << QByteArray("ops { functionName: \"Step\" } ops { functionName: \"New\" } ops { "
                      "functionName: \"Plain\" }")
        << 1.5f;
    // The lookup finds no "new" and returns null, which adds nothing to the floor of 1.
    QTest::newRow("name compared exactly") << QByteArray("ops { functionName: \"new\" }") << 1.0f;
    QTest::newRow("default value call")
        << QByteArray("ops { functionName: \"Defaulted\" }") << 1.2f;
    // Chain defaults to Defaulted, which defaults to Step: the 1.2 is found two calls down.
    QTest::newRow("default chain") << QByteArray("ops { functionName: \"Chain\" }") << 1.2f;
    QTest::newRow("plain default value")
        << QByteArray("ops { functionName: \"PlainDefault\" }") << 1.0f;
    // Counting the argument's call to New would give 1.5.
    QTest::newRow("argument calls do not count")
        << QByteArray("ops { functionName: \"Plain\" args { call_value { functionName: \"New\" } "
                      "} }")
        << 1.0f;
    // LoopA has no version of its own; the 1.3 comes from LoopB, whose default leads back to
    // LoopA.
    QTest::newRow("cycle entered at its start")
        << QByteArray("ops { functionName: \"LoopA\" }") << 1.3f;
    QTest::newRow("cycle entered at its end")
        << QByteArray("ops { functionName: \"LoopB\" }") << 1.3f;
    // One scan meets the cycle three times, from both ends.
    QTest::newRow("cycle twice in one block")
        << QByteArray("ops { functionName: \"LoopA\" } ops { functionName: \"LoopB\" } ops { "
                      "functionName: \"LoopA\" }")
        << 1.3f;
    QTest::newRow("function defaulting to itself")
        << QByteArray("ops { functionName: \"Self\" }") << 1.1f;
    QTest::newRow("default to a missing function")
        << QByteArray("ops { functionName: \"Unknown\" }") << 1.0f;
}

void TestGameVersionScan::blockVersion()
{
    QFETCH(QByteArray, block);
    QFETCH(float, version);

    ruravor::TsBlock parsed;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(block.toStdString(), &parsed));
    // A new scan for each row, so no row depends on what an earlier one looked up.
    GameVersionScan scan([this](const QString &name) { return m_functions.value(name, nullptr); });
    QCOMPARE(scan.blockVersion(parsed), version);
}

// Nothing here needs an application object or an event loop.
QTEST_APPLESS_MAIN(TestGameVersionScan)
#include "tst_gameversionscan.moc"
