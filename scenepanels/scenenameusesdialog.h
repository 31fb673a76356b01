#pragma once

#include "scenedocument.h"
#include "useslistdialog.h"

#include <QList>

class QListWidget;
class QListWidgetItem;

// "Find Uses" of a scene-scoped name: each object of the scene and of its conversations that
// uses it, with its file. A double-click opens the object in its editor. It does not block the
// window, and reads the uses again whenever the scene counts them.
class SceneNameUsesDialog : public UsesListDialog
{
    Q_OBJECT

public:
    // The uses in scene, which must outlive the dialog (its parent is a view of the scene).
    SceneNameUsesDialog(SceneDocument *scene, SceneNameKind kind, const QString &name,
                        QWidget *parent = nullptr);

    const QList<SceneNameUse> &uses() const { return found; }

private slots:
    void refresh();
    void openUse(QListWidgetItem *item);

private:
    SceneDocument *m_scene = nullptr;
    SceneNameKind kind;
    QString name;
    QList<SceneNameUse> found;
};
