// Recovery copies: the kinds' registrations, the interval menu and the start-up offer.
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackregistry.h"
#include "documentregistry.h"
#include "documentview.h"
#include "mainwindow.h"
#include "mapview.h"
#include "packdocuments.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "recoverydialog.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenetestrun.h"
#include "scratchpad.h"
#include "standardfolders.h"
#include "ui_mainwindow.h"

#include <memory>

#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

namespace {

// The intervals offered, in seconds; 0 is off.
const QList<QPair<int, const char *>> kIntervals = {
    { 0, QT_TRANSLATE_NOOP("MainWindow", "&Off") },
    { 10, QT_TRANSLATE_NOOP("MainWindow", "Every 1&0 Seconds") },
    { 30, QT_TRANSLATE_NOOP("MainWindow", "Every &30 Seconds") },
    { 60, QT_TRANSLATE_NOOP("MainWindow", "Every &Minute") },
    { 300, QT_TRANSLATE_NOOP("MainWindow", "Every &5 Minutes") },
};

// Each kind says its rank: the scene first, as the editors of its props find them in it, and
// the editors over the scene after it. A copy of no known kind last.
int recoveryRank(const RecoveryCopy &copy)
{
    return DocumentRegistry::instance()->kindOf(copy)
        ? DocumentRegistry::instance()->recoveryRank(copy)
        : 2;
}

QString settingsFilePath()
{
    return DuskwirelDocumentsPath() + QLatin1String("/DuskwirelEditor.ini");
}

} // namespace

void MainWindow::createRecovery()
{
    m_recoveryStore = new RecoveryStore(QString(), this);
    RecoveryStore::setInstance(m_recoveryStore);
    // The kinds register themselves; those that reopen in the window are given it.
    DocumentViewKind::registerAll(this);
    connect(m_recoveryStore, &RecoveryStore::writeFailed, this,
            [this](const QString &path, const QString &reason) {
                statusMessage(tr("A recovery copy could not be written to %1: %2")
                                  .arg(QDir::toNativeSeparators(path), reason),
                              10000);
            });

    QMenu *menu = ui->menuTools->addMenu(tr("Rec&overy Copies"));
    menu->setObjectName(QStringLiteral("menuRecovery_Copies"));
    auto *group = new QActionGroup(menu);
    for (const auto &[seconds, label] : kIntervals) {
        QAction *action = menu->addAction(tr(label));
        action->setObjectName(QStringLiteral("actionRecovery_%1").arg(seconds));
        action->setCheckable(true);
        action->setData(seconds);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, seconds = seconds] {
            setRecoveryInterval(seconds);
            // Kept at once: the setting matters most when the editor does not end cleanly.
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("options/recoveryInterval"), seconds);
        });
    }
}

QWidget *MainWindow::viewWindow()
{
    return this;
}

bool MainWindow::reopenScene(const RecoveryCopy &copy, QString *why)
{
    return recoverScene(copy, why);
}

void MainWindow::testScene()
{
    if (canTestScene())
        SceneTestRun(m_sceneDocument, this, this)
            .run(Scratchpad::activeScratchpad(), Scratchpad::validationEnabled);
}

QWidget *MainWindow::propertyDock()
{
    return ui->propertyBrowser;
}

void MainWindow::setRecoveryInterval(int seconds)
{
    bool offered = false;
    for (const auto &interval : kIntervals)
        offered = offered || interval.first == seconds;
    m_recoveryInterval = offered ? seconds : RecoveryStore::DefaultInterval;
    if (m_recoveryStore)
        m_recoveryStore->setInterval(m_recoveryInterval);
    if (QMenu *menu = ui->menuTools->findChild<QMenu *>(QStringLiteral("menuRecovery_Copies"))) {
        for (QAction *action : menu->actions())
            action->setChecked(action->data().toInt() == m_recoveryInterval);
    }
}

void MainWindow::offerRecovery()
{
    if (!m_recoveryStore)
        return;
    const QList<RecoveryCopy> copies = m_recoveryStore->orphanedCopies();
    if (copies.isEmpty()) {
        m_recoveryStore->releaseOrphans();
        return;
    }
    RecoveryDialog dialog(copies, this);
    dialog.exec();
    const QList<RecoveryDialog::Choice> choices = dialog.choices();
    QStringList failures;
    QList<int> order;
    for (int i = 0; i < copies.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&copies](int a, int b) {
        return recoveryRank(copies.at(a)) < recoveryRank(copies.at(b));
    });
    for (const int i : std::as_const(order)) {
        const RecoveryCopy &copy = copies.at(i);
        switch (choices.value(i, RecoveryDialog::Later)) {
        case RecoveryDialog::Discard:
            m_recoveryStore->discardCopy(copy.path);
            break;
        case RecoveryDialog::Recover: {
            QString why;
            // The opened document's own copy holds the same edit: it keeps the edit's time.
            m_recoveryStore->setRecoveredEdit(copy.lastEdit);
            const bool recovered = recoverCopy(copy, &why);
            m_recoveryStore->setRecoveredEdit(QDateTime());
            // The opened document has written a copy of its own by now: the old one goes.
            if (recovered)
                m_recoveryStore->discardCopy(copy.path);
            else if (!why.isEmpty())
                failures.append(
                    tr("%1 %2 (copy %3): %4")
                        .arg(copy.kind, copy.title, QDir::toNativeSeparators(copy.path), why));
            break;
        }
        case RecoveryDialog::Later:
            break;
        }
    }
    m_recoveryStore->releaseOrphans();
    if (!failures.isEmpty())
        QMessageBox::warning(this, tr("Recover Unsaved Work"),
                             tr("These copies could not be opened and are kept for later:\n%1")
                                 .arg(failures.join(QLatin1Char('\n'))));
}

bool MainWindow::recoverCopy(const RecoveryCopy &copy, QString *why)
{
    if (copy.damaged() || copy.parts.isEmpty()) {
        *why = copy.damage;
        return false;
    }
    if (DocumentRegistry::instance()->kindOf(copy)) {
        const bool recovered = DocumentRegistry::instance()->recover(copy, why);
        // An editor reopened from its copy learns the scene shown.
        handSceneToEditors();
        return recovered;
    }
    *why = tr("this kind of document cannot be recovered");
    return false;
}
