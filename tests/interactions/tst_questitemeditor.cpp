#include "browserhooks.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "imagedropdowndialog.h"
#include "interactionfixtures.h"
#include "longtextfield.h"
#include "mainwindow.h"
#include "questitemdocument.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "storydataview.h"

#include <google/protobuf/text_format.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

const QString ActiveId = QStringLiteral("active01");
const QString DepId = QStringLiteral("dep01");

enum PackForm { TextPack, BinaryPack, ReadOnlyPack, ArchivePack };

ruravor::ItemDef questItem(const char *id, const char *name)
{
    ruravor::ItemDef item;
    item.set_id(id);
    item.set_type(ruravor::ItemType_QuestItem);
    item.set_sorting_group("Quest");
    item.mutable_uirep()->set_name(name);
    item.set_credentials(25);
    item.mutable_closeupimage()->set_filename("items/key");
    item.mutable_closeupimage()->set_flip_horizontal(true);
    return item;
}

} // namespace

Q_DECLARE_METATYPE(PackForm)

// The quest item editor in the main window over an active pack and a dependency, both written
// by the test: what the user sees and what lands on disk.
class TestQuestItemEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newItemIsWrittenInThePacksForm_data();
    void newItemIsWrittenInThePacksForm();
    void renameLeavesOnlyTheNewFile();
    void titleNamesTheItemAndItsEdits();
    void undoTakesBackEachFieldsEdit();
    void unchangedIdentifierUpdatesTheListedItem();
    void declinedRenameKeepsEverything();
    void failedWriteKeepsTheOldFileAndAsksOnCancel();
    void copyOfADependencysItemKeepsTheLocalItem();
    void refusingPacks_data();
    void refusingPacks();
    void noActivePackAnyMore();
    void identifiersThatAreNoFileName_data();
    void identifiersThatAreNoFileName();
    void closeUpImage_data();
    void closeUpImage();
    void cancelAsksOnlyAfterChanges();
    void secondCloseAsksNothing_data();
    void secondCloseAsksNothing();
    void saveOntoAnotherItemAsksFirst_data();
    void saveOntoAnotherItemAsksFirst();
    void renameOntoAUsedNameIsRefused_data();
    void renameOntoAUsedNameIsRefused();
    void dottedNamesAreWholeIdentifiers();
    void secondEditorAsksAfterARenameInTheFirst();
    void renameRewritesPickupsAndMapItemCalls();
    void itemOutsideTheQuestFolderSavesBackToItsFile();
    void localCopyIsListedAndSavedInPlace();
    void caseOnlyRenameKeepsTheFileItWrote();
    void valuesTheFormDoesNotListAreKept_data();
    void valuesTheFormDoesNotListAreKept();
    void longTextsAreShownInPartAndKept_data();
    void longTextsAreShownInPartAndKept();
    void returnInAFieldKeepsTheDialogOpen();

private:
    QString path(const QString &relative) const { return m_work->path() + '/' + relative; }
    QString activeRoot() const
    {
        return path(m_form == ArchivePack ? "packs/Active.cpz" : "packs/Active");
    }
    QString questFile(const QString &root, const QString &id, bool binary = false) const
    {
        return root + "/data/items/Quest/" + id + ".item" + (binary ? ".bytes" : ".txt");
    }
    // The active pack holds old_key and spare_key in its quest folder and harbor_pass in
    // data/items; the dependency holds dep_key and, unless left out, the credential values.
    bool openPacks(PackForm form, bool withCredentials = true);
    ContentPackItem *listed(const QString &packId, const QString &id) const;
    QuestItemEditor *openListed(const QString &packId, const QString &id);
    QuestItemEditor *openNew();
    void type(QuestItemEditor *editor, const char *field, const QString &text);
    // Presses OK with the boxes answered in order; every answer must find its box.
    void pressOk(QuestItemEditor *editor, QList<std::function<void(QWidget *)>> answers);
    static ruravor::ItemDef readItem(const QString &file, bool binary = false);
    // An editor on a copy of that item of the active pack, opened as the story browser does
    // but with the copy changed first.
    QuestItemEditor *openChanged(const QString &id,
                                 const std::function<void(ruravor::ItemDef *)> &change);

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    PackForm m_form = TextPack;
};

void TestQuestItemEditor::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestQuestItemEditor::init()
{
    m_work.reset(new QTemporaryDir);
}

void TestQuestItemEditor::cleanup()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
    BrowserHooks::reset();
}

bool TestQuestItemEditor::openPacks(PackForm form, bool withCredentials)
{
    m_form = form;
    const ruravor::ProjectDef active =
        packProject(ActiveId, "Active", { DepId }, form == ReadOnlyPack);
    const ruravor::ItemDef local = questItem("old_key", "Local Key");
    if (form == ArchivePack) {
        writeArchive(activeRoot(),
                     { { "Active/project.cpack.bytes", binaryOf(active) },
                       { "Active/data/items/Quest/old_key.item.bytes", binaryOf(local) },
                       { "Active/art/items/smart/key.png", smallPng() } });
    } else if (form == BinaryPack) {
        writeFile(activeRoot() + "/project.cpack.bytes", binaryOf(active));
        writeFile(questFile(activeRoot(), "old_key", true), binaryOf(local));
        writeFile(questFile(activeRoot(), "spare_key", true),
                  binaryOf(questItem("spare_key", "Spare Key")));
    } else {
        writeFile(activeRoot() + "/project.cpack.txt", textOf(active));
        writeFile(questFile(activeRoot(), "old_key"), textOf(local));
        writeFile(questFile(activeRoot(), "spare_key"),
                  textOf(questItem("spare_key", "Spare Key")));
        writeFile(activeRoot() + "/data/items/harbor_pass.item.txt",
                  textOf(questItem("harbor_pass", "Harbor Pass")));
    }
    if (form != ArchivePack) {
        writeFile(activeRoot() + "/art/items/smart/key.png", smallPng());
        writeFile(activeRoot() + "/art/badge.png", smallPng());
    }

    const QString dep = path("packs/Dep");
    writeFile(dep + "/project.cpack.txt", textOf(packProject(DepId, "Dep")));
    writeFile(questFile(dep, "dep_key"), textOf(questItem("dep_key", "Dep Key")));
    if (withCredentials)
        writeFile(dep + "/data/misc/credentials.txt", "min 0\nmax 100\nstep 25\n");

    writeEditorSettings({ path("packs") });
    m_window.reset(new MainWindow(QString()));
    m_window->openContentPack(activeRoot(), form == ArchivePack);
    return m_window->getActiveProjectId() == ActiveId && listed(DepId, "dep_key")
        && listed(ActiveId, "old_key");
}

