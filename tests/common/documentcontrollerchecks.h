#pragma once

// The checks every kind of document passes through the document controller, without a window:
// saved, saved as, closed with each answer, changed on disk in each way (and seen by the watch
// alone, in a view's change bar), renamed with another program's change around the rename, and
// failing to save, the questions answered by the test.
// A test area runs its rows (documentkindrows.h) through them.
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "document.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentkindchecks.h"
#include "documentquestions.h"
#include "documentregistry.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "renamestep.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <cstdio>
#include <memory>

#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

// What the controller asked, and the answers the test gives.
class ScriptedDocumentQuestions : public DocumentQuestions
{
public:
    QStringList asked;
    QList<SaveResult> failures;
    bool saveOver = false;
    bool replace = false;
    CloseAnswer closeAnswer = CloseAnswer::Cancel;
    ReloadAnswer reloadAnswer = ReloadAnswer::Cancel;

    void refuse(const QString &title, const QString &text, QWidget *) override
    {
        asked << QStringLiteral("refused: %1: %2").arg(title, text);
    }
    bool askCopyIntoPack(const Document &, QWidget *) override
    {
        asked << QStringLiteral("copy");
        return true;
    }
    bool askSaveOverChanged(const QStringList &paths, QWidget *) override
    {
        asked << QStringLiteral("changed: ") + paths.join(QLatin1Char(','));
        return saveOver;
    }
    bool askReplace(const QString &, const QList<ContentIndexEntry> &conflicts, const QString &,
                    QWidget *) override
    {
        if (conflicts.isEmpty())
            return true;
        asked << QStringLiteral("replace");
        return replace;
    }
    bool askOverwrite(const QString &path, QWidget *) override
    {
        asked << QStringLiteral("overwrite: ") + path;
        return replace;
    }
    void refuseRename(const QString &identifier, const QList<ContentIndexEntry> &,
                      QWidget *) override
    {
        asked << QStringLiteral("rename refused: ") + identifier;
    }
    CloseAnswer askClose(const Document &, QWidget *) override
    {
        asked << QStringLiteral("close");
        return closeAnswer;
    }
    ReloadAnswer askReload(const Document &, QWidget *) override
    {
        asked << QStringLiteral("reload");
        return reloadAnswer;
    }
    void tellSaveFailure(const SaveResult &result, const QString &, QWidget *) override
    {
        asked << QStringLiteral("failed: ") + result.path;
        failures << result;
    }
};

// The controller's questions answered by the test for as long as it lives, the boxes after.
class ScriptedQuestionsInPlace
{
public:
    ScriptedQuestionsInPlace()
    {
        auto questions = std::make_unique<ScriptedDocumentQuestions>();
        m_questions = questions.get();
        DocumentController::instance()->setQuestions(std::move(questions));
    }
    ~ScriptedQuestionsInPlace() { DocumentController::instance()->setQuestions(nullptr); }
    ScriptedQuestionsInPlace(const ScriptedQuestionsInPlace &) = delete;
    ScriptedQuestionsInPlace &operator=(const ScriptedQuestionsInPlace &) = delete;
    ScriptedDocumentQuestions *operator->() const { return m_questions; }

    // An editor's rows through the controller: how the save is met, what is asked ("%1" for
    // the editor's file) and whether the edit reached the file.
    static void addEditorColumns()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("written");
    }
    // The editor's file changed on disk in each way while it holds an edit, and a failed write.
    static void addEditorDiskRows()
    {
        QTest::newRow("changed") << "changed" << QStringList { "changed: %1" } << false;
        QTest::newRow("touched") << "touched" << QStringList() << true;
        QTest::newRow("changed and put back") << "changed and put back" << QStringList() << true;
        QTest::newRow("deleted") << "deleted" << QStringList() << true;
        QTest::newRow("failed, read-only folder")
            << "read-only" << QStringList { "failed: %1" } << false;
    }

    // The questions a row expects, "%1" standing for path.
    static QStringList about(QStringList asked, const QString &path)
    {
        for (QString &question : asked)
            question.replace(QLatin1String("%1"), path);
        return asked;
    }
    // The failure told names path and the system's words for how it failed.
    void checkFailure(const QString &path, const SaveFailure &failure) const
    {
        QVERIFY(!m_questions->failures.isEmpty());
        QCOMPARE(m_questions->failures.first().path, path);
        QVERIFY2(m_questions->failures.first().reason.contains(
                     QRegularExpression(failure.expectedReason())),
                 qPrintable(m_questions->failures.first().reason));
    }

