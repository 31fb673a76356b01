// The prop editor's own history: one step per change to the definition or its identifier rows,
// its Undo and Redo actions, and putting a step's state back into the sheets and previews.

#include "editorwindowtitle.h"
#include "propeditor.h"
#include "propertybrowser/qtproperty.h"
#include "propertybrowser/qttreepropertybrowser.h"
#include "propertybrowser/qtvarianteditorfactory.h"
#include "propertybrowser/qtvariantpropertymanager.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_propeditor.h"
#include "undoactions.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

PropEditor::EditScope::EditScope(PropEditor *editor, const QString &text, const QString &field)
    : m_editor(editor)
    , m_text(text)
    , m_field(field)
{
    ++m_editor->m_editDepth;
}

PropEditor::EditScope::~EditScope()
{
    if (--m_editor->m_editDepth == 0)
        m_editor->recordStep(m_text, m_field);
}

void PropEditor::createUndoActions()
{
    m_undoStack = new QUndoStack(this);
    m_undoStack->setObjectName(QStringLiteral("propUndoStack"));
    const UndoActions actions = MakeUndoActions(this, m_undoStack, [this](bool back) {
        // A row being typed into commits first, as its own step.
        QWidget *focus = QApplication::focusWidget();
        for (QWidget *up = focus; up && up != this; up = up->parentWidget()) {
            if (auto *sheet = qobject_cast<QtTreePropertyBrowser *>(up)) {
                if (focus != sheet->treeWidget())
                    sheet->treeWidget()->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        if (back)
            m_undoStack->undo();
        else
            m_undoStack->redo();
    });
    m_undoAction = actions.undo;
    m_redoAction = actions.redo;
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] {
        if (titleTracker)
            titleTracker->refresh();
        // Back where it was saved: its recovery copy goes now rather than at the next look.
        if (m_recovery && !isModified())
            m_recovery->noteClean();
    });

    // Undo and Redo beside the bounds button in the tool row.
    AddUndoButtons(ui->horizontalLayout_6, ui->calcBoundsButton, actions);
}

PropEditorStep::State PropEditor::currentState() const
{
    return { propDef ? propDef->SerializePartialAsString() : std::string(), identifierRows() };
}

void PropEditor::startHistory(bool clean)
{
    m_undoStack->clear();
    if (!clean)
        m_undoStack->resetClean();
    m_stackState = currentState();
    m_historyStarted = true;
    if (titleTracker)
        titleTracker->refresh();
}

void PropEditor::recordStep(const QString &text, const QString &field)
{
    if (!m_historyStarted || m_restoring || !propDef)
        return;
    PropEditorStep::State now = currentState();
    if (now == m_stackState)
        return;
    PropEditorStep::State before = std::exchange(m_stackState, now);
    m_undoStack->push(new PropEditorStep(this, text, field, std::move(before), std::move(now)));
}

void PropEditor::notePaintedFlags()
{
    if (m_editDepth == 0)
        recordStep(tr("Paint Flags"), QString());
}

void PropEditor::restoreState(const PropEditorStep::State &state)
{
    if (!propDef)
        return;
    m_restoring = true;
    // A row editor open in a sheet goes with the sheet: what it holds is not written.
    for (QWidget *up = QApplication::focusWidget(); up; up = up->parentWidget())
        if (up == this) {
            setFocus(Qt::OtherFocusReason);
            break;
        }
    propDef->ParsePartialFromString(state.definition);
    // The canvases let go of the old definition's grids before anything else runs.
    refreshViews();
    rebuildSheets();
    if (state.identifierRows.size() == 3) {
        setGeneralValue(tr("Tileset"), state.identifierRows.at(0));
        setGeneralValue(tr("Category"), state.identifierRows.at(1));
        setGeneralValue(tr("Internal Name"), state.identifierRows.at(2));
    }
    m_restoring = false;
    m_stackState = currentState();
    ui->propLabel->setText(FromStdString(propDef->ui_name()));
    on_filterProperty_textChanged(ui->filterProperty->text());
    on_propertyBrowser_currentItemChanged(ui->propertyBrowser->currentItem());
    if (titleTracker)
        titleTracker->refresh();
}

void PropEditor::rebuildSheets()
{
    // Every row is bound into the definition that was just replaced: the sheets are made anew.
    const auto release = [](QtTreePropertyBrowser *browser, QtVariantPropertyManager *&manager,
                            QtVariantEditorFactory *&factory) {
        browser->clear();
        if (manager) {
            browser->unsetFactoryForManager(manager);
            delete std::exchange(manager, nullptr);
        }
        delete std::exchange(factory, nullptr);
    };
    QMap<int, QString> viewTitles;
    for (auto it = viewPanels.begin(); it != viewPanels.end(); ++it) {
        const QList<QtProperty *> groups = it->propertyBrowser->properties();
        viewTitles.insert(it.key(), groups.isEmpty() ? QString() : groups.first()->propertyName());
        release(it->propertyBrowser, it->variantManager, it->variantFactory);
    }
    release(ui->propertyBrowser, variantManager, variantFactory);
    propertyHandlers.clear();
    propertyFields.clear();
    customPropertyMessages.clear();
    customIntSetters.clear();
    customFloatSetters.clear();
    m_customRowEntries.clear();
    propertyViewPanels.clear();
    setupPropDefProperties();
    for (auto it = viewPanels.begin(); it != viewPanels.end(); ++it)
        setupViewProperties(it.value(), viewTitles.value(it.key()));
}
