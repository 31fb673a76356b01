#pragma once

// The checks every kind of document passes without a window, one table row per kind: opened
// from its file, edited through its commands, taken back to the saved state and forward again,
// saved, failing to save with its file left as it was, leaving a recovery copy after an edit
// that its save removes (made while copies were off, once they are on again; new and untouched
// too), and recovered from a copy as one step over its file. A test area adds its own rows and
// runs them through these checks.
#include "document.h"
#include "killedsession.h"
#include "recoverystore.h"
#include "savefailure.h"
#include "testfiles.h"

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

// One kind: its file below the pack's folder with what it holds at first, how a document of
// it opens, one edit made through its commands, and what its content shows (to compare
// states).
struct DocumentKindCase
{
    QString file;
    QByteArray content;
    // The document may be part of an object the pointer keeps alive with it.
    std::function<std::shared_ptr<Document>(const QString &path, QString *why)> open;
    std::function<void(Document *)> edit;
    std::function<QString(const Document *)> shown;
    // What of the shown state the file keeps, where not all of it (a prop definition's
    // identifier rows come from its file's name).
    std::function<QString(const QString &shown)> kept = [](const QString &shown) { return shown; };
    // Where a rename of the file's identifier to renamedTo puts it, below the pack's folder;
    // empty for a kind the packs do not index by identifier.
    QString renamedFile;
    QString renamedTo;
    // For a kind whose own identifier names its file: gives the document renamedTo, so that
    // its next save renames the file.
    std::function<void(Document *, const QString &identifier)> changeId;
    // A document of the kind made new and left untouched, as File > New makes one; empty for a
    // kind that is never made so.
    std::function<std::shared_ptr<Document>()> makeNew;
    // What else the pack holds for the file to open (a scene's map and the definitions it
    // places), written below the pack's folder before it opens.
    std::function<void(const QString &root)> preparePack;
    // What another program writes over the file, for a kind that cannot open its file outside
    // its pack; empty: the file with the row's edit and a line of its own.
    QByteArray changed;
    // Whether the steps before a reload stay under its step (a kind whose steps put a whole
    // state back); else the reload's step alone goes back to the edits.
    bool historyUnderReload = true;
};

Q_DECLARE_METATYPE(DocumentKindCase)

using DocumentKindRows = QList<QPair<QByteArray, DocumentKindCase>>;

class DocumentKindChecks
{
public:
    // The folder the row's file lies below, the pack's.
    QString packPath() const { return m_dir->filePath(QStringLiteral("pack")); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        useTemporaryHome(m_dir->filePath(QStringLiteral("home")));
    }

    void cleanup()
    {
        if (RecoveryStore *store = RecoveryStore::instance()) {
            RecoveryStore::setInstance(nullptr);
            delete store;
        }
        m_dir.reset();
    }

    static void addKindRows(const DocumentKindRows &rows)
    {
        QTest::addColumn<DocumentKindCase>("kind");
        for (const auto &[name, kind] : rows)
            QTest::newRow(name.constData()) << kind;
    }

    // Each kind with each way a save can fail.
    static void addSaveFailureRows(const DocumentKindRows &rows)
    {
        QTest::addColumn<DocumentKindCase>("kind");
        QTest::addColumn<QString>("how");
        for (const auto &[name, kind] : rows) {
            for (const char *how : { "folder", "read-only", "full" })
                QTest::addRow("%s, %s", name.constData(), how) << kind << QString::fromLatin1(how);
        }
    }