private:
    ScriptedDocumentQuestions *m_questions = nullptr;
};

// The active pack the editors save into.
class TestPackContext : public HeadlessEditorContext
{
public:
    QString id;
    QString path;
    QString activeProjectId() const override { return id; }
    QString activeProjectPath() const override { return path; }
};

class DocumentControllerChecks
{
public:
    void init()
    {
        m_kinds.init();
        m_context.id = QStringLiteral("mine");
        m_context.path = m_kinds.packPath();
        EditorContext::setInstance(&m_context);
        auto questions = std::make_unique<ScriptedDocumentQuestions>();
        m_questions = questions.get();
        DocumentController::instance()->setQuestions(std::move(questions));
    }

    void cleanup()
    {
        m_view.reset();
        m_document.reset();
        DocumentController::instance()->setQuestions(nullptr);
        m_questions = nullptr;
        EditorContext::setInstance(nullptr);
        ProjectFileIndex::instance()->clearFiles();
        ClearContentPackRegistry(ContentPackRegistry());
        m_kinds.cleanup();
    }

    // Each kind with each answer to the question before it closes.
    static void addCloseRows(const DocumentKindRows &rows)
    {
        QTest::addColumn<DocumentKindCase>("kind");
        QTest::addColumn<int>("answer");
        using Answer = DocumentQuestions::CloseAnswer;
        for (const auto &[name, kind] : rows) {
            for (const auto &[label, answer] :
                 { std::pair { "save", Answer::Save }, std::pair { "discard", Answer::Discard },
                   std::pair { "cancel", Answer::Cancel } })
                QTest::addRow("%s, %s", name.constData(), label) << kind << int(answer);
        }
    }

    // Each kind with each way its file changes on disk, with and without changes of its own.
    static void addDiskChangeRows(const DocumentKindRows &rows)
    {
        QTest::addColumn<DocumentKindCase>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("edited");
        for (const auto &[name, kind] : rows) {
            for (const char *how : { "changed", "touched", "changed and put back", "deleted" }) {
                for (const bool edited : { false, true })
                    QTest::addRow("%s, %s, %s", name.constData(), how,
                                  edited ? "edited" : "unedited")
                        << kind << QString::fromLatin1(how) << edited;
            }
        }
    }

    // Each kind with each way another program replaces or removes its file, with and without
    // changes of its own.
    static void addWatchRows(const DocumentKindRows &rows)
    {
        QTest::addColumn<DocumentKindCase>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("edited");
        for (const auto &[name, kind] : rows) {
            for (const char *how : { "written in place", "renamed over", "deleted",
                                     "deleted, written later", "moved aside, written" }) {
                for (const bool edited : { false, true })
                    QTest::addRow("%s, %s, %s", name.constData(), how,
                                  edited ? "edited" : "unedited")
                        << kind << QString::fromLatin1(how) << edited;
            }
        }
    }

    // Each kind that renames with another program's change before or after the rename; the
    // kinds whose identifier names their file also by a new identifier saved.
    static void addRenameRows(const DocumentKindRows &rows)
    {
        QTest::addColumn<DocumentKindCase>("kind");
        QTest::addColumn<QString>("order");
        for (const auto &[name, kind] : rows) {
            if (kind.renamedFile.isEmpty())
                continue;
            QStringList orders { "renamed, then changed", "changed, then renamed" };
            if (kind.changeId)
                orders << "changed, then a new identifier saved";
            for (const QString &order : orders)
                QTest::addRow("%s, %s", name.constData(), qPrintable(order)) << kind << order;
        }
    }

