#include "addtopicrefdialog.h"
#include "appfixtures.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "conversationfixture.h"
#include "dialogscript.h"
#include "documentregistry.h"
#include "longtextfield.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "modalwatcher.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "storydataview.h"
#include "testfiles.h"
#include "topicdocument.h"
#include "topiceditordialog.h"
#include "topicrefdelegate.h"
#include "topicrefmodel.h"

#include <google/protobuf/text_format.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

QStringList listOf(const google::protobuf::RepeatedPtrField<std::string> &values)
{
    QStringList list;
    for (const std::string &value : values)
        list << QString::fromStdString(value);
    return list;
}

void pressOk(QWidget *dialog)
{
    auto *box = child<QDialogButtonBox>(dialog, "buttonBox");
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// The Story Data dock's row showing that name, or an invalid index.
QModelIndex storyRow(QTreeView *tree, const QString &name)
{
    QAbstractItemModel *model = tree->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 2);
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

} // namespace

class TestTopicEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void topicsFromTheWindow();
    void openTopicSavesIntoItem_data();
    void openTopicSavesIntoItem();
    void savesToItsOwnFile_data();
    void savesToItsOwnFile();
    void newTopicOntoAnotherAsks_data();
    void newTopicOntoAnotherAsks();
    void fileGoneSinceOpeningAsks_data();
    void fileGoneSinceOpeningAsks();
    void refusals_data();
    void refusals();
    void keywords_data();
    void keywords();
    void descriptionKeptAsWritten();
    void imageRemoval_data();
    void imageRemoval();
    void variableRemoval();
    void cancelAsksWhenModified();
    void saveChangesOnCloseSaves();
    void titleNamesTheTopicAndItsEdits();
    void addImage_data();
    void addImage();
    void returnInALineAccepts_data();
    void returnInALineAccepts();
    void undoAndAFailedSave();
    void recoveredTopicSavesWithoutAFalseQuestion();
    void topicReferenceTable();
    void addTopicReferenceDialog();

private:
    QString story() const { return m_work->path() + "/packs/story"; }
    QString topics() const { return story() + "/data/topics/"; }
    ContentPackItem *topicItem(const QString &id) const;
    // The story as a binary pack: its project file in the binary form, opened again.
    void makeStoryBinary();

    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestTopicEditor::makeStoryBinary()
{
    ruravor::ProjectDef project;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story() + "/project.cpack.txt").toStdString(), &project));
    QVERIFY(writeFile(story() + "/project.cpack.bytes", binaryOf(project)));
    QVERIFY(QFile::remove(story() + "/project.cpack.txt"));
    m_window->openContentPack(story(), false);
    QVERIFY(ContentPackRegistry()->value(m_window->getActiveProjectId()).binary);
}

void TestTopicEditor::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", m_work->path() + "/packs/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    for (const char *name : { "a", "b", "c" }) {
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QDir().mkpath(story() + "/art/topics");
        QVERIFY(image.save(story() + "/art/topics/" + name + ".png"));
    }
    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
}

void TestTopicEditor::cleanup()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_work.reset();
}

ContentPackItem *TestTopicEditor::topicItem(const QString &id) const
{
    for (ContentPackItem *item : m_window->getContentPack()->getItems(ruravor::Topic::descriptor()))
        if (item->id == id)
            return item;
    return nullptr;
}

