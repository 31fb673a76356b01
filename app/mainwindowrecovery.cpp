// Recovery copies: the scene's registration, the interval menu and the start-up offer.
#include "contentfile.h"
#include "contentpackregistry.h"
#include "conversationeditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "questitemeditor.h"
#include "recoverydialog.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "standardfolders.h"
#include "topiceditordialog.h"
#include "ui_mainwindow.h"

#include <memory>

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

namespace {

// The intervals offered, in seconds; 0 is off.
const QList<QPair<int, const char *>> kIntervals = {
    { 0, QT_TRANSLATE_NOOP("MainWindow", "Off") },
    { 10, QT_TRANSLATE_NOOP("MainWindow", "Every 10 Seconds") },
    { 30, QT_TRANSLATE_NOOP("MainWindow", "Every 30 Seconds") },
    { 60, QT_TRANSLATE_NOOP("MainWindow", "Every Minute") },
    { 300, QT_TRANSLATE_NOOP("MainWindow", "Every 5 Minutes") },
};

QByteArray encoded(const google::protobuf::Message &message)
{
    return QByteArray::fromStdString(message.SerializePartialAsString());
}

template<typename Message> std::unique_ptr<Message> parsed(const RecoveryPart &part)
{
    auto message = std::make_unique<Message>();
    if (part.typeName != QString::fromStdString(Message::descriptor()->full_name())
        || !message->ParsePartialFromArray(part.bytes.constData(), int(part.bytes.size())))
        return nullptr;
    return message;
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
    connect(m_recoveryStore, &RecoveryStore::writeFailed, this,
            [this](const QString &path, const QString &reason) {
                statusMessage(tr("A recovery copy could not be written to %1: %2")
                                  .arg(QDir::toNativeSeparators(path), reason),
                              10000);
            });
    m_sceneRecovery = new RecoverySource(
        tr("Scene"), [this] { return sceneRecoveryParts(); }, this);

    QMenu *menu = ui->menuTools->addMenu(tr("Recovery Copies"));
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

QList<RecoveryPart> MainWindow::sceneRecoveryParts()
{
    SceneDocument *document = m_sceneDocument;
    // A scene never saved has no file to stand for; its copy comes with its first save.
    if (!document || document->neverSaved || document->sceneName.isEmpty())
        return {};
    const ContentPackLocation location = ContentPackRegistry()->value(m_activeProjectId);
    const QString suffix = DataFileExtension(location.binary);
    m_sceneRecovery->setTitle(document->sceneName);
    m_sceneRecovery->setPack(m_activeProjectId, m_activeProjectPath);
    std::unique_ptr<ruravor::SceneDef> scene(document->toSceneDef());
    QList<RecoveryPart> parts { RecoverySource::part(
        QString::fromStdString(ruravor::SceneDef::descriptor()->full_name()),
        QDir::cleanPath(document->scenesFolder + QLatin1Char('/') + document->sceneName
                        + QLatin1String(".qvt") + suffix),
        encoded(*scene)) };
    if (m_mapView && document->mapView == m_mapView && !document->mapName.isEmpty()) {
        ruravor::MapDef map;
        m_mapView->writeMapDef(&map);
        parts.append(RecoverySource::part(
            QString::fromStdString(ruravor::MapDef::descriptor()->full_name()),
            QDir::cleanPath(m_mapView->mapsFolder + QLatin1Char('/') + document->mapName
                            + QLatin1String(".qvm") + suffix),
            encoded(map)));
    }
    return parts;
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
    for (int i = 0; i < copies.size(); ++i) {
        const RecoveryCopy &copy = copies.at(i);
        switch (choices.value(i, RecoveryDialog::Later)) {
        case RecoveryDialog::Discard:
            m_recoveryStore->discardCopy(copy.path);
            break;
        case RecoveryDialog::Recover: {
            QString why;
            // The opened document has written a copy of its own by now: the old one goes.
            if (recoverCopy(copy, &why))
                m_recoveryStore->discardCopy(copy.path);
            else if (!why.isEmpty())
                failures.append(QStringLiteral("%1 %2: %3").arg(copy.kind, copy.title, why));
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
    const RecoveryPart &first = copy.parts.first();
    if (first.typeName == QString::fromStdString(ruravor::SceneDef::descriptor()->full_name()))
        return recoverScene(copy, why);
    if (auto conversation = parsed<ruravor::Conversation>(first)) {
        ConversationEditor *editor = ConversationEditor::openRecovered(
            conversation.release(), first.originalPath, copy.packId);
        if (RecoverySource *source = editor->findChild<RecoverySource *>())
            source->writeNow();
        return true;
    }
    if (auto topic = parsed<ruravor::Topic>(first)) {
        // A modal dialog: the old copy goes once the dialog has written its own.
        TopicEditorDialog::openRecovered(
            topic.get(), first.originalPath, copy.packId,
            [this, path = copy.path] { m_recoveryStore->discardCopy(path); });
        return true;
    }
    if (auto item = parsed<ruravor::ItemDef>(first)) {
        QuestItemEditor *editor =
            QuestItemEditor::openRecovered(*item, first.originalPath, copy.packId);
        if (RecoverySource *source = editor->findChild<RecoverySource *>())
            source->writeNow();
        return true;
    }
    *why = tr("this kind of document cannot be recovered");
    return false;
}

bool MainWindow::recoverScene(const RecoveryCopy &copy, QString *why)
{
    if (QDir::cleanPath(copy.packPath) != QDir::cleanPath(m_activeProjectPath)) {
        *why = tr("its content pack \"%1\" is not the active one; open it and start again")
                   .arg(QDir::toNativeSeparators(copy.packPath));
        return false;
    }
    std::unique_ptr<ruravor::SceneDef> scene = parsed<ruravor::SceneDef>(copy.parts.first());
    if (!scene) {
        *why = tr("the scene does not parse");
        return false;
    }
    if (!maybeSaveScene())
        return false;
    for (const RecoveryPart &part : copy.parts) {
        if (auto map = parsed<ruravor::MapDef>(part)) {
            m_recoveredMap = std::move(map);
            m_recoveredMapPath = part.originalPath;
        }
    }
    const bool loaded = m_sceneDocument->loadScene(scene.get(), copy.parts.first().originalPath);
    m_recoveredMap.reset();
    m_recoveredMapPath.clear();
    if (!loaded) {
        *why = tr("the scene could not be opened");
        return false;
    }
    // The recovered edits are unsaved: saving them is the user's choice.
    setModified();
    m_sceneRecovery->writeNow();
    return true;
}