ContentPackItem *TestQuestItemEditor::listed(const QString &packId, const QString &id) const
{
    ContentPack *model = m_window->getContentPack();
    return model->itemFromIndex(
        model->indexOfFullId(packId + "||" + id, ruravor::ItemDef::descriptor()));
}

QuestItemEditor *TestQuestItemEditor::openListed(const QString &packId, const QString &id)
{
    const QList<QuestItemEditor *> before = m_window->findChildren<QuestItemEditor *>();
    BrowserHooks::instance().editQuestItem(listed(packId, id));
    for (QuestItemEditor *editor : m_window->findChildren<QuestItemEditor *>())
        if (!before.contains(editor))
            return editor;
    return nullptr;
}

// As the user does: the story browser's New Quest Item.
QuestItemEditor *TestQuestItemEditor::openNew()
{
    auto *action =
        m_window->findChild<StoryDataView *>()->findChild<QAction *>("actionNew_QuestItem");
    if (!action)
        return nullptr;
    const QList<QuestItemEditor *> before = m_window->findChildren<QuestItemEditor *>();
    action->trigger();
    for (QuestItemEditor *editor : m_window->findChildren<QuestItemEditor *>())
        if (!before.contains(editor))
            return editor;
    return nullptr;
}

void TestQuestItemEditor::type(QuestItemEditor *editor, const char *field, const QString &text)
{
    QWidget *widget = editor->findChild<QWidget *>(field);
    QVERIFY(widget);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
    QTest::keyClicks(widget, text);
}

void TestQuestItemEditor::pressOk(QuestItemEditor *editor,
                                  QList<std::function<void(QWidget *)>> answers)
{
    DialogScript steps(std::move(answers));
    editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    QVERIFY(steps.done());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QuestItemEditor *
TestQuestItemEditor::openChanged(const QString &id,
                                 const std::function<void(ruravor::ItemDef *)> &change)
{
    ContentPackItem *item = listed(ActiveId, id);
    if (!item || !item->ensureLoaded())
        return nullptr;
    change(static_cast<ruravor::ItemDef *>(item->message));
    return openListed(ActiveId, id);
}

ruravor::ItemDef TestQuestItemEditor::readItem(const QString &file, bool binary)
{
    ruravor::ItemDef item;
    const QByteArray bytes = readFile(file);
    if (binary)
        item.ParsePartialFromArray(bytes.constData(), int(bytes.size()));
    else
        google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &item);
    return item;
}

void TestQuestItemEditor::newItemIsWrittenInThePacksForm_data()
{
    QTest::addColumn<PackForm>("form");
    QTest::newRow("text pack") << TextPack;
    QTest::newRow("binary pack") << BinaryPack;
}

void TestQuestItemEditor::newItemIsWrittenInThePacksForm()
{
    QFETCH(PackForm, form);
    QVERIFY(openPacks(form));
    QPointer<QuestItemEditor> editor = openNew();
    QVERIFY(editor);
    QVERIFY(editor->isVisible() && !editor->isModal());
    auto *credentials = editor->findChild<QComboBox *>("credentialsComboBox");
    QCOMPARE(credentials->count(), 5);
    QCOMPARE(credentials->currentText(), QString("0"));

    type(editor, "idEdit", "key_card");
    type(editor, "nameEdit", "Key Card");
    type(editor, "descriptionEdit", "Opens the vault.");
    credentials->setCurrentIndex(credentials->findText("50"));
    SeenBox changed;
    pressOk(editor, { answerBox(&changed, "OK") });
    QCOMPARE(changed.title, QString("ID Changed"));
    QCOMPARE(changed.text, QString("ID Changed, story view must refresh."));
    QVERIFY(!editor);

    const bool binary = form == BinaryPack;
    const QString file = questFile(activeRoot(), "key_card", binary);
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "key_card", !binary)));
    const ruravor::ItemDef saved = readItem(file, binary);
    QCOMPARE(saved.id(), std::string("key_card"));
    QCOMPARE(saved.type(), ruravor::ItemType_QuestItem);
    QCOMPARE(saved.sorting_group(), std::string("Quest"));
    QCOMPARE(saved.uirep().name(), std::string("Key Card"));
    QCOMPARE(saved.uirep().description(), std::string("Opens the vault."));
    QCOMPARE(saved.credentials(), 50);
    QVERIFY(!saved.has_closeupimage() && !saved.has_closeupcaption());
    // The story browser follows.
    QVERIFY(listed(ActiveId, "key_card"));
}

