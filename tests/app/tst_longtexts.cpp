#include "chareditor.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "conversationeditor.h"
#include "conversationlinkitem.h"
#include "conversationmodel.h"
#include "conversationnodeitem.h"
#include "interactioneditor.h"
#include "longtextfield.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "topiceditordialog.h"

#include <functional>
#include <memory>

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

namespace {

// One unbroken line of a megabyte: the worst a text field can be given to lay out.
const QString Long = QString(1 << 20, QLatin1Char('w')) + QStringLiteral("END");

QString fieldText(QWidget *field)
{
    if (auto *edit = qobject_cast<QTextEdit *>(field))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
        return edit->toPlainText();
    return QString();
}

// An open editor showing the long text: the window that holds it, its field, and what the
// editor would store for the field now.
struct Opened
{
    std::unique_ptr<QWidget> window;
    QWidget *field = nullptr;
    std::function<QString()> stored;
};

} // namespace

// Every text field that shows a stored text opens at once on a megabyte of it, shows the
// beginning, says so, and keeps the stored text while unedited.
class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void longTextOpensAtOnceAndIsKept_data();
    void longTextOpensAtOnceAndIsKept();

private:
    Opened open(const QString &field);
    PropInstance *someProp() const;

    QTemporaryDir m_work;
    std::unique_ptr<MainWindow> m_window;
    ruravor::Topic m_topic;
    ruravor::PropInstance m_actor;
};

