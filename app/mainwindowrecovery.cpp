// Recovery copies: the scene's registration, the interval menu and the start-up offer.
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackregistry.h"
#include "documentregistry.h"
#include "conversationeditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "mapviewlinks.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "questitemeditor.h"
#include "recoverydialog.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scratchpad.h"
#include "standardfolders.h"
#include "topiceditordialog.h"
#include "ui_mainwindow.h"

#include <cstring>
#include <google/protobuf/io/coded_stream.h>
#include <memory>

#include <QActionGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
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

using google::protobuf::io::CodedOutputStream;
constexpr quint32 propsTag = (ruravor::MapDef::kPropsFieldNumber << 3) | 2;

// The map's encoding without a MapDef of its own: the fields but the props, then each placed
// prop encoded straight from the map's message. Copying twenty thousand props into a MapDef
// first cost most of the time the main thread spent on a copy.
QByteArray encodedMap(MapView *view)
{
    ruravor::MapDef fields;
    view->writeMapDef(&fields, false);
    const std::string head = fields.SerializePartialAsString();
    size_t size = head.size();
    for (const PropInstance *instance : std::as_const(view->propInstances)) {
        if (instance->instanceData) {
            const size_t length = instance->instanceData->ByteSizeLong();
            size += CodedOutputStream::VarintSize32(propsTag)
                + CodedOutputStream::VarintSize64(length) + length;
        }
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    auto *at = reinterpret_cast<uint8_t *>(bytes.data());
    std::memcpy(at, head.data(), head.size());
    at += head.size();
    // The sizes were just taken: each prop is written with them.
    for (const PropInstance *instance : std::as_const(view->propInstances)) {
        if (instance->instanceData) {
            at = CodedOutputStream::WriteVarint32ToArray(propsTag, at);
            at = CodedOutputStream::WriteVarint64ToArray(instance->instanceData->GetCachedSize(),
                                                         at);
            at = instance->instanceData->SerializeWithCachedSizesToArray(at);
        }
    }
    return bytes;
}

// The scene's copy taken a slice of the map's props at a time, in the order of encodedMap and
// to the same bytes. It keeps no pointer into the map between slices: each slice goes on from
// the key it stopped at, so a prop taken away meanwhile is never read (and its removal, an
// edit, starts the job again anyway).
class SceneCopyJob : public RecoverySnapshotJob
{
public:
    using Finish =
        std::function<QList<RecoveryPart>(const QByteArray *, const QByteArray *, const MapView *)>;

    SceneCopyJob(MapView *view, qsizetype expectedSize, Finish finish)
        : m_view(view)
        , m_finish(std::move(finish))
    {
        m_props.reserve(expectedSize);
    }

    bool step(qint64 budgetUs) override
    {
        if (!m_view) {
            // No map, or it closed: the scene's own part is quick to take.
            m_parts = m_finish(nullptr, nullptr, nullptr);
            return true;
        }
        if (!m_propsDone) {
            QElapsedTimer clock;
            clock.start();
            const auto &props = std::as_const(m_view->propInstances);
            auto it = m_started ? props.lowerBound(m_nextKey) : props.cbegin();
            m_started = true;
            int count = 0;
            for (; it != props.cend(); ++it) {
                if (budgetUs > 0 && (++count & 15) == 0
                    && clock.nsecsElapsed() / 1000 >= budgetUs) {
                    m_nextKey = it.key();
                    return false;
                }
                const PropInstance *instance = it.value();
                MapViewLinks::widenToHold(instance, m_lowX, m_highX, m_lowZ, m_highZ);
                if (instance->instanceData)
                    append(*instance->instanceData);
            }
            m_propsDone = true;
            // The fields and the scene in a slice of their own.
            if (budgetUs > 0)
                return false;
        }
        ruravor::MapDef fields;
        m_view->writeMapFields(&fields, m_lowX, m_highX, m_lowZ, m_highZ);
        // Joined to the props by the writer: joining them here would copy the whole map.
        const QByteArray head = QByteArray::fromStdString(fields.SerializePartialAsString());
        m_parts = m_finish(&head, &m_props, m_view);
        return true;
    }

    QList<RecoveryPart> takeParts() override { return std::move(m_parts); }

private:
    // A prop as the map's props field holds it.
    void append(const ruravor::PropInstance &data)
    {
        const size_t length = data.ByteSizeLong();
        const qsizetype at = m_props.size();
        m_props.resize(at
                       + qsizetype(CodedOutputStream::VarintSize32(propsTag)
                                   + CodedOutputStream::VarintSize64(length) + length));
        auto *out = reinterpret_cast<uint8_t *>(m_props.data()) + at;
        out = CodedOutputStream::WriteVarint32ToArray(propsTag, out);
        out = CodedOutputStream::WriteVarint64ToArray(length, out);
        data.SerializeWithCachedSizesToArray(out);
    }

    QPointer<MapView> m_view;
    Finish m_finish;
    QByteArray m_props;
    QList<RecoveryPart> m_parts;
    bool m_started = false;
    bool m_propsDone = false;
    int m_nextKey = 0;
    // As recalculateMapBounds starts them.
    int m_lowX = INT_MAX, m_highX = INT_MIN, m_lowZ = INT_MAX, m_highZ = INT_MIN;
};

// The scene first, as the editors of its props find them in it; then the editors that open
// beside the window; the modal ones last, as each waits until it is closed. A registered
// kind says its own rank.
int recoveryRank(const RecoveryCopy &copy)
{
    if (DocumentRegistry::instance()->kindOf(copy))
        return DocumentRegistry::instance()->recoveryRank(copy);
    const QString type = copy.parts.isEmpty() ? QString() : copy.parts.first().typeName;
    if (type == QString::fromStdString(ruravor::SceneDef::descriptor()->full_name()))
        return 0;
    return 2;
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
    ConversationEditor::registerDocumentKind();
    PropEditor::registerDocumentKind();
    connect(m_recoveryStore, &RecoveryStore::writeFailed, this,
            [this](const QString &path, const QString &reason) {
                statusMessage(tr("A recovery copy could not be written to %1: %2")
                                  .arg(QDir::toNativeSeparators(path), reason),
                              10000);
            });
    m_sceneRecovery = new RecoverySource(
        tr("Scene"), [this] { return sceneRecoveryParts(); }, this);
    // A large map takes longer than the pause between two keys: its copy is taken in slices.
    // The size of the last map taken, to reserve for the next.
    auto expected = std::make_shared<qsizetype>(0);
    m_sceneRecovery->setSteppedSnapshot([this, expected] {
        SceneDocument *document = m_sceneDocument;
        MapView *view =
            m_mapView && document && document->mapView == m_mapView && !document->mapName.isEmpty()
            ? m_mapView
            : nullptr;
        return std::make_unique<SceneCopyJob>(
            view, *expected,
            [this, expected](const QByteArray *fields, const QByteArray *props,
                             const MapView *encoded) {
                if (props)
                    *expected = props->size() + props->size() / 16;
                return sceneRecoveryParts(fields, props, encoded);
            });
    });

    QuestItemEditor::registerDocumentKind();
    TopicEditorDialog::registerDocumentKind();
    Scratchpad::registerDocumentKind([this] {
        Scratchpad dialog(nullptr);
        dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
        if (dialog.exec() == QDialog::Accepted && canTestScene())
            m_sceneDocument->testScene(Scratchpad::activeScratchpad(),
                                       Scratchpad::validationEnabled);
    });
    ui->propertyBrowser->registerRecoveryKinds();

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

QList<RecoveryPart> MainWindow::sceneRecoveryParts(const QByteArray *mapFields,
                                                   const QByteArray *mapProps, const MapView *view)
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
        // Props taken from another view than this one are encoded again.
        const bool taken = mapFields && mapProps && view == m_mapView;
        parts.append(RecoverySource::part(
            QString::fromStdString(ruravor::MapDef::descriptor()->full_name()),
            QDir::cleanPath(m_mapView->mapsFolder + QLatin1Char('/') + document->mapName
                            + QLatin1String(".qvm") + suffix),
            taken ? *mapProps : encodedMap(m_mapView)));
        if (taken)
            parts.last().lead = *mapFields;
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
    if (DocumentRegistry::instance()->kindOf(copy))
        return DocumentRegistry::instance()->recover(copy, why);
    const RecoveryPart &first = copy.parts.first();
    if (first.typeName == QString::fromStdString(ruravor::SceneDef::descriptor()->full_name()))
        return recoverScene(copy, why);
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
        // The window shows the saved scene instead: the copy is kept for later.
        const QString saved = QDir::cleanPath(copy.parts.first().originalPath);
        const ProjectFile file = ProjectFileIndex::instance()->getProjectFile(
            SceneDocument::sceneNameFromPath(saved) + QLatin1String(".qvt"));
        if (!file.path.isEmpty() && QDir::cleanPath(file.path) == saved)
            m_sceneDocument->openScene(file);
        return false;
    }
    // The recovered edits are unsaved: saving them is the user's choice.
    setModified();
    m_sceneRecovery->writeNow();
    return true;
}
