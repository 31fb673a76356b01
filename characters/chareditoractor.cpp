// The character editor opened from the Properties dock on a placed actor: its character goes
// into the scene as one step, also from a recovery copy.
#include "characterinstancedocument.h"
#include "chareditor.h"
#include "commandcharinstanceadd.h"
#include "commandcharinstancemodify.h"
#include "documentreopen.h"
#include "documentview.h"
#include "editorwindow.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"

#include <QPointer>

bool CharEditor::editActor(PropertyBrowser &dock, PropInstance *prop, const RecoveryCopy *recovered,
                           QString *why)
{
    if (!prop || !prop->instanceData())
        return false;
    if (prop->instanceData()->has_character_instance()) {
        const ruravor::CharacterInstance &instance = prop->instanceData()->character_instance();
        if (instance.has_linked_jackpoint() && instance.linked_jackpoint() != "None")
            return false;
    }
    // The accepted character goes into the scene as one step, onto the actor it was made for.
    const int propId = prop->uniqueId();
    const QPointer<SceneModel> model = prop->sceneModel();
    const QPointer<SceneDocument> scene = dock.scene();
    const QPointer<PropertyBrowser> shown(&dock);
    const auto apply = [shown, scene, propId, model](const CharacterInstanceDocument &document,
                                                     const ruravor::CharacterInstance &edited) {
        PropInstance *actor =
            PropertyBrowser::inSameScene(scene, propId, model, document.sceneFile());
        if (!actor)
            return false;
        if (actor->instanceData()->has_character_instance())
            scene->pushStep(new CommandCharInstanceModify(scene, actor, edited));
        else
            scene->pushStep(new CommandCharInstanceAdd(scene, actor, edited));
        if (shown)
            shown->showPropInstance(actor);
        return true;
    };
    if (!recovered) {
        CharEditor editor(prop->instanceData(), prop->familyName(), &dock, QString(), scene,
                          dock.pack());
        if (editor.exec() == QDialog::Accepted && editor.document())
            apply(*editor.document(), editor.document()->content());
        return true;
    }
    // Over the actor as it is now, with the copy's character as its first step; beside the
    // window, as the other recovered editors: none waits for another to close.
    auto *editor = new CharEditor(prop->instanceData(), prop->familyName(),
                                  EditorWindow::dialogParent(), QString(), scene, dock.pack());
    QString ignored;
    // The document holds the actor as it is now: the copy's character comes back over it as
    // every kind's does.
    RecoveredEditor reopened;
    reopened.load = [](const QString &, QString *) { return true; };
    reopened.makeNew = [](const QString &) {};
    if (!editor->document()
        || !ReopenRecovered(*editor->document(), *recovered, reopened, why ? why : &ignored)) {
        delete editor;
        return false;
    }
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // Its Save puts the character into the scene, which the window's close asks about.
    if (DocumentView *view = DocumentView::of(editor))
        view->closeBeforeWindow(EditorWindow::dialogParent());
    editor->setApply([editor, apply](const ruravor::CharacterInstance &edited) {
        if (apply(*editor->document(), edited))
            return true;
        Reporter::instance()->warningBox(
            tr("Character Not Applied"),
            tr("The actor this character was made for is no longer in the open scene. Bring it "
               "back (Undo) or open its scene, then save again."));
        return false;
    });
    editor->show();
    return true;
}
