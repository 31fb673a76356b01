#pragma once

// What the recovery tests share: the example packs they work on, a window started as a user
// starts it, answers to its modal dialogs, and a few user actions.
#include "appfixtures.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qtvariantproperty.h"
#include "recoverydialog.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenemap.h"

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

inline QString examplesIn(const QString &work)
{
    return work + QStringLiteral("/examples");
}

inline QString storyIn(const QString &work)
{
    return examplesIn(work) + QStringLiteral("/story");
}

inline const QStringList kOriginals = {
    QStringLiteral("data/scenes/dockside.qvt.txt"),
    QStringLiteral("data/maps/dockside.qvm.txt"),
    QStringLiteral("data/convos/dock_guard_greeting.convo.txt"),
    QStringLiteral("data/items/harbor_pass.item.txt"),
    QStringLiteral("data/chars/dock_guard.ch_inst.txt"),
    QStringLiteral("data/topics/dockside.topic.txt"),
};

// The example packs below work, and settings that open the dockside scene with copies written
// every 10 seconds.
inline bool prepareExamples(const QString &work)
{
    return useExamplePacks(DUSKWIREL_SOURCE_DIR, examplesIn(work),
                           { { "firstStartup", false }, { "recoveryInterval", 10 } });
}

inline void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

inline QTreeView *dockTree(MainWindow &window, const char *dock)
{
    auto *frame = window.findChild<QDockWidget *>(QLatin1String(dock));
    if (!frame)
        return nullptr;
    frame->show();
    frame->raise();
    return frame->findChild<QTreeView *>();
}

// Drops a crate from the asset library onto an empty cell of the map.
inline bool dropCrate(MainWindow &window, int x = 1, int z = 7)
{
    MapView *view = window.getMapView();
    if (!view)
        return false;
    const QString id =
        ProjectFileIndex::instance()->getProjectFile("crate.pb").packId + QStringLiteral("||crate");
    const qsizetype before = view->sceneMap()->propInstances().size();
    dropAsset(view->viewport(), id, view->mapFromScene(QPointF(MapView::gridToScene(x, z))));
    return view->sceneMap()->propInstances().size() == before + 1;
}

inline QString propDefName(PropEditor *editor)
{
    return propertyRow(editor, "propertyBrowser", QStringLiteral("Name"))->value().toString();
}

// Answers an editor's question before it closes with Discard.
inline void discardEdits(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    QVERIFY(box && box->button(QMessageBox::Discard));
    box->button(QMessageBox::Discard)->click();
}

// Answers each modal dialog as it shows with the next action; one for which there is none is
// rejected and recorded.
class Modals : public QObject
{
public:
    explicit Modals(QList<std::function<void(QWidget *)>> actions = {})
        : m_actions(std::move(actions))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Progress dialogs come and go by themselves.
            if (!modal || !modal->isVisible() || modal == m_last
                || qobject_cast<QProgressDialog *>(modal))
                return;
            m_last = modal;
            QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
        });
        m_timer.start(10);
    }
    QStringList unexpected;
    QStringList boxes;

private:
    void answer(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append(box->informativeText().isEmpty()
                             ? box->text()
                             : box->text() + QLatin1Char('\n') + box->informativeText());
        }
        if (!m_actions.isEmpty()) {
            m_actions.takeFirst()(modal);
            return;
        }
        unexpected.append(modal->windowTitle());
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    QList<std::function<void(QWidget *)>> m_actions;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// The copies of this session's store that match, once every pending copy is written.
inline QStringList sessionCopies(const std::function<bool(const RecoveryCopy &)> &matches)
{
    RecoveryStore *store = RecoveryStore::instance();
    store->flush();
    const QDir session(store->sessionFolder());
    QStringList paths;
    for (const QString &file : session.entryList({ "*.recovery" }, QDir::Files)) {
        if (matches(RecoveryStore::readCopy(session.filePath(file))))
            paths.append(session.filePath(file));
    }
    return paths;
}

// Answers the recovery dialog with Recover for every copy it lists.
inline void recoverEveryCopy(QWidget *modal)
{
    auto *dialog = qobject_cast<RecoveryDialog *>(modal);
    QVERIFY(dialog);
    for (int row = 0; row < dialog->table()->rowCount(); ++row) {
        QComboBox *box = dialog->choiceBox(row);
        box->setCurrentIndex(box->findData(int(RecoveryDialog::Recover)));
    }
    QTest::mouseClick(
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
        Qt::LeftButton);
}

// A window on the prepared examples, started as a user starts it; the boxes it showed on the
// way are listed. False when it did not show.
inline bool startWindow(QScopedPointer<MainWindow> &window, QStringList *unexpected = nullptr)
{
    Modals startModals;
    window.reset(new MainWindow(QString()));
    window->resize(1300, 900);
    window->show();
    const bool shown = QTest::qWaitForWindowExposed(window.data());
    if (unexpected)
        *unexpected = startModals.unexpected;
    return shown;
}

// Shows the map's last crate in the property dock and clicks its Edit Interactions button
// once control is back in an event loop.
inline void editInteractionsLater(MainWindow &window)
{
    PropInstance *crate = nullptr;
    for (PropInstance *prop : std::as_const(window.getMapView()->sceneMap()->propInstances())) {
        if (prop->instanceData()->name() == "crate")
            crate = prop;
    }
    QVERIFY(crate);
    window.showPropInstanceProperties(crate);
    auto *button = window.findChild<QToolButton *>("editInteractions");
    QVERIFY(button && button->isEnabled());
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

inline bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Undoes what a failure's set-up did to the file system when the test ends.
struct Undo
{
    QList<std::function<void()>> steps;
    ~Undo()
    {
        for (auto it = steps.crbegin(); it != steps.crend(); ++it)
            (*it)();
    }
};