void TestTopicEditor::topicsFromTheWindow()
{
    // New Topic stands in the File menu and in the Story Data dock's menu.
    QAction *command = windowAction(*m_window, "actionNew_Topic");
    QVERIFY(m_window->findChild<QMenu *>(QStringLiteral("menuFile"))->actions().contains(command));
    auto *dock = m_window->findChild<StoryDataView *>();
    QVERIFY(dock);
    QMenu *dockMenu = child<QToolButton>(dock, "filterToolButton")->menu();
    QStringList dockCommands;
    for (const QAction *action : dockMenu->actions())
        dockCommands << action->text();
    QVERIFY2(dockCommands.contains(QStringLiteral("New Topic")),
             qPrintable(dockCommands.join(',')));

    // Asked for its title first, as a conversation for its name: the editor opens with it, and
    // the id and file are made of it.
    QString id;
    QString title;
    {
        DialogScript script(
            { DialogScript::typeAndAccept(QStringLiteral("Harbour Master")), [&](QWidget *modal) {
                 auto *dialog = qobject_cast<TopicEditorDialog *>(modal);
                 QVERIFY(dialog);
                 id = child<QLineEdit>(dialog, "idLineEdit")->text();
                 title = child<QLineEdit>(dialog, "titleLineEdit")->text();
                 pressOk(dialog);
             } });
        command->trigger();
        QVERIFY(script.done());
    }
    QCOMPARE(id, QStringLiteral("harbour_master"));
    QCOMPARE(title, QStringLiteral("Harbour Master"));
    const QString file = topics() + id + ".topic.txt";
    ruravor::Topic saved = readMessageFile<ruravor::Topic>(file);
    QCOMPARE(saved.title(), std::string("Harbour Master"));
    QCOMPARE(QString::fromStdString(saved.idref().id()), id);

    // The dock lists it; a double click opens it, and the save shows under the new title.
    auto *tree = child<QTreeView>(dock, "treeView");
    const QModelIndex row = storyRow(tree, QStringLiteral("Harbour Master"));
    QVERIFY(row.isValid());
    QVERIFY(storyRow(tree, QStringLiteral("The Docks")).isValid());
    QString shownTitle;
    {
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<TopicEditorDialog *>(modal);
            if (!dialog)
                return;
            auto *title = child<QLineEdit>(dialog, "titleLineEdit");
            shownTitle = title->text();
            title->selectAll();
            QTest::keyClicks(title, "Harbour Mistress");
            pressOk(dialog);
        });
        tree->scrollTo(row);
        // The press that a real double click starts with, then the double click.
        const QPoint at = tree->visualRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    }
    QCOMPARE(shownTitle, QStringLiteral("Harbour Master"));
    saved = readMessageFile<ruravor::Topic>(file);
    QCOMPARE(saved.title(), std::string("Harbour Mistress"));
    QCOMPARE(QString::fromStdString(saved.idref().id()), id);
    const QModelIndex renamed = storyRow(tree, QStringLiteral("Harbour Mistress"));
    QVERIFY(renamed.isValid());
    QVERIFY(!storyRow(tree, QStringLiteral("Harbour Master")).isValid());

    // Delete Asset removes the topic's file.
    tree->setCurrentIndex(renamed);
    QAction *remove = dock->findChild<QAction *>(QStringLiteral("actionDelete_Asset"));
    QVERIFY(remove && remove->isEnabled());
    {
        BoxAnswers answers({ "Yes" });
        remove->trigger();
        QCOMPARE(answers.seen.size(), 1);
    }
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!storyRow(tree, QStringLiteral("Harbour Mistress")).isValid());
}

void TestTopicEditor::openTopicSavesIntoItem_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text") << false;
    QTest::newRow("binary") << true;
}

void TestTopicEditor::openTopicSavesIntoItem()
{
    QFETCH(bool, binary);
    ContentPackItem *item = topicItem("dockside");
    QVERIFY(item);
    if (binary) {
        // The topic in the binary form too: a binary pack reads no other.
        QVERIFY(item->ensureLoaded());
        const QString text = item->getFilePath();
        QVERIFY(writeFile(text.chopped(4) + ".bytes", binaryOf(*item->message)));
        QVERIFY(QFile::remove(text));
        makeStoryBinary();
        item = topicItem("dockside");
        QVERIFY(item);
    }
    QVERIFY(item->ensureLoaded());
    const std::string id = static_cast<const ruravor::Topic *>(item->message)->idref().id();
    const QString oldFile = item->getFilePath();
    std::unique_ptr<BoxAnswers> after;
    ModalDriver driver([&](QWidget *modal) {
        auto *title = child<QLineEdit>(modal, "titleLineEdit");
        QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(title, "Night Docks");
        after = std::make_unique<BoxAnswers>();
        pressOk(modal);
    });
    QStringList filesBefore = fileTree(story());
    QCOMPARE(TopicEditorDialog::openTopic(item, m_window.data()), int(QDialog::Accepted));
    // The example's file is named apart from its id: the topic goes back into that file, in
    // the pack's form, and nothing is renamed or asked.
    const QString written = oldFile;
    QCOMPARE(written.endsWith(".topic.bytes"), binary);
    QCOMPARE(fileTree(story()), filesBefore);
    QCOMPARE(readMessageFile<ruravor::Topic>(written).title(), std::string("Night Docks"));
    QCOMPARE(readMessageFile<ruravor::Topic>(written).idref().id(), id);
    QVERIFY(after);
    QVERIFY2(after->seen.isEmpty(), qPrintable(after->seen.join('\n')));
    item = topicItem("dockside");
    QVERIFY(item && item->ensureLoaded());
    QCOMPARE(static_cast<const ruravor::Topic *>(item->message)->title(),
             std::string("Night Docks"));
}