    void saveAndSaveAs(const DocumentKindCase &kind)
    {
        Document *document = open(kind);
        QVERIFY(document);
        kind.edit(document);
        const QString edited = kind.shown(document);
        DocumentController *controller = DocumentController::instance();
        QSignalSpy saved(controller, &DocumentController::documentSaved);
        QVERIFY(controller->save(document));
        QCOMPARE(m_questions->asked, QStringList());
        QVERIFY(!document->isModified());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(kind.kept(shownOnDisk(kind, m_path)), kind.kept(edited));
        // The index knows the file as written.
        QVERIFY(ContentIndex::instance()->entryForPath(m_path).isValid()
                || !m_path.contains(QLatin1String("/data/")));

        const QByteArray own = readFile(m_path);
        const QString copy = QFileInfo(m_path).absolutePath() + QStringLiteral("/copy/")
            + QFileInfo(m_path).fileName();
        kind.edit(document);
        QVERIFY(controller->saveAs(document, copy));
        QCOMPARE(document->filePath(), copy);
        QCOMPARE(readFile(m_path), own);
        QVERIFY(QFileInfo::exists(copy));
        // A save as over another file of the pack asks first.
        QVERIFY(!controller->saveAs(document, m_path));
        QCOMPARE(m_questions->asked, QStringList { QStringLiteral("replace") });
        QCOMPARE(readFile(m_path), own);
    }

    void close(const DocumentKindCase &kind, DocumentQuestions::CloseAnswer answer)
    {
        Document *document = open(kind);
        QVERIFY(document);
        DocumentController *controller = DocumentController::instance();
        // Nothing to ask about a document as its file holds it.
        QVERIFY(controller->close(document));
        QCOMPARE(m_questions->asked, QStringList());
        kind.edit(document);
        m_questions->closeAnswer = answer;
        const bool closes = controller->close(document);
        QCOMPARE(m_questions->asked, QStringList { QStringLiteral("close") });
        QCOMPARE(closes, answer != DocumentQuestions::CloseAnswer::Cancel);
        const bool saved = answer == DocumentQuestions::CloseAnswer::Save;
        QCOMPARE(readFile(m_path) == kind.content, !saved);
        QCOMPARE(document->isModified(), !saved);
        if (answer == DocumentQuestions::CloseAnswer::Discard) {
            controller->discard(document);
            QVERIFY(!document->isModified());
            QCOMPARE(kind.shown(document), shownOnDisk(kind, m_path));
        }
    }

    void changedOnDisk(const DocumentKindCase &kind, const QString &how, bool edited)
    {
        Document *document = open(kind);
        QVERIFY(document);
        const QByteArray outside = changedContent(kind);
        if (edited)
            kind.edit(document);
        const QString before = kind.shown(document);
        DocumentController *controller = DocumentController::instance();
        QSignalSpy told(controller, &DocumentController::diskChanged);

        QTest::qWait(20); // a later time for the touch
        if (how == QLatin1String("changed")) {
            writeFile(m_path, outside);
        } else if (how == QLatin1String("touched")) {
            writeFile(m_path, kind.content);
        } else if (how == QLatin1String("changed and put back")) {
            writeFile(m_path, outside);
            writeFile(m_path, kind.content);
        } else {
            QVERIFY(QFile::remove(m_path));
        }
        // As the window does when it comes to the front; the watch does it on its own.
        controller->checkFiles();
        using Change = DocumentController::DiskChange;
        const bool change = how == QLatin1String("changed") || how == QLatin1String("deleted");
        if (!change) {
            QCOMPARE(told.count(), 0);
            QCOMPARE(kind.shown(document), before);
            QCOMPARE(document->isModified(), edited);
            QVERIFY(controller->save(document));
            QCOMPARE(m_questions->asked, QStringList());
            return;
        }
        QCOMPARE(told.count(), 1);
        const auto said = told.first().at(1).value<DocumentController::DiskChange>();
        if (how == QLatin1String("deleted")) {
            QCOMPARE(said, Change::Deleted);
            QVERIFY(document->isModified());
            // Said once, and a save writes the file again without asking.
            controller->checkFiles();
            QCOMPARE(told.count(), 1);
            QVERIFY(controller->save(document));
            QCOMPARE(m_questions->asked, QStringList());
            QCOMPARE(kind.kept(shownOnDisk(kind, m_path)), kind.kept(before));
            return;
        }
        if (!edited) {
            // Read again, its history gone.
            QCOMPARE(said, Change::Reloaded);
            QVERIFY(!document->isModified());
            QCOMPARE(document->undoStack()->count(), 0);
            QCOMPARE(kind.shown(document), shownOnDisk(kind, m_path));
            return;
        }
        QCOMPARE(said, Change::Changed);
        QCOMPARE(kind.shown(document), before);
        // Offered once; Save asks, and Cancel keeps the other program's bytes.
        controller->checkFiles();
        QCOMPARE(told.count(), 1);
        QVERIFY(!controller->save(document));
        QCOMPARE(m_questions->asked, QStringList { QStringLiteral("changed: ") + m_path });
        QCOMPARE(readFile(m_path), outside);
        // Keep Mine: the next save writes over it.
        controller->keepMine(document);
        QCOMPARE(told.last().at(1).value<DocumentController::DiskChange>(), Change::Settled);
        m_questions->asked.clear();
        QVERIFY(controller->save(document));
        QCOMPARE(m_questions->asked, QStringList());
        QCOMPARE(kind.kept(shownOnDisk(kind, m_path)), kind.kept(before));
    }