    void editUndoRedoSave(const DocumentKindCase &kind)
    {
        std::shared_ptr<Document> document = openFixture(kind);
        QVERIFY(document);
        QVERIFY(!document->isModified());
        const QString original = kind.shown(document.get());

        kind.edit(document.get());
        QVERIFY(document->isModified());
        QCOMPARE(document->undoStack()->count(), 1);
        QVERIFY(!document->undoStack()->undoText().isEmpty());
        const QString edited = kind.shown(document.get());
        QVERIFY(edited != original);

        document->undoStack()->undo();
        QVERIFY(!document->isModified());
        QCOMPARE(kind.shown(document.get()), original);
        document->undoStack()->redo();
        QVERIFY(document->isModified());
        QCOMPARE(kind.shown(document.get()), edited);

        QVERIFY(document->save());
        QVERIFY(!document->isModified());
        QVERIFY(readFile(m_path) != kind.content);
        QString why;
        const std::shared_ptr<Document> again = kind.open(m_path, &why);
        QVERIFY2(again, qPrintable(why));
        QCOMPARE(kind.kept(kind.shown(again.get())), kind.kept(edited));
    }

    void failedSaveKeepsTheFile(const DocumentKindCase &kind, const QString &how)
    {
        std::shared_ptr<Document> document = openFixture(kind);
        QVERIFY(document);
        kind.edit(document.get());
        const QString edited = kind.shown(document.get());

        SaveFailure failure(how, m_path);
        if (!failure.ready())
            QSKIP(qPrintable(failure.skipReason()));
        const SaveResult result = document->save();
        QVERIFY(!result.ok());
        QCOMPARE(result.path, m_path);
        QVERIFY2(result.reason.contains(QRegularExpression(failure.expectedReason())),
                 qPrintable(result.reason));
        QVERIFY(document->isModified());
        QCOMPARE(kind.shown(document.get()), edited);
        // A folder stands where the file was; anywhere else the file is as it was, byte for
        // byte.
        if (how != QLatin1String("folder"))
            QCOMPARE(readFile(m_path), kind.content);
    }

    void recoveryCopyGoesWithTheSave(const DocumentKindCase &kind)
    {
        auto *store = new RecoveryStore(m_dir->filePath(QStringLiteral("recovery")));
        RecoveryStore::setInstance(store);
        store->setInterval(1);
        const QDir session(store->sessionFolder());
        const auto copies = [&] {
            store->flush();
            return session.entryList({ QStringLiteral("*.recovery") }, QDir::Files).size();
        };
        std::shared_ptr<Document> document = openFixture(kind);
        QVERIFY(document);
        kind.edit(document.get());
        QTRY_COMPARE_WITH_TIMEOUT(copies(), 1, 5000);
        // Saved work leaves no copy behind: a crash right after the save offers nothing.
        QVERIFY(document->save());
        QCOMPARE(copies(), 0);
        QTest::qWait(1500);
        QCOMPARE(copies(), 0);
    }

    // Each kind that File > New makes.
    static void addNewDocumentRows(const DocumentKindRows &rows)
    {
        QTest::addColumn<DocumentKindCase>("kind");
        for (const auto &[name, kind] : rows) {
            if (kind.makeNew)
                QTest::newRow(name.constData()) << kind;
        }
    }

    void recoveryTurnedOnAgain(const DocumentKindCase &kind)
    {
        RecoveryStore *store = startStore();
        store->setInterval(0);
        std::shared_ptr<Document> document = openFixture(kind);
        QVERIFY(document);
        kind.edit(document.get());
        const QString edited = kind.shown(document.get());
        QCOMPARE(copies(), 0);
        // Turned on again: the edit made while copies were off gets its copy.
        store->setInterval(1);
        QTRY_COMPARE_WITH_TIMEOUT(copies(), 1, 5000);
        const QList<RecoveryCopy> offered = killAndRestart();
        QCOMPARE(offered.size(), 1);
        QVERIFY2(!offered.first().damaged(), qPrintable(offered.first().damage));
        QString why;
        const std::shared_ptr<Document> again = kind.open(m_path, &why);
        QVERIFY2(again, qPrintable(why));
        QVERIFY2(again->recover(offered.first(), &why), qPrintable(why));
        QCOMPARE(kind.shown(again.get()), edited);
    }