void TestTopicEditor::savesToItsOwnFile_data()
{
    QTest::addColumn<QString>("file"); // below the topics folder
    QTest::newRow("sub-folder") << "sub/pier.topic.txt";
    QTest::newRow("dots in the name") << "pier.night.topic.txt";
    QTest::newRow("blanks, apostrophe, mixed case") << "Harbor Master's Pier.topic.txt";
    QTest::newRow("binary pack") << "sub/pier.topic.bytes";
}

// A topic is written once, into the file it came from, however that file is named.
void TestTopicEditor::savesToItsOwnFile()
{
    QFETCH(QString, file);
    ruravor::Topic stored;
    stored.mutable_idref()->set_id("65f2a1c0643431a51c0001ff");
    stored.set_title("Pier");
    stored.set_topictype(ruravor::TopicType_Place);
    const bool binary = file.endsWith(".bytes");
    if (binary)
        makeStoryBinary();
    if (binary)
        writeFile(topics() + file, QByteArray::fromStdString(stored.SerializeAsString()));
    else
        writeFile(topics() + file, textOf(stored));
    m_window->refreshStoryDataView();
    ContentPackItem *item = nullptr;
    for (ContentPackItem *candidate :
         m_window->getContentPack()->getItems(ruravor::Topic::descriptor()))
        if (candidate->getFilePath().endsWith(file))
            item = candidate;
    QVERIFY(item);
    const QStringList filesBefore = fileTree(story());
    std::unique_ptr<BoxAnswers> after;
    ModalDriver driver([&](QWidget *modal) {
        auto *title = child<QLineEdit>(modal, "titleLineEdit");
        QTest::keyClicks(title, " at night");
        after = std::make_unique<BoxAnswers>();
        pressOk(modal);
    });
    QCOMPARE(TopicEditorDialog::openTopic(item, m_window.data()), int(QDialog::Accepted));
    QVERIFY(after && after->seen.isEmpty());
    QCOMPARE(fileTree(story()), filesBefore);
    QCOMPARE(readMessageFile<ruravor::Topic>(topics() + file).title(),
             std::string("Pier at night"));
}

void TestTopicEditor::newTopicOntoAnotherAsks_data()
{
    QTest::addColumn<QString>("other"); // the file already in the topics folder
    QTest::addColumn<QString>("answer");
    QTest::newRow("same name, Cancel") << "pier.topic.txt"
                                       << "Cancel";
    QTest::newRow("same name, Replace") << "pier.topic.txt"
                                        << "Replace";
    QTest::newRow("other letter case") << "Pier.topic.txt"
                                       << "Cancel";
    QTest::newRow("other form") << "pier.topic.bytes"
                                << "Replace";
}

// A new topic whose name builds to the output of another topic's file asks first, naming that
// topic and its file; Cancel writes nothing.
void TestTopicEditor::newTopicOntoAnotherAsks()
{
    QFETCH(QString, other);
    QFETCH(QString, answer);
    ruravor::Topic existing;
    existing.mutable_idref()->set_id("pier");
    existing.set_title("Old Pier");
    writeFile(topics() + other,
              other.endsWith(".bytes") ? QByteArray::fromStdString(existing.SerializeAsString())
                                       : textOf(existing));
    const QStringList filesBefore = fileTree(story());
    const QByteArray before = readFile(topics() + other);
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("pier");
    topic.set_title("New Pier");
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    dialog.show();
    BoxAnswers answers({ answer });
    pressOk(&dialog);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen.first().startsWith("Replace Topic | Saving the Topic \"pier\"")
                 && answers.seen.first().contains("data/topics/" + other),
             qPrintable(answers.seen.first()));
    if (answer == "Cancel") {
        QVERIFY(dialog.isVisible());
        QCOMPARE(fileTree(story()), filesBefore);
        QCOMPARE(readFile(topics() + other), before);
        BoxAnswers discard({ "Discard" });
        dialog.reject();
        return;
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // One file of that name is left: the new topic's.
    QCOMPARE(fileTree(topics()).filter(
                 QRegularExpression("^pier\\.", QRegularExpression::CaseInsensitiveOption)),
             QStringList({ "pier.topic.txt" }));
    QCOMPARE(readMessageFile<ruravor::Topic>(topics() + "pier.topic.txt").title(),
             std::string("New Pier"));
}