    // Another program replaces or removes the file of an open document, seen by the watch
    // alone: the view's bar tells it once; an unedited document reads the file by itself; an
    // edited one is offered Reload, which asks and is a step Undo takes back, and Keep Mine,
    // which keeps the edits and their history; a deleted file is written again by a save.
    void watched(const DocumentKindCase &kind, const QString &how, bool edited)
    {
        using Change = DocumentController::DiskChange;
        Document *document = openShown(kind, edited);
        QVERIFY(document);
        DocumentChangeBar *bar = m_bar;
        const QString mine = kind.shown(document);
        const int edits = document->undoStack()->count();
        DocumentController *controller = DocumentController::instance();
        const QList<Change> &told = m_told;
        // Their content differs from what the document holds: the file as first read for an
        // edited one, with the edit for one unedited.
        const QByteArray theirs =
            edited ? kind.content + "# changed by another program\n" : changedContent(kind);
        const bool deletedFirst = how.startsWith(QLatin1String("deleted,"));
        QList<Change> expected;
        if (deletedFirst)
            expected << Change::Deleted;

        changeOutside(how, theirs);
        if (how == QLatin1String("deleted")) {
            QTRY_COMPARE(told, QList<Change> { Change::Deleted });
            QVERIFY(bar->isVisible());
            QVERIFY2(bar->text().contains(QLatin1String("deleted")), qPrintable(bar->text()));
            QVERIFY(document->isModified());
            QCOMPARE(kind.shown(document), mine);
            // A save writes it again, asking nothing.
            QVERIFY(controller->save(document));
            QCOMPARE(m_questions->asked, QStringList());
            QVERIFY(!bar->isVisible());
            QCOMPARE(kind.kept(shownOnDisk(kind, m_path)), kind.kept(mine));
            return;
        }
        if (!edited) {
            expected << Change::Reloaded;
            QTRY_COMPARE(told, expected);
            QVERIFY(bar->isVisible());
            QVERIFY2(bar->text().contains(QLatin1String("read again")), qPrintable(bar->text()));
            QCOMPARE(kind.shown(document), shownOnDisk(kind, m_path));
            QVERIFY(kind.shown(document) != mine);
            QVERIFY(!document->isModified());
            QCOMPARE(m_questions->asked, QStringList());
            // Told once: the rest of the burst is the same change.
            QTest::qWait(2 * DocumentRegistry::SettleMs);
            QCOMPARE(told, expected);
            return;
        }
        expected << Change::Changed;
        QTRY_COMPARE(told, expected);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("The file was changed on disk."));
        QCOMPARE(kind.shown(document), mine);
        auto *reload = bar->findChild<QPushButton *>(QStringLiteral("reloadButton"));
        auto *keep = bar->findChild<QPushButton *>(QStringLiteral("keepMineButton"));
        QVERIFY(reload && keep && reload->isVisible() && keep->isVisible());