void TestQuestItemEditor::renameLeavesOnlyTheNewFile()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    QVERIFY(editor);
    QCOMPARE(editor->findChild<QLineEdit *>("nameEdit")->text(), QString("Local Key"));
    QCOMPARE(editor->findChild<QComboBox *>("credentialsComboBox")->currentText(), QString("25"));
    type(editor, "idEdit", "new_key");
    SeenBox changed;
    pressOk(editor, { answerBox(&changed, "OK") });
    QVERIFY(!editor);

    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "old_key")));
    const ruravor::ItemDef saved = readItem(questFile(activeRoot(), "new_key"));
    QCOMPARE(saved.id(), std::string("new_key"));
    // The flips of the close-up image stay with a kept image.
    QCOMPARE(saved.closeupimage().filename(), std::string("items/key"));
    QVERIFY(saved.closeupimage().flip_horizontal());
    QVERIFY(listed(ActiveId, "new_key"));
    QVERIFY(!listed(ActiveId, "old_key"));
}

void TestQuestItemEditor::titleNamesTheItemAndItsEdits()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    QVERIFY(editor);
    // "<editor> - <document>", with the modified mark where Qt puts it.
    QCOMPARE(editor->windowTitle(), QString("Quest Item Editor - Local Key[*]"));
    QVERIFY(!editor->isWindowModified());
    type(editor, "nameEdit", "Harbor Pass");
    QTRY_COMPARE(editor->windowTitle(), QString("Quest Item Editor - Harbor Pass[*]"));
    QVERIFY(editor->isWindowModified());
    // Typed back as it was, nothing is left to save.
    type(editor, "nameEdit", "Local Key");
    QTRY_VERIFY(!editor->isWindowModified());
    // Without a name, the identification names it.
    type(editor, "nameEdit", "");
    QTRY_COMPARE(editor->windowTitle(), QString("Quest Item Editor - old_key[*]"));
    QVERIFY(editor->isWindowModified());
    SeenBox discard;
    DialogScript steps({ answerBox(&discard, "Discard") });
    editor->close();
    QVERIFY(steps.done());
}

void TestQuestItemEditor::undoTakesBackEachFieldsEdit()
{
    QVERIFY(openPacks(TextPack));
    const QString file = questFile(activeRoot(), "old_key");
    const QByteArray before = readFile(file);
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    QVERIFY(editor);
    auto *name = editor->findChild<QLineEdit *>("nameEdit");
    auto *credentials = editor->findChild<QComboBox *>("credentialsComboBox");
    type(editor, "nameEdit", "Harbor Pass");
    credentials->setCurrentIndex(credentials->findText("50"));
    QTRY_VERIFY(editor->isWindowModified());
    auto *undo = editor->findChild<QToolButton *>("undoButton");
    QVERIFY(undo && undo->isEnabled());
    // The button takes back the last field's edit; the key in a field the one before.
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(credentials->currentText(), QString("25"));
    QCOMPARE(name->text(), QString("Harbor Pass"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(name->text(), QString("Local Key"));
    QTRY_VERIFY(!editor->isWindowModified());
    QVERIFY(!editor->document()->isModified());
    // Back at the file: Cancel asks nothing.
    {
        DialogScript none({});
        editor->close();
        QVERIFY(none.done());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QCOMPARE(readFile(file), before);
}

void TestQuestItemEditor::unchangedIdentifierUpdatesTheListedItem()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    type(editor, "nameEdit", "Brass Key");
    type(editor, "captionLineEdit", "Worn smooth");
    pressOk(editor, {});
    QVERIFY(!editor);

    const ruravor::ItemDef saved = readItem(questFile(activeRoot(), "old_key"));
    QCOMPARE(saved.uirep().name(), std::string("Brass Key"));
    QCOMPARE(saved.closeupcaption(), std::string("Worn smooth"));
    const auto *model = static_cast<const ruravor::ItemDef *>(listed(ActiveId, "old_key")->message);
    QCOMPARE(model->uirep().name(), std::string("Brass Key"));
}

void TestQuestItemEditor::declinedRenameKeepsEverything()
{
    QVERIFY(openPacks(TextPack));
    const QByteArray before = readFile(questFile(activeRoot(), "old_key"));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    type(editor, "idEdit", "other_key");
    type(editor, "nameEdit", "Edited");
    SeenBox changed;
    pressOk(editor, { answerBox(&changed, "Cancel") });
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->findChild<QLineEdit *>("idEdit")->text(), QString("old_key"));
    QCOMPARE(readFile(questFile(activeRoot(), "old_key")), before);
    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "other_key")));

    // The name edit is still unsaved: Cancel asks.
    SeenBox discard;
    DialogScript steps({ answerBox(&discard, "Discard") });
    editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(steps.done());
    QCOMPARE(discard.title, QString("Confirm Discard"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
}

void TestQuestItemEditor::failedWriteKeepsTheOldFileAndAsksOnCancel()
{
    QVERIFY(openPacks(TextPack));
    const QByteArray before = readFile(questFile(activeRoot(), "old_key"));
    QVERIFY(QDir().mkpath(questFile(activeRoot(), "new_key")));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    type(editor, "idEdit", "new_key");
    SeenBox changed;
    SeenBox failed;
    pressOk(editor, { answerBox(&changed, "OK"), answerBox(&failed, "OK") });
    // The one failed-save box: the file, and why.
    QCOMPARE(failed.text, QString("The Quest Item could not be saved."));
    QVERIFY2(failed.informative.contains(
                 QDir::toNativeSeparators(questFile(activeRoot(), "new_key")) + "\nReason: "),
             qPrintable(failed.informative));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(readFile(questFile(activeRoot(), "old_key")), before);

    // Nothing was saved, so the typed identifier is still a change.
    SeenBox discard;
    DialogScript steps({ answerBox(&discard, "Cancel") });
    editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(steps.done());
    QCOMPARE(discard.title, QString("Confirm Discard"));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->findChild<QLineEdit *>("idEdit")->text(), QString("new_key"));
}

