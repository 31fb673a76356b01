/*
 * Answers the scene's questions either by passing the call on to the main window or by asking the
 * user in a modal box, and reduces the reply to the plain bool or string the caller works with.
 * The window pointer is borrowed, never deleted here. The one state kept between calls is the flag
 * saying that this host has the progress dialog open, which only loadProgress reads and changes.
 */
#include "windowscenehost.h"

#include "contentpack.h"
#include "mainwindow.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "stringinputdialog.h"
#include "windowhelpers.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString tr(const char *text)
{
    // Translations are looked up under this exact context name, so changing it would lose them.
    return QCoreApplication::translate("WindowSceneHost", text);
}

// A save of another pack's file writes a copy into the active pack: Save goes ahead.
QMessageBox::StandardButton askSaveCopy(QWidget *parent, const QString &title, const char *kind)
{
    // Closing the box counts as Cancel, so callers treat anything but Save as a refusal. kind goes
    // into the text untranslated.
    return QMessageBox::warning(
        parent, title,
        tr("WARNING: The %1 you are trying to save belongs to an external Content Pack.\n"
           "Saving will create a copy in your active Content Pack.\nAre you sure you want to "
           "save?")
            .arg(QLatin1String(kind)),
        QMessageBox::Save | QMessageBox::Cancel, QMessageBox::NoButton);
}

} // namespace

WindowSceneHost::WindowSceneHost(MainWindow *window)
    : m_window(window)
{
}

WindowSceneHost::~WindowSceneHost() = default;

ContentPack *WindowSceneHost::contentPack() const
{
    return m_window->getContentPack();
}

bool WindowSceneHost::isSceneLocked() const
{
    return m_window->isActiveSceneLocked();
}

bool WindowSceneHost::isMapLocked() const
{
    return m_window->isActiveMapLocked();
}

bool WindowSceneHost::maybeSaveScene()
{
    return m_window->maybeSaveScene();
}

bool WindowSceneHost::confirmDelete()
{
    // No is the default button, so pressing Enter by reflex deletes nothing.
    return QMessageBox::question(m_window, tr("Confirm Delete"),
                                 tr("Are you sure you want to delete this item?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool WindowSceneHost::confirmSaveExternalMap()
{
    return askSaveCopy(m_window, tr("External Map"), "map") == QMessageBox::Save;
}

QString WindowSceneHost::askSaveAsName(const QString &name, const QString &folder,
                                       const QString &suffix)
{
    const QMap<int, QString> answer = StringInputDialog::getString(
        true, true, tr("Save Scene As:"), name, tr("Final File Location:"), folder, suffix);
    // An answer without entry 1 becomes a null string, which isEmpty() can't tell from a name left
    // blank.
    return answer.contains(1) ? answer.value(1) : QString();
}

bool WindowSceneHost::askDuplicateMap()
{
    QMessageBox box(QMessageBox::Question, tr("Save Scene As"),
                    tr("The current map name does not match the scene. Would you like this "
                       "scene to save a copy of the map?"));
    QPushButton *duplicate = box.addButton(tr("Duplicate Map"), QMessageBox::AcceptRole);
    box.addButton(tr("Use Existing Map"), QMessageBox::RejectRole);
    box.exec();
    // Closing the box with Escape counts as the reject button, so only Duplicate Map itself gives
    // true.
    return box.clickedButton() == duplicate;
}

void WindowSceneHost::warning(const QString &title, const QString &text)
{
    m_window->warningBox(title, text);
}

void WindowSceneHost::mapFailed(const QString &why)
{
    // An empty reason means there is nothing to show, so no blank error box appears.
    if (why.isEmpty())
        return;
    QMessageBox box(QMessageBox::Critical, tr("Duskwirel Editor Error"), why);
    box.exec();
}

void WindowSceneHost::protobufError(const google::protobuf::FatalException &error,
                                    const QString &filePath)
{
    ShowProtobufError(error, filePath);
}

void WindowSceneHost::statusMessage(const QString &text, int timeoutMs)
{
    m_window->statusMessage(text, timeoutMs);
}

void WindowSceneHost::loadProgress(int done, int total)
{
    // Only a load's first report opens the dialog: reports of anything else leave it shut.
    if (!m_progressOpen && done == 0 && total > 0) {
        m_window->beginProgress(tr("Loading Scene Data..."), total, false);
        m_progressOpen = true;
    }
    if (!m_progressOpen)
        return;
    m_window->setProgress(done);
    // For a total of 40, report 0 opens the dialog, 25 moves it, and 40 or more closes it.
    // Clearing the flag lets the next load open it again.
    if (done >= total) {
        m_window->endProgress();
        m_progressOpen = false;
    }
}