        // Reload asks first; Cancel leaves all as it was.
        QTest::mouseClick(reload, Qt::LeftButton);
        QCOMPARE(m_questions->asked, QStringList { QStringLiteral("reload") });
        QVERIFY(bar->isVisible());
        QCOMPARE(kind.shown(document), mine);
        QCOMPARE(readFile(m_path), theirs);
        // Reloaded: their content, as saved, one step over the edits.
        m_questions->reloadAnswer = DocumentQuestions::ReloadAnswer::Reload;
        QTest::mouseClick(reload, Qt::LeftButton);
        QCOMPARE(m_questions->asked.size(), 2);
        QVERIFY(!bar->isVisible());
        const QString read = shownOnDisk(kind, m_path);
        QCOMPARE(kind.shown(document), read);
        QVERIFY(read != mine);
        QVERIFY(!document->isModified());
        const int steps = kind.historyUnderReload ? edits + 1 : 1;
        QCOMPARE(document->undoStack()->count(), steps);
        QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Reload from Disk"));
        document->undoStack()->undo();
        QCOMPARE(kind.shown(document), mine);
        QVERIFY(document->isModified());
        QCOMPARE(readFile(m_path), theirs);

        // Changed again, the same way: still watched. Keep Mine keeps the edits and the
        // history, and the next save writes over the file without asking.
        expected << Change::Settled;
        if (deletedFirst)
            expected << Change::Deleted;
        expected << Change::Changed;
        changeOutside(how, theirs + "# and again\n");
        QTRY_COMPARE(told, expected);
        QVERIFY(bar->isVisible());
        QTest::mouseClick(keep, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QCOMPARE(kind.shown(document), mine);
        QCOMPARE(document->undoStack()->count(), steps);
        QCOMPARE(document->undoStack()->index(), steps - 1);
        QVERIFY(document->isModified());
        m_questions->asked.clear();
        QVERIFY(controller->save(document));
        QCOMPARE(m_questions->asked, QStringList());
        QCOMPARE(kind.kept(shownOnDisk(kind, m_path)), kind.kept(mine));
        expected << Change::Settled;
        QCOMPARE(told, expected);
    }

    // Deleted and later written back as it was (a checkout): the deletion is taken back, and the
    // document is as unsaved as its own edits make it.
    void deletedAndPutBack(const DocumentKindCase &kind, bool edited)
    {
        using Change = DocumentController::DiskChange;
        Document *document = openShown(kind, edited);
        QVERIFY(document);
        DocumentChangeBar *bar = m_bar;
        const QString mine = kind.shown(document);
        const QByteArray bytes = readFile(m_path);
        QVERIFY(QFile::remove(m_path));
        QTRY_COMPARE(m_told, QList<Change> { Change::Deleted });
        QVERIFY(bar->isVisible());
        QVERIFY(document->isModified());
        QTest::qWait(DocumentRegistry::SettleMs);
        writeFile(m_path, bytes);
        QTRY_COMPARE(m_told, (QList<Change> { Change::Deleted, Change::Settled }));
        QVERIFY(!bar->isVisible());
        QCOMPARE(kind.shown(document), mine);
        QCOMPARE(document->isModified(), edited);
        if (edited) {
            document->undoStack()->undo();
            QVERIFY(!document->isModified());
        }
        QVERIFY(document->filesChangedOnDisk().isEmpty());
    }