void TestQuestItemEditor::copyOfADependencysItemKeepsTheLocalItem()
{
    QVERIFY(openPacks(TextPack));
    const QByteArray local = readFile(questFile(activeRoot(), "old_key"));
    const QByteArray dep = readFile(questFile(path("packs/Dep"), "dep_key"));
    QPointer<QuestItemEditor> editor = openListed(DepId, "dep_key");
    QVERIFY(editor);
    QCOMPARE(editor->findChild<QLineEdit *>("nameEdit")->text(), QString("Dep Key"));

    // Cancel in the external-pack box reads and writes nothing.
    SeenBox external;
    pressOk(editor, { answerBox(&external, "Cancel") });
    QCOMPARE(external.title, QString("External Content Pack"));
    QVERIFY(external.text.startsWith("WARNING: The Quest Item you are trying to save belongs to "
                                     "an external Content Pack."));
    QVERIFY(editor);

    type(editor, "idEdit", "dep_copy");
    SeenBox changed;
    pressOk(editor, { answerBox(&external, "Save"), answerBox(&changed, "OK") });
    QVERIFY(!editor);
    QCOMPARE(readItem(questFile(activeRoot(), "dep_copy")).uirep().name(), std::string("Dep Key"));
    QCOMPARE(readFile(questFile(path("packs/Dep"), "dep_key")), dep);

    // A dependency's item whose identifier the active pack also has: renaming the copy leaves
    // the active pack's own item alone.
    auto *copy = new ruravor::ItemDef(questItem("old_key", "Dep Old Key"));
    editor = new QuestItemEditor(copy, "old_key", DepId, m_window.data(), m_window.data());
    editor->show();
    type(editor, "idEdit", "renamed_copy");
    pressOk(editor, { answerBox(&external, "Save"), answerBox(&changed, "OK") });
    QVERIFY(!editor);
    QCOMPARE(readItem(questFile(activeRoot(), "renamed_copy")).uirep().name(),
             std::string("Dep Old Key"));
    QCOMPARE(readFile(questFile(activeRoot(), "old_key")), local);
}

void TestQuestItemEditor::refusingPacks_data()
{
    QTest::addColumn<PackForm>("form");
    QTest::newRow("read-only pack") << ReadOnlyPack;
    QTest::newRow("archive pack") << ArchivePack;
}

void TestQuestItemEditor::refusingPacks()
{
    QFETCH(PackForm, form);
    QVERIFY(openPacks(form));
    const QStringList files = fileTree(path("packs"));
    const QByteArray archive = form == ArchivePack ? readFile(activeRoot()) : QByteArray();
    QPointer<QuestItemEditor> editor = openNew();
    QVERIFY(editor);
    type(editor, "idEdit", "key_card");
    SeenBox refused;
    pressOk(editor, { answerBox(&refused, "OK") });
    QCOMPARE(refused.title, QString("Read-Only Content Pack"));
    QCOMPARE(refused.text, QString("Saving data is disabled for Read-Only Content Packs."));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(fileTree(path("packs")), files);
    if (form == ArchivePack)
        QCOMPARE(readFile(activeRoot()), archive);
}

void TestQuestItemEditor::noActivePackAnyMore()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    type(editor, "nameEdit", "Late");
    m_window->openContentPack(QString(), false);
    QVERIFY(!m_window->getActiveProjectDef());
    SeenBox refused;
    pressOk(editor, { answerBox(&refused, "OK") });
    QCOMPARE(refused.title, QString("No active Content Pack!"));
    QCOMPARE(refused.text, QString("You must have a Content Pack loaded to save a Quest Item."));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(readItem(questFile(activeRoot(), "old_key")).uirep().name(), std::string("Local Key"));
}

void TestQuestItemEditor::identifiersThatAreNoFileName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    const QString separators = "Quest Item identifications cannot hold path separators.";
    QTest::newRow("parent folder") << "../x" << separators;
    QTest::newRow("sub-folder") << "a/b" << separators;
    QTest::newRow("backslash") << "a\\b" << separators;
    QTest::newRow("dot dot") << ".." << separators;
    QTest::newRow("dot") << "." << separators;
    QTest::newRow("tab") << "a\tb" << separators;
    QTest::newRow("empty") << ""
                           << "Quest Items must have an identification.";
}

void TestQuestItemEditor::identifiersThatAreNoFileName()
{
    QFETCH(QString, id);
    QFETCH(QString, text);
    QVERIFY(openPacks(TextPack));
    const QStringList files = fileTree(path("packs"));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    editor->findChild<QLineEdit *>("idEdit")->setText(id);
    SeenBox changed;
    SeenBox refused;
    pressOk(editor, { answerBox(&changed, "OK"), answerBox(&refused, "OK") });
    QCOMPARE(changed.title, QString("ID Changed"));
    QCOMPARE(refused.title, QString("Error"));
    QCOMPARE(refused.text, text);
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(fileTree(path("packs")), files);
}

void TestQuestItemEditor::closeUpImage_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nested folder") << "art/items/smart/key.png"
                                   << "items/smart/key";
    QTest::newRow("art itself") << "art/badge.png"
                                << "badge";
}

void TestQuestItemEditor::closeUpImage()
{
    QFETCH(QString, image);
    QFETCH(QString, shown);
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openNew();
    QString caption;
    {
        DialogScript steps({ [&](QWidget *modal) {
            auto *picker = qobject_cast<ImageDropdownDialog *>(modal);
            QVERIFY(picker);
            caption = picker->findChild<QLabel *>("titleLbl")->text();
            auto *list = picker->findChild<QListView *>("fileListView");
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                list->setCurrentIndex(list->model()->index(row, 0));
                if (picker->getSelectedImage().path.endsWith(image))
                    break;
            }
            QVERIFY(picker->getSelectedImage().path.endsWith(image));
            picker->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        } });
        QTest::mouseClick(editor->findChild<QToolButton *>("addImageButton"), Qt::LeftButton);
        QVERIFY(steps.done());
    }
    QCOMPARE(caption, QString("Select Closeup Image"));
    auto *field = editor->findChild<QLineEdit *>("imageLineEdit");
    QCOMPARE(field->text(), shown);

    type(editor, "idEdit", "lens");
    SeenBox changed;
    pressOk(editor, { answerBox(&changed, "OK") });
    QVERIFY(!editor);
    QCOMPARE(readItem(questFile(activeRoot(), "lens")).closeupimage().filename(),
             shown.toStdString());
}

