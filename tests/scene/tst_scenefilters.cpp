/*
 * Checks what the two scene tree filter proxies show for chosen groups and search words, how a
 * search text is split into words, and what the group box offers. A new SceneDocument with a fixed
 * set of names is built before each data row and deleted after it, so changes in one case don't
 * reach the next. The filter cases set a proxy up by hand, flatten what it shows into "Group/Row"
 * strings and compare the whole list, order included. The expected lists therefore depend on the
 * names in init and on the order they are added in.
 */
#include "appfixtures.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenecontentssortfilterproxymodel.h"
#include "scenedatamodel.h"
#include "scenedatasortfilterproxymodel.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenemodel.h"
#include "scenetreeview.h"
#include "triggerdata.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// The filters of both scene trees: a group chosen in the box and the words of the search box,
// as the proxies apply them to the document's models.
class TestSceneFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsShown_data();
    void rowsShown();
    void searchWords_data();
    void searchWords();
    void prefixBoxListsTheGroups();
    void renamedRowStaysUntilTheNextFilter();

private:
    SceneTestContext m_context;
    SceneDocument *m_scene = nullptr;
};

void TestSceneFilters::initTestCase()
{
    // The context is a member of the test object, so it outlives the documents that init builds
    // from its pack id and path.
    EditorContext::setInstance(&m_context);
}

void TestSceneFilters::init()
{
    m_scene = new SceneDocument(nullptr, { m_context.packId, m_context.packPath });
    // The order counts: rowsShown expects the triggers as added, not sorted, and the rename test
    // takes "Door North" as triggerAt(0).
    for (const char *name : { "Door North", "Gate", "Alarm" }) {
        ruravor::TsTriggerDef trigger;
        trigger.set_name(name);
        m_scene->addStoredTrigger(&trigger);
    }
    for (const char *name : { "door_open", "count" }) {
        auto *variable = new ruravor::TsVariant;
        variable->mutable_variableref_value()->set_name(name);
        variable->set_int_value(0);
        m_scene->names().addVariable(variable);
    }
    // Searching "tag" finds "tagged" but not "guard", which shows that a matching group name
    // doesn't bring in its rows.
    for (const char *tag : { "tagged", "guard" })
        m_scene->names().updateTagRefs({}, { tag }, nullptr, SceneNameUser::scene());
    // "alarm_raised" shares its word with the trigger "Alarm", so a search for "alarm" needs the
    // group choice to tell them apart.
    for (const char *event : { "alarm_raised", "Siren" })
        m_scene->sceneModel()->addEvent(event);
    auto *goal = new ruravor::SceneGoal;
    goal->set_name("Escape");
    m_scene->names().addGoal(goal);
    for (const char *name : { "Pier", "Doorway" }) {
        ruravor::RegionDef region;
        region.set_name(name);
        m_scene->mapObjects().addRegion(QVector3(1, 0, 1), &region, true);
    }
    ruravor::PathRoute route;
    route.set_name("Door Walk");
    m_scene->mapObjects().addPatrolRoute(&route);
}

void TestSceneFilters::cleanup()
{
    delete m_scene;
}

namespace {

// Every shown row as "Group" or "Group/Row", in the order shown.
template<typename Proxy> QStringList shownRows(Proxy &proxy)
{
    // Walks two levels, groups and their rows. A group without rows still gives one entry, its
    // bare name.
    QStringList rows;
    for (int group = 0; group < proxy.rowCount(); ++group) {
        const QModelIndex groupIndex = proxy.index(group, 0);
        rows.append(groupIndex.data().toString());
        for (int row = 0; row < proxy.rowCount(groupIndex); ++row)
            rows.append(groupIndex.data().toString() + QLatin1Char('/')
                        + proxy.index(row, 0, groupIndex).data().toString());
    }
    return rows;
}

// Uses a new proxy per call, so no filter carries over from an earlier case. The prefixes and
// words are assigned as plain fields, which tells the proxy nothing; invalidateFilter makes it
// test the rows against them. Texts are returned rather than indexes, because indexes would die
// with the local proxy.
template<typename Proxy>
QStringList filtered(QStandardItemModel *model, const QStringList &prefixes, const QString &text)
{
    Proxy proxy;
    proxy.setSourceModel(model);
    proxy.prefixes = prefixes;
    proxy.searchWords = SceneTreeView::searchWords(text);
    proxy.invalidateFilter();
    return shownRows(proxy);
}

} // namespace