void TestLongTexts::initTestCase()
{
    const QString story = m_work.path() + "/packs/story";
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", m_work.path() + "/packs/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story));
    ruravor::Conversation conversation;
    conversation.mutable_idref()->set_id("long_talk");
    ruravor::ConversationNode *node = conversation.add_nodes();
    node->mutable_idref()->set_id("node_long");
    node->set_index(0);
    node->set_text(Long.toStdString());
    ruravor::ConversationLink *link = node->add_branches();
    link->set_responsetext(Long.toStdString());
    link->set_nextnodeindex(-1);
    conversation.add_roots()->set_nextnodeindex(0);
    writeFile(story + "/data/convos/long_talk.convo.txt", textOf(conversation));
    m_window = std::make_unique<MainWindow>(story);
    m_window->openContentPack(story, false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->getActiveScene()->openScene(
        ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    QVERIFY(someProp());
}

void TestLongTexts::cleanupTestCase()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

PropInstance *TestLongTexts::someProp() const
{
    for (PropInstance *prop : std::as_const(m_window->getMapView()->propInstances)) {
        if (prop && prop->instanceData)
            return prop;
    }
    return nullptr;
}

Opened TestLongTexts::open(const QString &field)
{
    Opened opened;
    if (field == "topic description") {
        m_topic.Clear();
        m_topic.mutable_idref()->set_id("long_topic");
        m_topic.set_description(Long.toStdString());
        auto *dialog = new TopicEditorDialog(&m_topic, QString(), m_window.get());
        opened.window.reset(dialog);
        dialog->show();
        opened.field = dialog->findChild<QWidget *>("descriptionTextEdit");
        opened.stored = [this] { return QString::fromStdString(m_topic.description()); };
    } else if (field.startsWith("conversation")) {
        ContentPackItem *item = nullptr;
        for (ContentPackItem *candidate :
             m_window->getContentPack()->getItems(ruravor::Conversation::descriptor()))
            if (candidate->id == "long_talk")
                item = candidate;
        if (!item)
            return opened;
        const QList<ConversationEditor *> before = m_window->findChildren<ConversationEditor *>();
        ConversationEditor::openConversation(item);
        ConversationEditor *editor = nullptr;
        for (ConversationEditor *candidate : m_window->findChildren<ConversationEditor *>())
            if (!before.contains(candidate))
                editor = candidate;
        if (!editor)
            return opened;
        opened.window.reset(editor);
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        ConversationModel *model = editor->conversationModel();
        QModelIndex index = model->index(0, 0, model->index(0, 0, model->index(0, 0)));
        if (field.endsWith("link text"))
            index = model->index(0, 0, index);
        editor->findChild<QTreeView *>("nodesTreeView")->setCurrentIndex(index);
        opened.field = editor->findChild<QWidget *>("dialogueTextEdit");
        opened.stored = [model, index, link = field.endsWith("link text")] {
            ConversationItem *item = model->itemFromIndex(index);
            if (link)
                return QString::fromStdString(
                    static_cast<ConversationLinkItem *>(item)->link->responsetext());
            return QString::fromStdString(static_cast<ConversationNodeItem *>(item)->node->text());
        };
    } else if (field == "inspection text" || field == "confirmation text") {
        PropInstance *prop = someProp();
        ruravor::InteractionBehaviorRoot *root = prop->instanceData->mutable_interactionroot();
        root->Clear();
        root->set_isenabled(true);
        if (field == "inspection text")
            root->mutable_inspectinteraction()->set_inspecttext(Long.toStdString());
        else
            root->mutable_transitionpoint()->set_confirmation_text(Long.toStdString());
        auto *editor = new InteractionEditor(prop, m_window.get());
        opened.window.reset(editor);
        editor->show();
        opened.field = editor->findChild<QWidget *>(
            field == "inspection text" ? "inspectText" : "transitionTextEdit");
        opened.stored = [editor, field] {
            if (editor->hasChanges())
                return QStringLiteral("changed");
            editor->buildInteractionBehavior();
            const ruravor::InteractionBehaviorRoot &built = *editor->behavior;
            return QString::fromStdString(field == "inspection text"
                                              ? built.inspectinteraction().inspecttext()
                                              : built.transitionpoint().confirmation_text());
        };
    } else if (field == "quest item description") {
        auto *item = new ruravor::ItemDef;
        item->set_id("long_item");
        item->set_type(ruravor::ItemType_QuestItem);
        item->mutable_uirep()->set_description(Long.toStdString());
        auto *editor =
            new QuestItemEditor(item, "long_item", m_window->getActiveProjectId(), m_window.get());
        opened.window.reset(editor);
        editor->show();
        opened.field = editor->findChild<QWidget *>("descriptionEdit");
    } else if (field == "character bio") {
        m_actor.Clear();
        ruravor::CharacterInstance *instance = m_actor.mutable_character_instance();
        instance->set_character_sheet_id("guard");
        instance->set_description_bio(Long.toStdString());
        auto *editor = new CharEditor(&m_actor, "Long Bio", m_window.get(), QString());
        opened.window.reset(editor);
        editor->show();
        opened.field = editor->findChild<QWidget *>("characterDescriptionTextEdit");
        opened.stored = [editor] {
            return QString::fromStdString(editor->getCharacterInstance()->description_bio());
        };
    }
    return opened;
}

void TestLongTexts::longTextOpensAtOnceAndIsKept_data()
{
    QTest::addColumn<QString>("field");
    for (const char *field :
         { "topic description", "conversation node text", "conversation link text",
           "inspection text", "confirmation text", "quest item description", "character bio" })
        QTest::newRow(field) << QString::fromLatin1(field);
}

void TestLongTexts::longTextOpensAtOnceAndIsKept()
{
    QFETCH(QString, field);
    QElapsedTimer clock;
    clock.start();
    Opened opened = open(field);
    QVERIFY(opened.window && opened.field);
    QVERIFY(QTest::qWaitForWindowExposed(opened.window.get()));
    opened.window->repaint();
    QCoreApplication::processEvents();
    const qint64 elapsed = clock.elapsed();
    // A slow text layout took minutes here: the bound catches that, not a busy machine.
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));

    const qsizetype shown = LongTextField::shownLength(opened.field);
    QCOMPARE(fieldText(opened.field), Long.left(shown));
    auto *note = opened.window->findChild<QLabel *>("longTextNote");
    QVERIFY(note && note->isVisible());
    QVERIFY2(note->text().contains(QLocale().toString(Long.size())), qPrintable(note->text()));
    if (opened.stored)
        QVERIFY(opened.stored() == Long);
    if (auto *editor = qobject_cast<ConversationEditor *>(opened.window.get())) {
        QVERIFY(!editor->isModified());
        editor->close();
    }
}

QTEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