void TestQuestItemEditor::cancelAsksOnlyAfterChanges()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    // Typed back to what was loaded: no change.
    type(editor, "nameEdit", "Other");
    type(editor, "nameEdit", "Local Key");
    {
        DialogScript none({});
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(none.done());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);

    // Removing the image is a change; answering Cancel keeps the dialog with the edit.
    editor = openListed(ActiveId, "old_key");
    QTest::mouseClick(editor->findChild<QToolButton *>("removeImageButton"), Qt::LeftButton);
    SeenBox discard;
    {
        DialogScript steps({ answerBox(&discard, "Cancel") });
        editor->close();
        QVERIFY(steps.done());
    }
    QCOMPARE(discard.text,
             QString("Are you sure you want to discard unsaved changes to the quest item "
                     "\"Local Key\"?"));
    QVERIFY(editor && editor->isVisible());
    QVERIFY(editor->findChild<QLineEdit *>("imageLineEdit")->text().isEmpty());
    {
        DialogScript steps({ answerBox(&discard, "Discard") });
        editor->close();
        QVERIFY(steps.done());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QCOMPARE(readItem(questFile(activeRoot(), "old_key")).closeupimage().filename(),
             std::string("items/key"));
}

// A close that comes after the first one finished, or while its question is open, asks
// nothing: the first answer stands, and the editor is never freed under a question.
void TestQuestItemEditor::secondCloseAsksNothing_data()
{
    QTest::addColumn<bool>("whileAsking");
    QTest::newRow("double click on Cancel") << false;
    QTest::newRow("Escape while the question is open") << true;
}

void TestQuestItemEditor::secondCloseAsksNothing()
{
    QFETCH(bool, whileAsking);
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openNew();
    QVERIFY(editor);
    type(editor, "idEdit", "lens");
    const QStringList files = fileTree(path("packs"));
    QPushButton *cancel =
        editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel);
    SeenBox first;
    {
        DialogScript steps({ [&](QWidget *box) {
                                if (whileAsking)
                                    QTest::keyClick(editor, Qt::Key_Escape);
                                answerBox(&first, "Discard")(box);
                            },
                             DialogScript::press("Save Changes"), DialogScript::press("OK") });
        // A double click as the window system gives it: press, release, double click, release.
        QTest::mouseClick(cancel, Qt::LeftButton);
        if (!whileAsking) {
            QTest::mouseDClick(cancel, Qt::LeftButton);
            QTest::mouseRelease(cancel, Qt::LeftButton);
        }
        QCOMPARE(steps.texts(), QStringList("Confirm Discard: " + first.text));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QCOMPARE(fileTree(path("packs")), files);
}

void TestQuestItemEditor::saveOntoAnotherItemAsksFirst_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("named"); // the file the box names
    QTest::addColumn<QString>("replacedFile"); // gone after Replace, below the active pack
    QTest::newRow("quest item, Cancel") << "spare_key"
                                        << "Cancel"
                                        << "data/items/Quest/spare_key.item.txt" << QString();
    QTest::newRow("quest item, Replace") << "spare_key"
                                         << "Replace"
                                         << "data/items/Quest/spare_key.item.txt" << QString();
    // A weapon outside the quest folder builds to the same output.
    QTest::newRow("weapon, Cancel") << "Pistol"
                                    << "Cancel"
                                    << "data/items/pistol.item.txt" << QString();
    QTest::newRow("weapon, Replace") << "Pistol"
                                     << "Replace"
                                     << "data/items/pistol.item.txt"
                                     << "data/items/pistol.item.txt";
    // One another program wrote in another folder while the window stayed open.
    QTest::newRow("item added from outside, Replace") << "key"
                                                      << "Replace"
                                                      << "data/items/old/Key.item.txt"
                                                      << "data/items/old/Key.item.txt";
    // Another pack's item keeps its file: only the build's own collisions are removed.
    QTest::newRow("dependency's item, Replace") << "DEP_KEY"
                                                << "Replace"
                                                << "data/items/Quest/dep_key.item.txt" << QString();
}

void TestQuestItemEditor::saveOntoAnotherItemAsksFirst()
{
    QFETCH(QString, id);
    QFETCH(QString, answer);
    QFETCH(QString, named);
    QFETCH(QString, replacedFile);
    QVERIFY(openPacks(TextPack));
    writeFile(activeRoot() + "/data/items/pistol.item.txt",
              "id: \"pistol\"\ntype: ItemType_Pistol\n");
    ContentIndex::instance()->updateFile(activeRoot() + "/data/items/pistol.item.txt");
    // Nobody tells the index of this one.
    writeFile(activeRoot() + "/data/items/old/Key.item.txt",
              "id: \"key\"\ntype: ItemType_Pistol\n");
    const QStringList files = fileTree(path("packs"));
    const QByteArray spare = readFile(questFile(activeRoot(), "spare_key"));
    QPointer<QuestItemEditor> editor = openNew();
    QVERIFY(editor);
    type(editor, "idEdit", id);
    type(editor, "nameEdit", "Mine");
    SeenBox changed;
    SeenBox replace;
    pressOk(editor, { answerBox(&changed, "OK"), answerBox(&replace, answer) });
    QCOMPARE(replace.title, QString("Replace Quest Item"));
    QVERIFY2(replace.text.contains("\"" + id + "\"") && replace.text.contains(named),
             qPrintable(replace.text));

    if (answer == "Cancel") {
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(fileTree(path("packs")), files);
        QCOMPARE(readFile(questFile(activeRoot(), "spare_key")), spare);
        return;
    }
    QVERIFY(!editor);
    QCOMPARE(readItem(questFile(activeRoot(), id)).uirep().name(), std::string("Mine"));
    if (!replacedFile.isEmpty())
        QVERIFY(!QFileInfo::exists(activeRoot() + "/" + replacedFile));
    // Nothing else went: the old item, the other items, the dependency's files.
    QStringList expected = files;
    expected.removeAll("Active/" + replacedFile);
    if (!expected.contains("Active/data/items/Quest/" + id + ".item.txt"))
        expected.append("Active/data/items/Quest/" + id + ".item.txt");
    expected.sort();
    QCOMPARE(fileTree(path("packs")), expected);
}