    void newDocumentHasACopy(const DocumentKindCase &kind)
    {
        RecoveryStore *store = startStore();
        store->setInterval(1);
        const std::shared_ptr<Document> document = kind.makeNew();
        QVERIFY(document->isModified());
        QCOMPARE(document->undoStack()->count(), 0);
        const QString shown = kind.shown(document.get());
        QTRY_COMPARE_WITH_TIMEOUT(copies(), 1, 5000);
        const QList<RecoveryCopy> offered = killAndRestart();
        QCOMPARE(offered.size(), 1);
        QVERIFY2(!offered.first().damaged(), qPrintable(offered.first().damage));
        QCOMPARE(offered.first().kind, document->kind());
        QVERIFY(offered.first().originalPath().isEmpty());
        QString why;
        const std::shared_ptr<Document> again = kind.makeNew();
        QVERIFY2(again->recover(offered.first(), &why), qPrintable(why));
        QCOMPARE(kind.shown(again.get()), shown);
        QVERIFY(again->isModified());
    }

    void recoveryIsAStepOverTheFile(const DocumentKindCase &kind)
    {
        RecoveryCopy copy;
        QString edited;
        {
            std::shared_ptr<Document> crashed = openFixture(kind);
            QVERIFY(crashed);
            kind.edit(crashed.get());
            edited = kind.shown(crashed.get());
            const QString path = m_dir->filePath(QStringLiteral("copy.recovery"));
            // The snapshot sets the extra texts (a prop definition's identifier rows).
            const QList<RecoveryPart> parts = crashed->recovery()->takeSnapshot();
            writeFile(path,
                      RecoveryStore::encodeCopy(crashed->kind(), crashed->displayName(), QString(),
                                                QString(), QDateTime(), parts,
                                                crashed->recovery()->extra()));
            copy = RecoveryStore::readCopy(path);
            QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
            QCOMPARE(copy.originalPath(), m_path);
        }
        QString why;
        std::shared_ptr<Document> document = kind.open(m_path, &why);
        QVERIFY2(document, qPrintable(why));
        const QString original = kind.shown(document.get());
        QVERIFY2(document->recover(copy, &why), qPrintable(why));
        QVERIFY(document->isModified());
        QCOMPARE(kind.shown(document.get()), edited);
        QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
        document->undoStack()->undo();
        QCOMPARE(kind.shown(document.get()), original);
        QVERIFY(!document->isModified());
        document->undoStack()->redo();
        QCOMPARE(kind.shown(document.get()), edited);
        // The file is as the copy found it: its save asks nothing.
        QVERIFY(document->filesChangedOnDisk().isEmpty());
        QVERIFY(document->save());
        const std::shared_ptr<Document> again = kind.open(m_path, &why);
        QVERIFY2(again, qPrintable(why));
        QCOMPARE(kind.kept(kind.shown(again.get())), kind.kept(edited));
    }

private:
    RecoveryStore *startStore()
    {
        auto *store = new RecoveryStore(m_dir->filePath(QStringLiteral("recovery")));
        RecoveryStore::setInstance(store);
        return store;
    }

    // The copies in this editor's folder, once every write asked for has landed.
    int copies() const
    {
        RecoveryStore *store = RecoveryStore::instance();
        store->flush();
        return QDir(store->sessionFolder())
            .entryList({ QStringLiteral("*.recovery") }, QDir::Files)
            .size();
    }

    // The editor killed with its copies as they are on disk, and started again: what it offers.
    QList<RecoveryCopy> killAndRestart()
    {
        RecoveryStore *killed = RecoveryStore::instance();
        killWithCopies(killed);
        RecoveryStore::setInstance(nullptr);
        delete killed;
        RecoveryStore *store = startStore();
        return store->orphanedCopies();
    }

    // The row's fixture on disk, opened; null (and a warning) when it does not open.
    std::shared_ptr<Document> openFixture(const DocumentKindCase &kind)
    {
        m_path = packPath() + QLatin1Char('/') + kind.file;
        writeFile(m_path, kind.content);
        QString why;
        std::shared_ptr<Document> document = kind.open(m_path, &why);
        if (!document)
            qWarning("%s does not open: %s", qPrintable(kind.file), qPrintable(why));
        return document;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};
