// The interaction editor opened from the Properties dock on a placed prop: its interaction goes
// into the scene as one step, also from a recovery copy.
#include "commandinteractionmodify.h"
#include "documentreopen.h"
#include "documentview.h"
#include "editorwindow.h"
#include "interactioneditor.h"
#include "openscenefile.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"

#include <QPointer>

namespace {

// Stores the editor's interaction into the prop as one step of its scene's history; false when
// it changes nothing.
bool applyInteraction(InteractionEditor &editor, PropInstance *prop)
{
    SceneDocument *scene = editor.scene();
    editor.buildInteractionBehavior();
    if (!scene)
        return false;
    auto *step = new CommandInteractionModify(
        scene, prop->uniqueId(), editor.interactionType() != 0 ? editor.behavior() : nullptr);
    if (!step->changesSomething()) {
        delete step;
        return false;
    }
    scene->pushStep(step);
    return true;
}

} // namespace

bool InteractionEditor::editProp(PropertyBrowser &dock, PropInstance *prop,
                                 const RecoveryCopy *recovered, QString *why)
{
    if (!prop || !prop->instanceData())
        return false;
    if (!recovered) {
        InteractionEditor editor(dock.scene(), prop, dock.pack(), &dock);
        if (editor.exec() == QDialog::Accepted && dock.selectedPropInstance() == prop
            && applyInteraction(editor, prop))
            dock.showPropInstance(prop);
        return true;
    }
    // Beside the window, as the other recovered editors: none waits for another to close. The
    // document holds the stored interaction: the copy's comes back over it as every kind's does.
    auto *editor = new InteractionEditor(dock.scene(), prop, dock.pack(), &dock);
    QString ignored;
    RecoveredEditor reopened;
    reopened.load = [](const QString &, QString *) { return true; };
    reopened.makeNew = [](const QString &) {};
    DocumentView *view = DocumentView::of(editor);
    if (!view || !view->document()
        || !ReopenRecovered(*view->document(), *recovered, reopened, why ? why : &ignored)) {
        delete editor;
        return false;
    }
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // Its Save applies the interaction to the scene, which the window's close asks about.
    view->closeBeforeWindow(EditorWindow::dialogParent());
    // The scene's objects may go while the editor is open (a delete, a reload, another
    // scene): the editor lets go of them, and Apply finds its prop by its number in the same
    // scene.
    const int id = prop->uniqueId();
    const QString sceneFile = OpenSceneFile(dock.scene());
    const QPointer<SceneModel> model = prop->sceneModel();
    if (model) {
        QObject::connect(model, &SceneModel::objectsAboutToBeRemoved, editor,
                         [editor](SceneObjectKind kind, const QList<int> &ids) {
                             if (kind == SceneObjectKind::PlacedObject)
                                 editor->forgetObjects(ids);
                         });
        QObject::connect(model, &SceneModel::reloaded, editor,
                         &InteractionEditor::forgetAllObjects);
        QObject::connect(model, &QObject::destroyed, editor, &InteractionEditor::forgetAllObjects);
    }
    const QPointer<SceneDocument> scene = dock.scene();
    editor->setMayApply([editor, scene, id, model, sceneFile] {
        editor->setEditedProp(PropertyBrowser::inSameScene(scene, id, model, sceneFile));
        if (!editor->editedProp())
            Reporter::instance()->warningBox(
                tr("Interaction Not Applied"),
                tr("The prop this interaction was made for is no longer in the open scene. "
                   "Bring it back (Undo) or open its scene, then apply again."));
        return editor->editedProp() != nullptr;
    });
    const QPointer<PropertyBrowser> self(&dock);
    QObject::connect(editor, &QDialog::accepted, &dock, [self, editor] {
        PropInstance *target = editor->editedProp();
        if (target && applyInteraction(*editor, target) && self
            && self->selectedPropInstance() == target)
            self->showPropInstance(target);
    });
    editor->show();
    return true;
}