// An empty prefixes list stands for all groups, and contents picks the model: false for the data
// tree, true for the contents tree.
void TestSceneFilters::rowsShown_data()
{
    QTest::addColumn<bool>("contents");
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("everything, in the model's order")
        << false << QStringList() << "" << QStringList { "Triggers",        "Triggers/Door North",
                                                         "Triggers/Gate",   "Triggers/Alarm",
                                                         "Variables",       "Variables/door_open",
                                                         "Variables/count", "Tags",
                                                         "Tags/tagged",     "Tags/guard",
                                                         "Events",          "Events/alarm_raised",
                                                         "Events/Siren",    "Goals",
                                                         "Goals/Escape" };
    QTest::newRow("one group") << false << QStringList { "Tags" } << ""
                               << QStringList { "Tags", "Tags/tagged", "Tags/guard" };
    // "tags" does not choose "Tags", whereas search words ignore case.
    QTest::newRow("a group name matches whole and by case")
        << false << QStringList { "tags" } << "" << QStringList();
    QTest::newRow("word in any case, other groups hidden")
        << false << QStringList() << "door"
        << QStringList { "Triggers", "Triggers/Door North", "Variables", "Variables/door_open" };
    QTest::newRow("a group shows through its own name, its rows by theirs")
        << false << QStringList() << "tag" << QStringList { "Tags", "Tags/tagged" };
    // The text splits into no words, so only the group choice is left to filter by.
    QTest::newRow("blanks only filter nothing")
        << false << QStringList { "Goals" } << "  \t " << QStringList { "Goals", "Goals/Escape" };
    // The trigger "Alarm" has the word but the wrong group, and "Siren" the right group but not
    // the word.
    QTest::newRow("group and word together") << false << QStringList { "Events" } << "alarm"
                                             << QStringList { "Events", "Events/alarm_raised" };
    // "door" alone would also keep "door_open"; "north" rules it out, and the Variables group goes
    // with it.
    QTest::newRow("every word must be found") << false << QStringList() << "  door   north "
                                              << QStringList { "Triggers", "Triggers/Door North" };
    QTest::newRow("no match hides all") << false << QStringList() << "zebra" << QStringList();
    QTest::newRow("contents: one group")
        << true << QStringList { "Regions" } << ""
        << QStringList { "Regions", "Regions/Pier", "Regions/Doorway" };
    QTest::newRow("contents: a word across groups")
        << true << QStringList() << "DOOR"
        << QStringList { "Regions", "Regions/Doorway", "Paths", "Paths/Door Walk" };
    // No actor is added in init, so the group has no row that could match and its own name has to.
    QTest::newRow("contents: an empty group shows through its name")
        << true << QStringList() << "actors" << QStringList { "Actors" };
}

void TestSceneFilters::rowsShown()
{
    QFETCH(bool, contents);
    QFETCH(QStringList, prefixes);
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    // The proxies are different types, so the choice is made between two template instances rather
    // than at run time inside filtered.
    if (contents)
        QCOMPARE(
            filtered<SceneContentsSortFilterProxyModel>(contentsRows(m_scene), prefixes, search),
            shown);
    else
        QCOMPARE(filtered<SceneDataSortFilterProxyModel>(dataRows(m_scene), prefixes, search),
                 shown);
}

void TestSceneFilters::searchWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blanks only") << " \t  " << QStringList();
    // A run of spaces and tabs counts as one separator, and those at the ends give no empty words:
    // two words come out, not more.
    QTest::newRow("runs of blanks around and between")
        << "  door \t  gate  " << QStringList { "door", "gate" };
    // An underscore does not separate words.
    QTest::newRow("one word") << "door_gate" << QStringList { "door_gate" };
}

void TestSceneFilters::searchWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(SceneTreeView::searchWords(text), words);
}

void TestSceneFilters::prefixBoxListsTheGroups()
{
    SceneContentsSortFilterProxyModel proxy;
    proxy.setSourceModel(contentsRows(m_scene));
    QComboBox box;
    // Filling must drop this entry. It becomes current as the first item of an empty box, before
    // the spy exists, so that change isn't recorded.
    box.addItem(QStringLiteral("stale"));
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    SceneTreeView::fillPrefixComboBox(&box, &proxy);
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries.append(box.itemText(i));
    // Actors and Interactable Props are listed although this document has no rows in them.
    QCOMPARE(entries, QStringList({ "<All>", "Actors", "Interactable Props", "Regions", "Paths" }));
    QCOMPARE(box.currentText(), QStringLiteral("<All>"));
    // "<All>" must become an empty list; passed on as a group name it would match no group.
    QVERIFY(SceneTreeView::prefixesOf(&box).isEmpty());
    // "<All>" becoming current is what runs the dock's filter update once.
    QCOMPARE(changed.last().at(0).toInt(), 0);
    // Index 3 is "Regions", counting "<All>" as 0.
    box.setCurrentIndex(3);
    QCOMPARE(SceneTreeView::prefixesOf(&box), QStringList { "Regions" });
}

// A changed text alone does not make the proxy drop a row: "Hatch" lacks "door" but stays listed
// until invalidateFilter tests the rows again.
void TestSceneFilters::renamedRowStaysUntilTheNextFilter()
{
    SceneDataSortFilterProxyModel proxy;
    proxy.setSourceModel(dataRows(m_scene));
    proxy.searchWords = { QStringLiteral("door") };
    proxy.invalidateFilter();
    // Rows added under an active search are tested as they arrive.
    for (const char *name : { "Back Door", "Gatehouse" }) {
        ruravor::TsTriggerDef trigger;
        trigger.set_name(name);
        m_scene->addStoredTrigger(&trigger);
    }
    QCOMPARE(shownRows(proxy).mid(0, 3),
             QStringList({ "Triggers", "Triggers/Door North", "Triggers/Back Door" }));

    // The model renames the trigger and its row follows.
    m_scene->renameTrigger(m_scene->sceneModel()->triggerAt(0)->objectId(),
                           QStringLiteral("Hatch"));
    QCOMPARE(shownRows(proxy).mid(0, 3),
             QStringList({ "Triggers", "Triggers/Hatch", "Triggers/Back Door" }));
    proxy.invalidateFilter();
    // Two entries are enough here, as "Hatch" stood ahead of "Back Door".
    QCOMPARE(shownRows(proxy).mid(0, 2), QStringList({ "Triggers", "Triggers/Back Door" }));
}

// Supplies the QApplication that the QComboBox needs. The moc include follows because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestSceneFilters)
#include "tst_scenefilters.moc"