void TestQuestItemEditor::renameOntoAUsedNameIsRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("another quest item") << "spare_key";
    QTest::newRow("another letter case") << "SPARE_KEY";
    QTest::newRow("another folder") << "harbor_pass";
}

void TestQuestItemEditor::renameOntoAUsedNameIsRefused()
{
    QFETCH(QString, id);
    QVERIFY(openPacks(TextPack));
    const QStringList files = fileTree(path("packs"));
    const QByteArray before = readFile(questFile(activeRoot(), "old_key"));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    QVERIFY(editor);
    type(editor, "idEdit", id);
    SeenBox changed;
    SeenBox refused;
    pressOk(editor, { answerBox(&changed, "OK"), answerBox(&refused, "OK") });
    QCOMPARE(refused.title, QString("Rename Refused"));
    QVERIFY2(refused.text.contains(id.toLower() + ".item.txt"), qPrintable(refused.text));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(fileTree(path("packs")), files);
    QCOMPARE(readFile(questFile(activeRoot(), "old_key")), before);
}

void TestQuestItemEditor::dottedNamesAreWholeIdentifiers()
{
    QVERIFY(openPacks(TextPack));
    writeFile(activeRoot() + "/data/items/door.key.item.txt",
              textOf(questItem("door.key", "Door Key")));
    m_window->getContentPack()->refresh();
    // Listed under its whole name, not the text before its first dot.
    QVERIFY(listed(ActiveId, "door.key"));
    QVERIFY(!listed(ActiveId, "door"));

    QPointer<QuestItemEditor> editor = openNew();
    QVERIFY(editor);
    type(editor, "idEdit", "door");
    SeenBox changed;
    pressOk(editor, { answerBox(&changed, "OK") });
    QVERIFY(!editor);
    QVERIFY(QFileInfo::exists(questFile(activeRoot(), "door")));
    QCOMPARE(readItem(activeRoot() + "/data/items/door.key.item.txt").uirep().name(),
             std::string("Door Key"));
}

void TestQuestItemEditor::secondEditorAsksAfterARenameInTheFirst()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> first = openListed(ActiveId, "old_key");
    QPointer<QuestItemEditor> second = openListed(ActiveId, "old_key");
    QVERIFY(first && second && first != second);
    type(first, "idEdit", "new_key");
    SeenBox changed;
    pressOk(first, { answerBox(&changed, "OK") });
    QVERIFY(!first);
    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "old_key")));

    type(second, "nameEdit", "Stale");
    SeenBox asked;
    pressOk(second, { answerBox(&asked, "Cancel") });
    QCOMPARE(asked.title, QString("File Changed on Disk"));
    QVERIFY2(asked.text.contains("renamed or deleted"), qPrintable(asked.text));
    QVERIFY(second && second->isVisible());
    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "old_key")));
    QCOMPARE(readItem(questFile(activeRoot(), "new_key")).uirep().name(), std::string("Local Key"));

    // Changed in place while edited (another save of the same file) asks; Cancel keeps the
    // other bytes.
    QPointer<QuestItemEditor> third = openListed(ActiveId, "new_key");
    QVERIFY(third);
    type(third, "nameEdit", "Mine");
    writeFile(questFile(activeRoot(), "new_key"), textOf(questItem("new_key", "Saved elsewhere")));
    const QByteArray elsewhere = readFile(questFile(activeRoot(), "new_key"));
    pressOk(third, { answerBox(&asked, "Cancel") });
    QCOMPARE(asked.title, QString("File Changed on Disk"));
    QVERIFY(third && third->isVisible());
    QCOMPARE(readFile(questFile(activeRoot(), "new_key")), elsewhere);
    pressOk(third, { answerBox(&asked, "Save") });
    QCOMPARE(asked.title, QString("File Changed on Disk"));
    QVERIFY(!third);
    QCOMPARE(readItem(questFile(activeRoot(), "new_key")).uirep().name(), std::string("Mine"));
}