    // The editor's own saves and renames, and their undo, are no change on disk.
    void ownWritesTellNothing(const DocumentKindCase &kind)
    {
        Document *document = openShown(kind, true);
        QVERIFY(document);
        DocumentChangeBar *bar = m_bar;
        QVERIFY(DocumentController::instance()->save(document));
        QTest::qWait(2 * DocumentRegistry::SettleMs);
        if (!kind.renamedFile.isEmpty()) {
            ContentRenameResult result;
            std::unique_ptr<RenameStep> step =
                RenameStep::rename(nullptr, m_path, kind.renamedTo, nullptr, &result);
            QVERIFY2(result.ok, qPrintable(result.error));
            RenameStep::push(std::move(step));
            QTest::qWait(2 * DocumentRegistry::SettleMs);
            QCOMPARE(document->filePath(),
                     m_kinds.packPath() + QLatin1Char('/') + kind.renamedFile);
            document->undoStack()->undo();
            QCOMPARE(document->filePath(), m_path);
            QTest::qWait(2 * DocumentRegistry::SettleMs);
        }
        QCOMPARE(m_told, QList<DocumentController::DiskChange>());
        QVERIFY(!bar->isVisible());
        // And the watch still sees another program's change after them.
        changeOutside(QStringLiteral("written in place"), changedContent(kind));
        QTRY_COMPARE(m_told.size(), 1);
        QVERIFY(bar->isVisible());
    }

    void renameAroundAnOutsideChange(const DocumentKindCase &kind, const QString &order)
    {
        Document *document = open(kind);
        QVERIFY(document);
        kind.edit(document);
        const QString renamed = m_kinds.packPath() + QLatin1Char('/') + kind.renamedFile;
        const QByteArray outside = changedContent(kind);
        DocumentController *controller = DocumentController::instance();
        const auto renameFromTheDock = [&] {
            ContentRenameResult result;
            std::unique_ptr<RenameStep> step =
                RenameStep::rename(nullptr, m_path, kind.renamedTo, nullptr, &result);
            QVERIFY2(result.ok, qPrintable(result.error));
            RenameStep::push(std::move(step));
            QCOMPARE(document->filePath(), renamed);
        };
        QByteArray kept;
        QString file = renamed;
        if (order.startsWith(QLatin1String("renamed"))) {
            renameFromTheDock();
            writeFile(renamed, outside);
            kept = outside;
        } else if (order.contains(QLatin1String("new identifier"))) {
            writeFile(m_path, outside);
            kind.changeId(document, kind.renamedTo);
            file = m_path;
            kept = outside;
        } else {
            writeFile(m_path, outside);
            renameFromTheDock();
            // What the rename carried over of the other program's change.
            kept = readFile(renamed);
        }
        m_questions->saveOver = false;
        QVERIFY(!controller->save(document));
        QCOMPARE(m_questions->asked, QStringList { QStringLiteral("changed: ") + file });
        QCOMPARE(readFile(file), kept);
        QVERIFY(document->isModified());
        // Saved over it once the user says so.
        m_questions->saveOver = true;
        QVERIFY(controller->save(document));
        QCOMPARE(document->filePath(), renamed);
        QVERIFY(!document->isModified());
        QVERIFY(!QFileInfo::exists(m_path));
    }

    void failedSave(const DocumentKindCase &kind, const QString &how)
    {
        Document *document = open(kind);
        QVERIFY(document);
        kind.edit(document);
        const QString edited = kind.shown(document);
        SaveFailure failure(how, m_path);
        if (!failure.ready())
            QSKIP(qPrintable(failure.skipReason()));
        // A folder in the file's place is a change on disk: saved over, the write fails.
        m_questions->saveOver = true;
        // A full disk is a small one mounted over the file's folder, the folder set aside
        // beside it in the pack: its copy of the file is asked about like any other.
        m_questions->replace = true;
        QVERIFY(!DocumentController::instance()->save(document));
        QStringList asked { QStringLiteral("failed: ") + m_path };
        if (how == QLatin1String("folder"))
            asked.prepend(QStringLiteral("changed: ") + m_path);
        if (how == QLatin1String("full") && !m_questions->asked.startsWith(asked.first()))
            asked.prepend(QStringLiteral("replace"));
        QCOMPARE(m_questions->asked, asked);
        QCOMPARE(m_questions->failures.first().path, m_path);
        QVERIFY2(m_questions->failures.first().reason.contains(
                     QRegularExpression(failure.expectedReason())),
                 qPrintable(m_questions->failures.first().reason));
        QVERIFY(document->isModified());
        QCOMPARE(kind.shown(document), edited);
        if (how != QLatin1String("folder"))
            QCOMPARE(readFile(m_path), kind.content);
    }

private:
    // Another program's change of the row's file to bytes, as it lands on disk.
    void changeOutside(const QString &how, const QByteArray &bytes) const
    {
        const QByteArray path = QFile::encodeName(m_path);
        if (how == QLatin1String("written in place")) {
            writeFile(m_path, bytes);
        } else if (how == QLatin1String("renamed over")) {
            writeFile(m_path + QStringLiteral(".new"), bytes);
            QCOMPARE(std::rename((path + ".new").constData(), path.constData()), 0);
        } else if (how == QLatin1String("moved aside, written")) {
            QCOMPARE(std::rename(path.constData(), (path + ".orig").constData()), 0);
            writeFile(m_path, bytes);
        } else {
            QVERIFY(QFile::remove(m_path));
            if (how == QLatin1String("deleted"))
                return;
            // Long after the deletion was seen.
            QTest::qWait(3 * DocumentRegistry::SettleMs);
            writeFile(m_path, bytes);
        }
    }