void TestTopicEditor::fileGoneSinceOpeningAsks_data()
{
    QTest::addColumn<bool>("secondOk");
    QTest::newRow("OK") << false;
    // The rest of a double click: it saves nothing and asks nothing, the first answer stands.
    QTest::newRow("a second OK while the question is open") << true;
}

// The topic's file renamed away while the editor was open: OK asks before it writes the old
// topic back, and Cancel writes nothing.
void TestTopicEditor::fileGoneSinceOpeningAsks()
{
    QFETCH(bool, secondOk);
    ContentPackItem *item = topicItem("dockside");
    QVERIFY(item);
    const QString file = item->getFilePath();
    const QString moved = topics() + "renamed.topic.txt";
    QStringList seen;
    ModalDriver driver([&](QWidget *modal) {
        QVERIFY(QFile::rename(file, moved));
        QTest::keyClicks(child<QLineEdit>(modal, "titleLineEdit"), " again");
        {
            DialogScript boxes({ [modal, secondOk](QWidget *box) {
                if (secondOk)
                    pressOk(modal);
                DialogScript::press("Cancel")(box);
            } });
            pressOk(modal);
            seen = boxes.texts();
        }
        QVERIFY(modal->isVisible());
        BoxAnswers discard({ "Discard" });
        static_cast<QDialog *>(modal)->reject();
    });
    QCOMPARE(TopicEditorDialog::openTopic(item, m_window.data()), int(QDialog::Rejected));
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().startsWith("File Changed on Disk: ")
                 && seen.first().contains("renamed or deleted"),
             qPrintable(seen.first()));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(readMessageFile<ruravor::Topic>(moved).title(), std::string("The Docks"));
}

void TestTopicEditor::undoAndAFailedSave()
{
    ContentPackItem *item = topicItem("dockside");
    QVERIFY(item);
    const QString file = item->getFilePath();
    const QByteArray before = readFile(file);
    QStringList seen;
    QStringList details;
    ModalDriver driver([&](QWidget *modal) {
        auto *title = child<QLineEdit>(modal, "titleLineEdit");
        title->setFocus();
        title->end(false);
        QTest::keyClicks(title, " at night");
        QTRY_VERIFY(modal->isWindowModified());
        // The keys in the field take the document's step back and forward as a whole.
        QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(title->text(), QStringLiteral("The Docks"));
        QTRY_VERIFY(!modal->isWindowModified());
        QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(title->text(), QStringLiteral("The Docks at night"));
        QTRY_VERIFY(modal->isWindowModified());
        {
            SaveFailure failure(QStringLiteral("read-only"), file);
            if (!failure.ready()) {
                BoxAnswers discard({ "Discard" });
                static_cast<QDialog *>(modal)->reject();
                return;
            }
            BoxAnswers answers({ "OK" });
            pressOk(modal);
            seen = answers.seen;
            details = answers.details;
            QVERIFY(modal->isVisible());
            QCOMPARE(readFile(file), before);
        }
        BoxAnswers discard({ "Discard" });
        static_cast<QDialog *>(modal)->reject();
    });
    QCOMPARE(TopicEditorDialog::openTopic(item, m_window.data()), int(QDialog::Rejected));
    if (seen.isEmpty())
        QSKIP("cannot make a folder read-only here");
    QCOMPARE(seen, QStringList({ "Duskwirel Editor Error | The topic could not be saved." }));
    QVERIFY2(details.first().startsWith(QDir::toNativeSeparators(file) + "\nReason: ")
                 && details.first().contains(
                     QRegularExpression("(Read-only file system|Permission denied)")),
             qPrintable(details.first()));
    QCOMPARE(readFile(file), before);
}

void TestTopicEditor::recoveredTopicSavesWithoutAFalseQuestion()
{
    ContentPackItem *item = topicItem("dockside");
    QVERIFY(item);
    const QString file = QDir::cleanPath(item->getFilePath());
    // The copy a crashed editor left: the file as it was, and a new title.
    RecoveryCopy copy;
    {
        TopicDocument crashed;
        crashed.setPack(item->packId);
        QString why;
        QVERIFY2(crashed.load(file, &why), qPrintable(why));
        crashed.setField(TopicDocument::Title, QStringLiteral("Night Docks"));
        copy.kind = crashed.kind();
        copy.packId = item->packId;
        copy.parts = crashed.recovery()->takeSnapshot();
    }
    QString why;
    QVERIFY2(DocumentRegistry::instance()->recover(copy, &why), qPrintable(why));
    // Beside the window, not modal over it.
    QPointer<TopicEditorDialog> dialog;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *shown = qobject_cast<TopicEditorDialog *>(widget); shown && shown->isVisible())
            dialog = shown;
    }
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal() && !QApplication::activeModalWidget());
    QCOMPARE(child<QLineEdit>(dialog, "titleLineEdit")->text(), QStringLiteral("Night Docks"));
    QTRY_VERIFY(dialog->isWindowModified());
    QStringList seen;
    {
        BoxAnswers answers;
        pressOk(dialog);
        seen = answers.seen;
    }
    QTRY_VERIFY(!dialog);
    // No "File Changed on Disk": the file is as the copy recorded it.
    QCOMPARE(seen, QStringList());
    QCOMPARE(readMessageFile<ruravor::Topic>(file).title(), std::string("Night Docks"));
}

