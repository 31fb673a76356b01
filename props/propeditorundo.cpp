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
    const auto make = [this](const QString &text, const char *name, const QList<QKeySequence> &keys,
                             const char *icon, bool undo) {
        auto *action = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // Only while the focus is in this window: the map behind keeps its own keys.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, undo] {
            // A row being typed into commits first, as its own step.
            QWidget *focus = QApplication::focusWidget();
            for (QWidget *up = focus; up && up != this; up = up->parentWidget()) {
                if (auto *sheet = qobject_cast<QtTreePropertyBrowser *>(up)) {
                    if (focus != sheet->treeWidget())
                        sheet->treeWidget()->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
            if (undo)
                m_undoStack->undo();
            else
                m_undoStack->redo();
        });
        addAction(action);
        return action;
    };
    m_undoAction = make(tr("Undo"), "undoAction", { QKeySequence(Qt::CTRL | Qt::Key_Z) },
                        ":/images/resources/iconUndo.png", true);
    m_redoAction =
        make(tr("Redo"), "redoAction",
             { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) },
             ":/images/resources/iconRedo.png", false);
    connect(m_undoStack, &QUndoStack::canUndoChanged, m_undoAction, &QAction::setEnabled);
    connect(m_undoStack, &QUndoStack::canRedoChanged, m_redoAction, &QAction::setEnabled);
    // The step each would take back or do again, in the buttons' tool tips.
    connect(m_undoStack, &QUndoStack::undoTextChanged, this, [this](const QString &text) {
        m_undoAction->setToolTip(text.isEmpty() ? tr("Undo") : tr("Undo %1").arg(text));
    });
    connect(m_undoStack, &QUndoStack::redoTextChanged, this, [this](const QString &text) {
        m_redoAction->setToolTip(text.isEmpty() ? tr("Redo") : tr("Redo %1").arg(text));
    });
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] {
        if (titleTracker)
            titleTracker->refresh();
        // Back where it was saved: its recovery copy goes now rather than at the next look.
        if (m_recovery && !isModified())
            m_recovery->noteClean();
    });

    // Undo and Redo beside the bounds button in the tool row.
    int at = ui->horizontalLayout_6->indexOf(ui->calcBoundsButton) + 1;
    for (QAction *action : { m_undoAction, m_redoAction }) {
        auto *button = new QToolButton(ui->calcBoundsButton->parentWidget());
        button->setObjectName(action == m_undoAction ? QStringLiteral("undoButton")
                                                     : QStringLiteral("redoButton"));
        button->setAutoRaise(true);
        button->setDefaultAction(action);
        ui->horizontalLayout_6->insertWidget(at++, button);
    }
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