    // The row's document opened (and edited) and shown in a view with its change bar (m_bar);
    // what the controller tells of it is in m_told.
    Document *openShown(const DocumentKindCase &kind, bool edited)
    {
        Document *document = open(kind);
        if (!document)
            return nullptr;
        if (edited)
            kind.edit(document);
        m_view = std::make_unique<QWidget>();
        new QVBoxLayout(m_view.get());
        m_bar = DocumentChangeBar::addTo(m_view.get(), document);
        m_view->show();
        m_told.clear();
        QObject::connect(
            DocumentController::instance(), &DocumentController::diskChanged, m_view.get(),
            [this, document](Document *changed, DocumentController::DiskChange change) {
                if (changed == document)
                    m_told << change;
            });
        return document;
    }

    // The row's file in a pack of its own, indexed, opened as the editors open it.
    Document *open(const DocumentKindCase &kind)
    {
        const QString root = m_kinds.packPath();
        writeFile(root + QStringLiteral("/project.cpack.txt"),
                  textOf(packProject(QStringLiteral("mine"), QStringLiteral("Mine"))));
        if (kind.preparePack)
            kind.preparePack(root);
        m_path = root + QLatin1Char('/') + kind.file;
        writeFile(m_path, kind.content);
        if (!DiscoverContentPacks(root))
            return nullptr;
        QString why;
        m_document = kind.open(m_path, &why);
        if (!m_document) {
            qWarning("%s does not open: %s", qPrintable(kind.file), qPrintable(why));
            return nullptr;
        }
        m_document->setPack(QStringLiteral("mine"));
        return m_document.get();
    }

    // What the file at path shows, opened anew.
    static QString shownOnDisk(const DocumentKindCase &kind, const QString &path)
    {
        QString why;
        const std::shared_ptr<Document> again = kind.open(path, &why);
        return again ? kind.shown(again.get()) : why;
    }

    // The bytes another program leaves: the row's file with the row's edit and a line of its
    // own, so that they differ from anything the editor writes.
    QByteArray changedContent(const DocumentKindCase &kind) const
    {
        if (!kind.changed.isEmpty())
            return kind.changed;
        const QString elsewhere =
            m_kinds.packPath() + QStringLiteral("/../elsewhere/") + QFileInfo(kind.file).fileName();
        writeFile(elsewhere, kind.content);
        QString why;
        const std::shared_ptr<Document> other = kind.open(elsewhere, &why);
        if (!other)
            return QByteArray();
        kind.edit(other.get());
        other->save();
        return readFile(elsewhere) + "# changed by another program\n";
    }

    DocumentKindChecks m_kinds;
    TestPackContext m_context;
    ScriptedDocumentQuestions *m_questions = nullptr;
    std::shared_ptr<Document> m_document;
    QString m_path;
    std::unique_ptr<QWidget> m_view;
    DocumentChangeBar *m_bar = nullptr;
    QList<DocumentController::DiskChange> m_told;
};