void TestTopicEditor::refusals_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("title");
    QTest::newRow("read-only pack") << "fine" << true << "Read-Only Content Pack";
    QTest::newRow("parent folder") << "../x" << false << "Invalid Topic ID";
    QTest::newRow("slash") << "a/b" << false << "Invalid Topic ID";
    QTest::newRow("empty") << "" << false << "";
}

void TestTopicEditor::refusals()
{
    QFETCH(QString, id);
    QFETCH(bool, readOnly);
    QFETCH(QString, title);
    (*ContentPackRegistry())[m_window->getActiveProjectId()].readOnly = readOnly;
    const QStringList before = fileTree(m_work->path());
    // The id field is read-only: a bad id comes from the file the topic was read from.
    ruravor::Topic topic;
    if (!id.isEmpty())
        topic.mutable_idref()->set_id(id.toStdString());
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    dialog.show();
    QVERIFY(!child<QLineEdit>(&dialog, "idLineEdit")->isEnabled());
    BoxAnswers answers;
    pressOk(&dialog);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen.first().startsWith(title + " | "), qPrintable(answers.seen.first()));
    if (id.isEmpty())
        QVERIFY(answers.seen.first().contains("requires an id"));
    // The dialog stays open with the edits; nothing is written.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(fileTree(m_work->path()), before);
}

void TestTopicEditor::keywords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("keywords");
    QTest::newRow("trimmed") << " pier , night watch,guard"
                             << QStringList({ "pier", "night watch", "guard" });
    QTest::newRow("double comma") << "a,,b" << QStringList({ "a", "b" });
    QTest::newRow("blank part") << "a, " << QStringList({ "a", "" });
    QTest::newRow("none") << "" << QStringList();
}

