/*
 * Lists each place that uses one scene name, by label and file, and opens the double-clicked one
 * in its editor. refresh runs at construction and again on namesCounted, replacing the rows and
 * found together. Each row carries its index into found, and openUse follows that index back to
 * the kind and key that choose what to open.
 */
#include "scenenameusesdialog.h"

#include "browserhooks.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "editorwindow.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenewindow.h"
#include "stringconversion.h"

#include <QListWidget>

SceneNameUsesDialog::SceneNameUsesDialog(SceneDocument *scene, SceneNameKind kind,
                                         const QString &name, QWidget *parent)
    : UsesListDialog(name, parent)
    , m_scene(scene)
    , kind(kind)
    , name(name)
{
    setObjectName(QStringLiteral("SceneNameUsesDialog"));
    connect(list, &QListWidget::itemDoubleClicked, this, &SceneNameUsesDialog::openUse);
    if (scene)
        connect(scene, &SceneDocument::namesCounted, this, &SceneNameUsesDialog::refresh);
    refresh();
    resize(420, 260);
}

void SceneNameUsesDialog::refresh()
{
    list->clear();
    // Team uses are looked up by the team's place as well as its name. The other kinds, a missing
    // scene and a name no longer among the teams give -1.
    const int teamIndex = m_scene && kind == SceneNameKind::Team
        ? int(m_scene->names().getTeamNames().indexOf(name))
        : -1;
    found =
        m_scene ? m_scene->names().findSceneNameUses(kind, name, teamIndex) : QList<SceneNameUse>();
    for (int i = 0; i < found.size(); ++i) {
        auto *item =
            new QListWidgetItem(QStringLiteral("%1 \u2014 %2").arg(found[i].label, found[i].file));
        item->setData(Qt::UserRole, i);
        list->addItem(item);
    }
    if (found.isEmpty())
        list->addItem(tr("Nothing uses this %1.").arg(SceneNameWalk::kindName(kind)));
}

void SceneNameUsesDialog::openUse(QListWidgetItem *item)
{
    const QVariant index = item ? item->data(Qt::UserRole) : QVariant();
    // The row saying that nothing uses the name carries no index, so a double-click on it ends
    // here.
    if (!index.isValid() || !m_scene || index.toInt() >= found.size())
        return;
    const SceneNameUse use = found.at(index.toInt());
    EditorWindow *window = SceneWindow::window();
    switch (use.kind) {
    case SceneNameUse::Trigger:
        if (window && m_scene->sceneModel()->findTrigger(use.key))
            window->showSceneDataTrigger(use.key);
        break;
    case SceneNameUse::Object:
        // The key is the object's unique id as text. When no object has that id any more, nothing
        // opens.
        for (PropInstance *object : m_scene->names().nameCarryingObjects()) {
            if (QString::number(object->uniqueId()) == use.key && window) {
                window->showPropInstanceProperties(object);
                break;
            }
        }
        break;
    case SceneNameUse::Conversation: {
        ContentPackItem *conversation = m_scene->names().findConversationItem(use.key);
        const auto &open = BrowserHooks::instance().openConversation;
        if (conversation && open)
            open(conversation);
        break;
    }
    case SceneNameUse::Scene:
        break;
    }
}