void TestQuestItemEditor::renameRewritesPickupsAndMapItemCalls()
{
    QVERIFY(openPacks(TextPack));
    // A pickup in a binary map in a sub-folder, and a conversation that fetches the item.
    ruravor::MapDef map;
    map.set_name("yard");
    ruravor::PropInstance *crate = map.add_props();
    crate->set_name("crate");
    crate->mutable_gridpoint()->set_x(1);
    crate->set_orientation(ruravor::ORIENTATION_N);
    ruravor::InteractionBehaviorRoot *root = crate->mutable_interactionroot();
    root->set_isenabled(true);
    root->mutable_pickupitem()->set_itemname("old_key");
    root->mutable_pickupitem()->set_destroyonpickup(false);
    const QString mapFile = activeRoot() + "/data/maps/act1/yard.qvm.bytes";
    writeFile(mapFile, binaryOf(map));
    ruravor::Conversation talk;
    talk.mutable_idref()->set_id("talk");
    ruravor::TsCall *call = talk.add_roots()->mutable_conditions()->add_ops();
    call->set_functionname("Has Item: Get Map Item (Item)");
    call->add_args()->set_string_value("Old_Key");
    const QString talkFile = activeRoot() + "/data/convos/talk.convo.txt";
    writeFile(talkFile, textOf(talk));
    m_window->getContentPack()->refresh();

    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    QVERIFY(editor);
    type(editor, "idEdit", "brass_key");
    SeenBox changed;
    SeenBox report;
    pressOk(editor, { answerBox(&changed, "OK"), answerBox(&report, "OK") });
    QVERIFY(!editor);
    QCOMPARE(report.title, QString("Quest Item Renamed"));
    QVERIFY2(report.text.contains("yard.qvm.bytes") && report.text.contains("talk.convo.txt"),
             qPrintable(report.text));

    ruravor::MapDef savedMap;
    const QByteArray bytes = readFile(mapFile);
    QVERIFY(savedMap.ParseFromArray(bytes.constData(), int(bytes.size())));
    QCOMPARE(savedMap.props(0).interactionroot().pickupitem().itemname(), std::string("brass_key"));
    ruravor::Conversation savedTalk;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(talkFile).toStdString(),
                                                          &savedTalk));
    QCOMPARE(savedTalk.roots(0).conditions().ops(0).args(0).string_value(),
             std::string("brass_key"));
    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "old_key")));
    QCOMPARE(readItem(questFile(activeRoot(), "brass_key")).id(), std::string("brass_key"));
}

void TestQuestItemEditor::itemOutsideTheQuestFolderSavesBackToItsFile()
{
    QVERIFY(openPacks(TextPack));
    const QString file = activeRoot() + "/data/items/harbor_pass.item.txt";
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "harbor_pass");
    QVERIFY(editor);
    type(editor, "nameEdit", "Harbour Pass");
    pressOk(editor, {});
    QVERIFY(!editor);
    QCOMPARE(readItem(file).uirep().name(), std::string("Harbour Pass"));
    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "harbor_pass")));

    // A rename replaces the file where it lives.
    editor = openListed(ActiveId, "harbor_pass");
    QVERIFY(editor);
    type(editor, "idEdit", "harbor_key");
    SeenBox changed;
    pressOk(editor, { answerBox(&changed, "OK") });
    QVERIFY(!editor);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(readItem(activeRoot() + "/data/items/harbor_key.item.txt").uirep().name(),
             std::string("Harbour Pass"));
    QVERIFY(!QFileInfo::exists(questFile(activeRoot(), "harbor_key")));
    QVERIFY(listed(ActiveId, "harbor_key"));
}

void TestQuestItemEditor::localCopyIsListedAndSavedInPlace()
{
    QVERIFY(openPacks(TextPack));
    const QByteArray dep = readFile(questFile(path("packs/Dep"), "dep_key"));
    QPointer<QuestItemEditor> editor = openListed(DepId, "dep_key");
    QVERIFY(editor);
    type(editor, "nameEdit", "Local Dep Key");
    SeenBox external;
    pressOk(editor, { answerBox(&external, "Save") });
    QCOMPARE(external.title, QString("External Content Pack"));
    QVERIFY(!editor);
    QCOMPARE(readFile(questFile(path("packs/Dep"), "dep_key")), dep);

    // The story browser lists the copy, which then saves without asking again.
    auto *tree = m_window->findChild<StoryDataView *>()->findChild<QTreeView *>("treeView");
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(tree->model());
    QVERIFY(proxy);
    QStringList shown;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const ContentPackItem *item =
            m_window->getContentPack()->itemFromIndex(proxy->mapToSource(proxy->index(row, 0)));
        if (item)
            shown << item->getFullId();
    }
    QVERIFY2(shown.contains(ActiveId + "||dep_key"), qPrintable(shown.join(", ")));
    editor = openListed(ActiveId, "dep_key");
    QVERIFY(editor);
    QCOMPARE(editor->findChild<QLineEdit *>("nameEdit")->text(), QString("Local Dep Key"));
    type(editor, "captionLineEdit", "Copied");
    pressOk(editor, {});
    QVERIFY(!editor);
    const ruravor::ItemDef saved = readItem(questFile(activeRoot(), "dep_key"));
    QCOMPARE(saved.uirep().name(), std::string("Local Dep Key"));
    QCOMPARE(saved.closeupcaption(), std::string("Copied"));
}

void TestQuestItemEditor::caseOnlyRenameKeepsTheFileItWrote()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    QVERIFY(editor);
    // Two spellings of one file, as a file system that ignores letter case has them.
    const QString respelt = questFile(activeRoot(), "Old_Key");
    QVERIFY(::link(QFile::encodeName(questFile(activeRoot(), "old_key")).constData(),
                   QFile::encodeName(respelt).constData())
            == 0);
    type(editor, "idEdit", "Old_Key");
    SeenBox changed;
    pressOk(editor, { answerBox(&changed, "OK") });
    QVERIFY(!editor);
    QCOMPARE(readItem(respelt).id(), std::string("Old_Key"));
    QVERIFY(QFileInfo::exists(questFile(activeRoot(), "old_key")));
}

void TestQuestItemEditor::valuesTheFormDoesNotListAreKept_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("withCredentials");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("listed value") << 25 << true << QStringList({ "0", "25", "50", "75", "100" });
    QTest::newRow("value between the listed ones")
        << 30 << true << QStringList({ "0", "25", "30", "50", "75", "100" });
    QTest::newRow("value above the listed ones")
        << 500 << true << QStringList({ "0", "25", "50", "75", "100", "500" });
    QTest::newRow("no credential values") << 30 << false << QStringList({ "30" });
}