void TestTopicEditor::keywords()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, keywords);
    ruravor::Topic topic;
    topic.add_keywords("x");
    topic.add_keywords("y");
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    auto *edit = child<QLineEdit>(&dialog, "keywordsLineEdit");
    QCOMPARE(edit->text(), QStringLiteral("x, y"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    QCOMPARE(listOf(topic.keywords()), keywords);
}

void TestTopicEditor::descriptionKeptAsWritten()
{
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("marked");
    topic.set_description("<b>bold</b> & <i>plain</i>");
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    dialog.show();
    QCOMPARE(child<LongTextField>(&dialog, "descriptionTextEdit")->toPlainText(),
             QStringLiteral("<b>bold</b> & <i>plain</i>"));
    pressOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(readMessageFile<ruravor::Topic>(topics() + "marked.topic.txt").description(),
             std::string("<b>bold</b> & <i>plain</i>"));
}

void TestTopicEditor::imageRemoval_data()
{
    QTest::addColumn<int>("nexts");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("counter");
    QTest::newRow("first") << 0 << QStringList({ "/topics/c.png", "/topics/b.png" }) << "1/2";
    QTest::newRow("second") << 1 << QStringList({ "/topics/a.png", "/topics/c.png" }) << "1/2";
    QTest::newRow("last") << 2 << QStringList({ "/topics/a.png", "/topics/b.png" }) << "2/2";
}

void TestTopicEditor::imageRemoval()
{
    QFETCH(int, nexts);
    QFETCH(QStringList, left);
    QFETCH(QString, counter);
    ruravor::Topic topic;
    for (const char *name : { "/topics/a.png", "/topics/b.png", "/topics/c.png" })
        topic.add_images(name);
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    dialog.show();
    auto *label = child<QLabel>(&dialog, "currentImageLabel");
    QCOMPARE(label->text(), QStringLiteral("1/3"));
    // Previous and Next are enabled only where there is an image to go to.
    auto *prev = child<QAbstractButton>(&dialog, "prevImageButton");
    auto *next = child<QAbstractButton>(&dialog, "nextImageButton");
    const auto enabled = [&] {
        return QStringLiteral("%1 %2").arg(prev->isEnabled()).arg(next->isEnabled());
    };
    QCOMPARE(enabled(), QStringLiteral("0 1"));
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(enabled(), QStringLiteral("1 1"));
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(enabled(), QStringLiteral("1 0"));
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(prev, Qt::LeftButton);
    // Previous on the first image stays there; Next goes on to the wanted one.
    QTest::mouseClick(child<QAbstractButton>(&dialog, "prevImageButton"), Qt::LeftButton);
    for (int i = 0; i < nexts + 1; ++i)
        QTest::mouseClick(child<QAbstractButton>(&dialog, "nextImageButton"), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("%1/3").arg(std::min(nexts + 2, 3)));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(child<QAbstractButton>(&dialog, "prevImageButton"), Qt::LeftButton);
    for (int i = 0; i < nexts; ++i)
        QTest::mouseClick(child<QAbstractButton>(&dialog, "nextImageButton"), Qt::LeftButton);
    auto *remove = child<QAbstractButton>(&dialog, "removeImageButton");
    QVERIFY(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(listOf(topic.images()), left);
    QCOMPARE(label->text(), counter);

    // Without images the counter is empty and there is nothing to remove or go to.
    ruravor::Topic bare;
    TopicEditorDialog empty(&bare, QString(), m_window.data(), m_window.data());
    QVERIFY(child<QLabel>(&empty, "currentImageLabel")->text().isEmpty());
    for (const char *name : { "removeImageButton", "prevImageButton", "nextImageButton" })
        QVERIFY2(!child<QAbstractButton>(&empty, name)->isEnabled(), name);
    BoxAnswers discard({ "Discard" });
    dialog.reject();
}

void TestTopicEditor::variableRemoval()
{
    ruravor::Topic topic;
    for (const char *name : { "a", "b", "c" }) {
        ruravor::TsParam *variable = topic.add_variables();
        variable->set_name(name);
        variable->set_typename_("int");
    }
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    auto *list = child<QListWidget>(&dialog, "scopedVariablesList");
    auto *remove = child<QAbstractButton>(&dialog, "removeTopicVariableBtn");
    // The section is hidden; the list still follows the topic.
    QVERIFY(list->isHidden());
    remove->click(); // nothing selected: nothing happens
    QCOMPARE(topic.variables_size(), 3);
    list->item(0)->setSelected(true);
    remove->click();
    QStringList names;
    for (const ruravor::TsParam &variable : topic.variables())
        names << QString::fromStdString(variable.name());
    QCOMPARE(names, QStringList({ "c", "b" }));
    // Each entry still names the index of its variable.
    for (int row = 0; row < list->count(); ++row) {
        const int index = list->item(row)->data(TopicEditorDialog::VariableIndexRole).toInt();
        QCOMPARE(QString::fromStdString(topic.variables(index).name()), list->item(row)->text());
    }
    BoxAnswers discard({ "Discard" });
    dialog.reject();
}

void TestTopicEditor::titleNamesTheTopicAndItsEdits()
{
    ruravor::Topic topic;
    topic.set_title("Pier Talk");
    topic.mutable_idref()->set_id("pier");
    TopicEditorDialog dialog(&topic, QString("pier"), m_window.data(), m_window.data());
    dialog.show();
    // "<editor> - <document>", with the modified mark where Qt puts it.
    QCOMPARE(dialog.windowTitle(), QString("Topic Editor - Pier Talk[*]"));
    QVERIFY(!dialog.isWindowModified());
    auto *title = child<QLineEdit>(&dialog, "titleLineEdit");
    title->setFocus();
    title->end(false);
    QTest::keyClicks(title, "s");
    QTRY_COMPARE(dialog.windowTitle(), QString("Topic Editor - Pier Talks[*]"));
    QVERIFY(dialog.isWindowModified());
    QTest::keyClick(title, Qt::Key_Backspace);
    QTRY_VERIFY(!dialog.isWindowModified());
    // Without a title, the identification names it.
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Delete);
    QTRY_COMPARE(dialog.windowTitle(), QString("Topic Editor - pier[*]"));
    BoxAnswers answers({ "Discard" });
    dialog.reject();
}

void TestTopicEditor::cancelAsksWhenModified()
{
    ruravor::Topic topic;
    topic.set_subtitle("Pier");
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    dialog.show();
    {
        BoxAnswers none;
        dialog.reject();
        QVERIFY(none.seen.isEmpty());
    }
    // An edit taken back changes nothing.
    dialog.show();
    auto *subtitle = child<QLineEdit>(&dialog, "subtitleLineEdit");
    subtitle->setFocus();
    subtitle->end(false);
    QTest::keyClicks(subtitle, "x");
    QTest::keyClick(subtitle, Qt::Key_Backspace);
    QVERIFY(!dialog.isModified());
    {
        BoxAnswers none;
        dialog.reject();
        QVERIFY(none.seen.isEmpty());
    }
    dialog.show();
    subtitle->end(false);
    QTest::keyClicks(subtitle, "x");
    {
        BoxAnswers answers({ "Cancel" });
        dialog.reject();
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY2(answers.seen.first().startsWith(
                     "Confirm Discard | Are you sure you want to discard unsaved changes to the "
                     "topic"),
                 qPrintable(answers.seen.first()));
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(topic.subtitle(), std::string("Pierx"));
    BoxAnswers answers({ "Discard" });
    dialog.reject();
    QVERIFY(!dialog.isVisible());
}

// Save Changes in the close question is OK: the topic is written, then the dialog closes;
// without an id it is told so and stays open.
void TestTopicEditor::saveChangesOnCloseSaves()
{
    const QStringList filesBefore = fileTree(story());
    for (const char *id : { "", "harbour" }) {
        ruravor::Topic topic;
        topic.mutable_idref()->set_id(id);
        topic.set_subtitle("Pier");
        TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
        dialog.show();
        auto *subtitle = child<QLineEdit>(&dialog, "subtitleLineEdit");
        subtitle->setFocus();
        subtitle->end(false);
        QTest::keyClicks(subtitle, "x");
        BoxAnswers answers({ "Save Changes", "OK" });
        dialog.reject();
        if (!*id) {
            QCOMPARE(answers.seen.size(), 2);
            QVERIFY2(answers.seen.at(1).contains("requires an id"), qPrintable(answers.seen.at(1)));
            QVERIFY(dialog.isVisible());
            QCOMPARE(fileTree(story()), filesBefore);
            BoxAnswers discard({ "Discard" });
            dialog.reject();
            continue;
        }
        QVERIFY2(answers.seen.size() == 1, qPrintable(answers.seen.join('\n')));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(readMessageFile<ruravor::Topic>(topics() + "harbour.topic.txt").subtitle(),
                 std::string("Pierx"));
    }
}

void TestTopicEditor::addImage_data()
{
    QTest::addColumn<QString>("picked"); // below the work folder; empty: cancelled
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("box");
    QTest::newRow("in the art folder")
        << "packs/story/art/topics/b.png" << QStringList({ "/topics/b.png" }) << QString();
    QTest::newRow("outside the pack") << "elsewhere/b.png" << QStringList() << "Add Image | ";
    QTest::newRow("another pack's art")
        << "packs/base/art/b.png" << QStringList() << "Add Image | ";
    QTest::newRow("cancelled") << QString() << QStringList() << QString();
}

void TestTopicEditor::addImage()
{
    QFETCH(QString, picked);
    QFETCH(QStringList, images);
    QFETCH(QString, box);
    const QString file = picked.isEmpty() ? QString() : m_work->path() + "/" + picked;
    if (!file.isEmpty() && !QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).path());
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(file));
    }
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("pictured");
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    dialog.show();
    QString startFolder;
    {
        ModalWatcher watcher;
        watcher.fileAnswer = [&](QFileDialog *files) {
            startFolder = files->directory().absolutePath();
            if (file.isEmpty()) {
                files->reject();
                return;
            }
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(file);
            QTest::keyClick(name, Qt::Key_Return);
        };
        QTest::mouseClick(child<QAbstractButton>(&dialog, "addImageButton"), Qt::LeftButton);
        if (box.isEmpty()) {
            QCOMPARE(watcher.boxes, QStringList());
        } else {
            QCOMPARE(watcher.boxes.size(), 1);
            QVERIFY2(watcher.boxes.first().startsWith(box)
                         && watcher.boxes.first().contains(QFileInfo(file).fileName()),
                     qPrintable(watcher.boxes.first()));
        }
    }
    QCOMPARE(startFolder, QDir(story() + "/art").absolutePath());
    QCOMPARE(listOf(topic.images()), images);
    QCOMPARE(dialog.isModified(), !images.isEmpty());
    if (!images.isEmpty()) {
        QCOMPARE(child<QLabel>(&dialog, "currentImageLabel")->text(), QStringLiteral("1/1"));
        QVERIFY(child<QAbstractButton>(&dialog, "removeImageButton")->isEnabled());
    }
    // Nothing else changed: Cancel closes without a question.
    BoxAnswers answers({ "Discard" });
    dialog.reject();
    QCOMPARE(answers.seen.isEmpty(), images.isEmpty());
}

void TestTopicEditor::returnInALineAccepts_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("title") << "titleLineEdit";
    QTest::newRow("subtitle") << "subtitleLineEdit";
    QTest::newRow("keywords") << "keywordsLineEdit";
}

void TestTopicEditor::returnInALineAccepts()
{
    QFETCH(QString, line);
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("typed");
    TopicEditorDialog dialog(&topic, QString(), m_window.data(), m_window.data());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // In the Type list and the description, Return only ends the edit there.
    auto *type = child<QComboBox>(&dialog, "typeComboBox");
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    QTest::keyClick(type, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    auto *description = child<QPlainTextEdit>(&dialog, "descriptionTextEdit");
    description->setFocus();
    QTest::keyClicks(description, "a");
    QTest::keyClick(description, Qt::Key_Return);
    QTest::keyClicks(description, "b");
    QVERIFY(dialog.isVisible());
    QCOMPARE(topic.description(), std::string("a\nb"));
    QVERIFY(!QFileInfo::exists(topics() + "typed.topic.txt"));
    // In a line of text, Return is the OK button it shows as the default.
    auto *field = child<QLineEdit>(&dialog, qPrintable(line));
    field->setFocus();
    QTest::keyClicks(field, "pier");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    const ruravor::Topic saved = readMessageFile<ruravor::Topic>(topics() + "typed.topic.txt");
    QCOMPARE(saved.description(), std::string("a\nb"));
    QCOMPARE(saved.title() + saved.subtitle()
                 + (saved.keywords_size() > 0 ? saved.keywords(0) : std::string()),
             std::string("pier"));
}

void TestTopicEditor::topicReferenceTable()
{
    ruravor::Topic first;
    first.mutable_idref()->set_id("t1");
    first.set_title("First");
    first.add_images("/topics/a.png");
    first.add_images("/topics/b.png");
    ruravor::ConversationNode node;
    node.add_subjecttopicrefs()->mutable_topicidref()->set_id("t1");
    node.add_subjecttopicrefs()->mutable_topicidref()->set_id("unknown");
    TopicRefModel model;
    model.topics = { &first };
    model.setNode(&node);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("t1"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("First"));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    QVERIFY(model.findTopic("t1") == &first);
    QVERIFY(!model.findTopic("unknown"));

    // The delegate offers the topic's images; a topic without images offers none and a
    // commit keeps the stored index.
    node.mutable_subjecttopicrefs(1)->set_imageindex(4);
    TopicRefDelegate delegate(&model);
    QWidget host;
    const QStyleOptionViewItem option;
    for (int row : { 0, 1 }) {
        const QModelIndex cell = model.index(row, 2);
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, option, cell));
        auto *box = qobject_cast<QComboBox *>(editor.get());
        QVERIFY(box);
        QCOMPARE(box->count(), row == 0 ? 2 : 0);
        delegate.setEditorData(box, cell);
        box->setCurrentIndex(row == 0 ? 1 : -1);
        delegate.setModelData(box, &model, cell);
    }
    QCOMPARE(node.subjecttopicrefs(0).imageindex(), 1);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("1"));
    QVERIFY(node.subjecttopicrefs(1).has_imageindex());
    QCOMPARE(node.subjecttopicrefs(1).imageindex(), 4);
    const QModelIndex show = model.index(0, 3);
    std::unique_ptr<QWidget> editor(delegate.createEditor(&host, option, show));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    delegate.setEditorData(box, show);
    QCOMPARE(box->currentText(), QStringLiteral("False"));
    box->setCurrentIndex(1);
    delegate.setModelData(box, &model, show);
    QVERIFY(node.subjecttopicrefs(0).showinconversation());
    QCOMPARE(show.data().toString(), QStringLiteral("True"));

    model.setNode(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void TestTopicEditor::addTopicReferenceDialog()
{
    AddTopicRefDialog dialog(m_window.data(), m_window.data());
    auto *combo = child<QComboBox>(&dialog, "comboBox");
    // The example pack holds one topic; it is chosen from the start.
    QVERIFY(combo->count() >= 1);
    QVERIFY(dialog.selectedTopic());
    combo->setCurrentIndex(combo->count() - 1);
    QVERIFY(dialog.selectedTopic());
}

QTEST_MAIN(TestTopicEditor)
#include "tst_topiceditor.moc"