void TestQuestItemEditor::valuesTheFormDoesNotListAreKept()
{
    QFETCH(int, stored);
    QFETCH(bool, withCredentials);
    QFETCH(QStringList, entries);
    QVERIFY(openPacks(TextPack, withCredentials));
    const auto change = [stored](ruravor::ItemDef *item) {
        item->set_credentials(stored);
        item->set_type(ruravor::ItemType_QuestNote);
    };
    QPointer<QuestItemEditor> editor = openChanged("old_key", change);
    QVERIFY(editor);
    auto *credentials = editor->findChild<QComboBox *>("credentialsComboBox");
    QStringList shown;
    for (int i = 0; i < credentials->count(); ++i)
        shown << credentials->itemText(i);
    QCOMPARE(shown, entries);
    QCOMPARE(credentials->currentText(), QString::number(stored));

    // Nothing changed: Cancel closes without asking.
    {
        DialogScript none({});
        editor->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
        QCOMPARE(none.shown(), 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);

    // A corrected name keeps the note a note, with its credentials.
    editor = openChanged("old_key", change);
    type(editor, "nameEdit", "Note");
    pressOk(editor, {});
    QVERIFY(!editor);
    const ruravor::ItemDef saved = readItem(questFile(activeRoot(), "old_key"));
    QCOMPARE(saved.uirep().name(), std::string("Note"));
    QCOMPARE(saved.credentials(), stored);
    QCOMPARE(saved.type(), ruravor::ItemType_QuestNote);
}

void TestQuestItemEditor::longTextsAreShownInPartAndKept_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    // One paragraph, no break, with a character beyond the basic plane at the cut.
    const int limit = int(LongTextField::shownLength(nullptr));
    QTest::newRow("description") << "descriptionEdit"
                                 << QString(limit - 1, 'w') + QString::fromUtf8("\xF0\x9F\x97\x9D")
            + QString(200000, 'x')
                                 << limit - 1;
    QTest::newRow("UI name") << "nameEdit" << QString(40000, 'n') << 32767;
    QTest::newRow("close-up caption") << "captionLineEdit" << QString(40000, 'c') << 32767;
}

void TestQuestItemEditor::longTextsAreShownInPartAndKept()
{
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(int, shown);
    QVERIFY(openPacks(TextPack));
    const auto text = [&field](const ruravor::ItemDef &item) {
        return QString::fromStdString(field == "descriptionEdit" ? item.uirep().description()
                                          : field == "nameEdit"  ? item.uirep().name()
                                                                 : item.closeupcaption());
    };
    const auto change = [&](ruravor::ItemDef *item) {
        if (field == "descriptionEdit")
            item->mutable_uirep()->set_description(stored.toStdString());
        else if (field == "nameEdit")
            item->mutable_uirep()->set_name(stored.toStdString());
        else
            item->set_closeupcaption(stored.toStdString());
    };
    const auto fieldText = [&field](QuestItemEditor *editor) {
        QWidget *widget = editor->findChild<QWidget *>(field);
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            return line->text();
        return qobject_cast<QPlainTextEdit *>(widget)->document()->toPlainText();
    };
    QPointer<QuestItemEditor> editor = openChanged("old_key", change);
    QVERIFY(editor);
    QCOMPARE(fieldText(editor), stored.left(shown));
    // The description's note is the one every long text field gives.
    auto *note = editor->findChild<QLabel *>(field == "descriptionEdit" ? "longTextNote"
                                                                        : "longTextNoteLabel");
    QVERIFY(note && note->isVisible());
    QVERIFY2(note->text().contains(QLocale().toString(stored.size()))
                 && note->text().contains(QLocale().toString(shown)),
             qPrintable(note->text()));

    // Nothing edited: Cancel closes at once, and a save keeps the text whole.
    {
        DialogScript none({});
        editor->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
        QCOMPARE(none.shown(), 0);
    }
    editor = openChanged("old_key", change);
    pressOk(editor, {});
    QVERIFY(!editor);
    QCOMPARE(text(readItem(questFile(activeRoot(), "old_key"))), stored);

    // A character removed at the end of what is shown.
    editor = openChanged("old_key", change);
    QWidget *widget = editor->findChild<QWidget *>(field);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Backspace);
    pressOk(editor, {});
    QVERIFY(!editor);
    // The description keeps what was not shown; a line edit holds only what it shows.
    QCOMPARE(text(readItem(questFile(activeRoot(), "old_key"))),
             field == "descriptionEdit" ? stored.left(shown - 1) + stored.mid(shown)
                                        : stored.left(shown - 1));
}

void TestQuestItemEditor::returnInAFieldKeepsTheDialogOpen()
{
    QVERIFY(openPacks(TextPack));
    QPointer<QuestItemEditor> editor = openListed(ActiveId, "old_key");
    QVERIFY(editor);
    {
        DialogScript none({});
        for (const char *name : { "idEdit", "nameEdit", "captionLineEdit" }) {
            type(editor, name, QString("typed ") + name);
            QTest::keyClick(editor->findChild<QWidget *>(name), Qt::Key_Return);
            QVERIFY2(editor && editor->isVisible(), name);
        }
        auto *credentials = editor->findChild<QComboBox *>("credentialsComboBox");
        credentials->setFocus();
        QTest::keyClick(credentials, Qt::Key_Enter);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(none.shown(), 0);
    }
    // The OK button saves what the fields hold.
    type(editor, "idEdit", "old_key");
    QPushButton *ok =
        editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    ok->setFocus();
    DialogScript steps({});
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(steps.done());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QCOMPARE(readItem(questFile(activeRoot(), "old_key")).uirep().name(),
             std::string("typed nameEdit"));
}

QTEST_MAIN(TestQuestItemEditor)
#include "tst_questitemeditor.moc"
