#include "triggerfunctionwidget.h"

#include "imagedropdowndialog.h"
#include "patrolroute.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneregion.h"
#include "stringconversion.h"
#include "stringinputdialog.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggersources.h"
#include "variablewidgetaction.h"

#include <algorithm>

#include <QAction>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QStandardItem>

QStringList TriggerFunctionWidget::sectionTitles;
QMap<QString, const ruravor::Conversation *> TriggerFunctionWidget::conversationsByName;
QMultiMap<QString, ruravor::ItemDef *> TriggerFunctionWidget::itemsByCategory;
QStringList TriggerFunctionWidget::itemCategories;
std::set<QString> TriggerFunctionWidget::sceneNames;
QMap<QString, QStringList> TriggerFunctionWidget::alphabetSplits;

namespace {

QMap<QString, int> g_typeCategories;
bool g_typeCategoriesBuilt = false;

const char *const ManualValueName = "MANUALVALUE";

// The category table as built, read without copying it.
const QMap<QString, int> &categoryTable()
{
    if (!g_typeCategoriesBuilt)
        TriggerFunctionWidget::typeCategories();
    return g_typeCategories;
}

// The value of a getter's argument i, or null when the getter has no such parameter.
const ruravor::TsVariant *argumentOf(const ruravor::TsFunction *function, int i)
{
    if (!function || i < 0 || i >= function->params_size())
        return nullptr;
    return &function->params(i).defaultvalue();
}

QString stringArgument(const ruravor::TsFunction *function, int i, bool *present)
{
    const ruravor::TsVariant *value = argumentOf(function, i);
    *present = value != nullptr;
    return value ? FromStdString(value->string_value()) : QString();
}

// The character name of an actor: the instance's, else (when asked) its sheet's.
QString characterNameOf(const PropInstance *prop, bool useSheet)
{
    if (!prop || !prop->instanceData)
        return QString();
    const ruravor::CharacterInstance &instance = prop->instanceData->character_instance();
    QString name = FromStdString(instance.char_name());
    if (name.isEmpty() && useSheet && instance.has_character_sheet_id())
        name = TriggerSources::sheetCharacterName(FromStdString(instance.character_sheet_id()));
    return name;
}

QString objectIdOf(const PropInstance *prop)
{
    return prop && prop->instanceData ? FromStdString(prop->instanceData->idref().id()) : QString();
}

// A stand-in for a call whose function the library lacks: its name and its arguments as they
// are, so that writing it back gives the call unchanged.
ruravor::TsFunction *unknownFunctionFor(const ruravor::TsCall &call)
{
    auto *function = new ruravor::TsFunction;
    function->set_name(call.functionname());
    for (int i = 0; i < call.args_size(); ++i) {
        ruravor::TsParam *param = function->add_params();
        param->set_name("arg" + std::to_string(i + 1));
        param->set_typename_("");
        *param->mutable_defaultvalue() = call.args(i);
    }
    return function;
}

// The value kinds a variable argument asks for: bit 0 bool, 1 int, 2 float, 3 string.
struct WantedKinds
{
    int mask = 0;
    QString typeText;

    bool accepts(const ruravor::TsVariant &value) const
    {
        return (!(mask & 1) || value.has_bool_value()) && (!(mask & 2) || value.has_int_value())
            && (!(mask & 4) || value.has_float_value())
            && (!(mask & 8) || value.has_string_value());
    }
};

WantedKinds wantedKinds(int category, const QString &paramName, const QString &typeName)
{
    static const char *const words[] = { "bool", "int", "float", "string" };
    WantedKinds wanted;
    if (category >= 2 && category <= 5) {
        wanted.mask = 1 << (category - 2);
    } else {
        for (int i = 0; i < 4; ++i) {
            if (paramName.contains(QLatin1String(words[i]), Qt::CaseInsensitive))
                wanted.mask |= 1 << i;
        }
    }
    wanted.typeText = typeName;
    for (int i = 0; i < 4; ++i) {
        if (wanted.mask & (1 << i)) {
            wanted.typeText = QString::fromLatin1(words[i]);
            break;
        }
    }
    return wanted;
}

struct NamedValue
{
    QString key;
    const ruravor::TsVariant *value;
};

void sortByKey(QList<NamedValue> &pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const NamedValue &a, const NamedValue &b) {
        return QString::compare(a.key, b.key, Qt::CaseInsensitive) < 0;
    });
}

QStringList keysOf(const QList<NamedValue> &pairs)
{
    QStringList keys;
    keys.reserve(pairs.size());
    for (const NamedValue &pair : pairs)
        keys.append(pair.key);
    return keys;
}

const char *const MissingPartWarning =
    "TriggerFunctionWidget::formatFunctionWidget(): subWidget should not be null.";
const char *const NothingSelectedName = "Nothing Selected";

// The logical functions stack their parts instead of lining them up.
bool isJunction(const QString &name)
{
    return name == QLatin1String("AND") || name == QLatin1String("OR");
}

// In a stacked sentence the joining words stand at the left edge.
bool isJoinerWord(const QString &text)
{
    return text == QLatin1String("and") || text == QLatin1String("or");
}

// The words of a call's sentence; a nested call with arguments (not a junction) in brackets.
QStringList sentenceWords(const ruravor::TsFunction &function, bool nested)
{
    QStringList words =
        FromStdString(function.grammartext()).split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (nested && function.params_size() > 0 && !isJunction(FromStdString(function.name()))) {
        words.prepend(QStringLiteral("("));
        words.append(QStringLiteral(")"));
    }
    return words;
}

// The parameter an argument word names, or -1 for a plain word or a name the call lacks.
int parameterOfWord(const ruravor::TsFunction &function, const QString &word)
{
    if (!word.startsWith(QLatin1String("{{")))
        return -1;
    QString paramName = word;
    paramName.remove(QStringLiteral("{{")).remove(QStringLiteral("}}"));
    const std::string wanted = ToStdString(paramName);
    for (int i = 0; i < function.params_size(); ++i) {
        if (function.params(i).name() == wanted)
            return i;
    }
    return -1;
}

QString unknownFunctionText(const ruravor::TsFunction &function, bool nested)
{
    const QString text =
        QStringLiteral("ERROR: UNKNOWN FUNCTION:") + FromStdString(function.name());
    return nested ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

// The text of an argument whose value is not a call.
QString argumentValueText(const ruravor::TsParam &param)
{
    const ruravor::TsVariant &value = param.defaultvalue();
    QString text;
    if (value.has_float_value())
        text = QString::number(double(value.float_value()), 'g', 6);
    else if (value.has_int_value())
        text = QString::number(value.int_value());
    else if (value.has_bool_value())
        text = value.bool_value() ? QStringLiteral("1") : QStringLiteral("0");
    else if (value.has_string_value())
        text = FromStdString(value.string_value());
    else
        text = FromStdString(param.name());
    return QLatin1Char('(') + text + QLatin1Char(')');
}

// The size a widget of the sentence ends with: a new child widget's size, given the minimum
// size and the maximum height (equal to the minimum height), then sized to its children.
QSize sentenceSize(const QRect &children, int minimumWidth, int height)
{
    QSize size(100, 30);
    size = size.expandedTo(QSize(minimumWidth, height));
    size.setHeight(height);
    if (!children.isNull()) {
        const QSize fitted = children.size() + QSize(2 * children.x(), 2 * children.y());
        size = QSize(qMax(fitted.width(), minimumWidth), height);
    }
    return size;
}

void setChoiceProperties(QObject *target, int selectionIdx, int paramListIdx, int functionParamIdx,
                         const QString &group, const QString &subFolder)
{
    target->setProperty("selectionIdx", selectionIdx);
    target->setProperty("paramListIdx", paramListIdx);
    target->setProperty("functionParamIdx", functionParamIdx);
    target->setProperty("actionGroup", group);
    target->setProperty("subFolder", subFolder);
}

} // namespace

TriggerFunctionWidget::TriggerFunctionWidget(QWidget *parent)
    : QWidget(parent)
{
    sceneDocument = SceneDocument::active();
    cutAction = new QAction(tr("Cut"), this);
    copyAction = new QAction(tr("Copy"), this);
    pasteAction = new QAction(tr("Paste"), this);
    connect(cutAction, &QAction::triggered, this, &TriggerFunctionWidget::cutTriggerFunction);
    connect(copyAction, &QAction::triggered, this, &TriggerFunctionWidget::copyTriggerFunction);
    connect(pasteAction, &QAction::triggered, this, &TriggerFunctionWidget::pasteTriggerFunction);
    TriggerSources::refreshTables();
    typeCategories();
}

TriggerFunctionWidget::~TriggerFunctionWidget()
{
    destroying = true;
    disconnect(this, &QWidget::customContextMenuRequested, this,
               &TriggerFunctionWidget::displayRootPopupMenu);
    clearFunctionWidget();
}

void TriggerFunctionWidget::clearFunctionWidget()
{
    for (int i = subWidgets.size() - 1; i >= 0; --i) {
        QWidget *part = subWidgets.at(i);
        disconnect(part, &QWidget::customContextMenuRequested, this,
                   &TriggerFunctionWidget::displayPopupMenu);
        const QList<QAction *> partActions = part->actions();
        for (int j = partActions.size() - 1; j >= 0; --j)
            delete partActions.at(j);
        delete part;
    }
    subWidgets.clear();
    const QList<QAction *> ownActions = actions();
    for (int j = ownActions.size() - 1; j >= 0; --j)
        delete ownActions.at(j);
    // The event copies leave the function list with their actions.
    for (ruravor::TsFunction *copy : std::as_const(eventFunctions))
        functionList.removeAll(copy);
    qDeleteAll(eventFunctions);
    eventFunctions.clear();
    for (QList<ruravor::TsParam *> &list : paramLists) {
        for (int j = list.size() - 1; j >= 0; --j)
            delete list.at(j);
        list.clear();
    }
    paramLists.clear();
}

// ---- Sentence layout ----

void TriggerFunctionWidget::setTriggerFunction(TriggerFunctionWidget *parentWidget,
                                               TriggerListItemWidget *row,
                                               const QList<ruravor::TsFunction *> &functions,
                                               ruravor::TsFunction *parentFn,
                                               ruravor::TsFunction *fn, int rowCategory,
                                               int paramIdx, bool isInteractive)
{
    parentFunctionWidget = parentWidget;
    rowWidget = row;
    functionList = functions;
    parentFunction = parentFn;
    category = rowCategory;
    parentParamIdx = paramIdx;
    interactive = isInteractive;
    if (!fn && !functionList.isEmpty() && functionList.first()) {
        ownedFunction.reset(new ruravor::TsFunction(*functionList.first()));
        fn = ownedFunction.get();
    } else if (fn != ownedFunction.get()) {
        ownedFunction.reset();
    }
    function = fn;
    formatFunctionWidget();
}

QWidget *TriggerFunctionWidget::makeLabel(const QString &text, bool underline)
{
    auto *label = new QLabel(this);
    // Sentences show content text; markup in it must stay text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // Measured in the font the row's style sheet gives it.
    label->ensurePolished();
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(text));
    return label;
}

void TriggerFunctionWidget::layOutUnknownFunction()
{
    const bool nested = parentParamIdx >= 0;
    QWidget *label = makeLabel(unknownFunctionText(*function, nested), nested);
    label->adjustSize();
    const int width = qMax(label->width(), label->minimumWidth());
    subWidgets.append(label);
    label->setMinimumSize(width, label->height());
    label->move(0, 0);
    label->show();
    setMinimumSize(width, 21);
    setMaximumHeight(21);
    adjustSize();
    setToolTip(FromStdString(function->tooltiptext()));
}

void TriggerFunctionWidget::formatFunctionWidget()
{
    clearFunctionWidget();
    unknownFunction = false;
    if (!function) {
        setMinimumSize(0, 0);
        resize(0, 0);
        return;
    }
    const QString name = FromStdString(function->name());
    if (!sceneDocument || !sceneDocument->libraryFunctions.contains(name)) {
        unknownFunction = true;
        layOutUnknownFunction();
        if (interactive && parentParamIdx < 0)
            buildFunctionChoices();
        return;
    }

    const bool junction = isJunction(name);
    const bool nested = parentParamIdx >= 0;
    const QStringList words = sentenceWords(*function, nested);

    int sentenceWidth = 0;
    double sentenceHeight = 21;
    if (function->group() == "ValueGetterFunction") {
        const QString text = formatValueGetter(function);
        QWidget *label = makeLabel(text, nested);
        const int textWidth = label->minimumWidth();
        label->adjustSize();
        subWidgets.append(label);
        label->setMinimumSize(textWidth, label->height());
        label->move(0, 0);
        label->show();
        sentenceWidth = textWidth;
    } else {
        int x = 0;
        int y = 0;
        int argumentOrdinal = 0;
        for (const QString &word : std::as_const(words)) {
            QWidget *part = nullptr;
            if (word.startsWith(QLatin1String("{{"))) {
                const int i = parameterOfWord(*function, word);
                if (i < 0) {
                    qWarning() << MissingPartWarning;
                    continue;
                }
                part =
                    createArgumentWidget(function->mutable_params(i), i, argumentOrdinal++, true);
            } else {
                part = makeLabel(word, nested);
            }
            part->adjustSize();
            subWidgets.append(part);
            part->setMinimumSize(part->width(), part->height());
            if (!junction) {
                part->move(x, 0);
                x += part->width() + 5;
            } else {
                auto *label = qobject_cast<QLabel *>(part);
                const bool joiner = label && isJoinerWord(label->text());
                part->move(joiner ? 0 : 20, y);
                y += part->height();
            }
            part->show();
        }
        if (!junction) {
            sentenceWidth = x;
        } else {
            sentenceWidth = 0;
            sentenceHeight = y;
        }
    }
    setMinimumSize(sentenceWidth, int(sentenceHeight));
    setMaximumHeight(int(sentenceHeight));
    adjustSize();
    setToolTip(FromStdString(function->tooltiptext()));

    if (interactive && parentParamIdx < 0)
        buildFunctionChoices();
}

// ---- Painted sentences ----

SentenceMetrics::SentenceMetrics(const QFont &font)
    : plain(font)
    , underlined(font)
    , metrics(font)
{
    underlined.setUnderline(true);
}

const SentenceMetrics::Measured &SentenceMetrics::measure(const QString &text)
{
    const auto found = measured.constFind(text);
    if (found != measured.constEnd())
        return *found;
    // Texts of edits long gone are let go now and then.
    if (measured.size() >= 20000)
        measured.clear();
    // As a plain-text label measures itself: the text's bounds in a wide box, left-aligned.
    // A label never given a text (an empty one) takes the room of an average character.
    Measured size;
    size.bounds = text.isEmpty()
        ? QSize(metrics.averageCharWidth(), metrics.lineSpacing())
        : metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
    size.advance = metrics.horizontalAdvance(text);
    return *measured.insert(text, size);
}

QSize SentenceMetrics::labelSize(const QString &text, bool atLeastAdvance)
{
    const Measured &size = measure(text);
    return atLeastAdvance ? QSize(qMax(size.bounds.width(), size.advance), size.bounds.height())
                          : size.bounds;
}

int SentenceMetrics::advance(const QString &text)
{
    return measure(text).advance;
}

namespace {

struct PaintedLayout
{
    SceneDocument *scene;
    SentenceMetrics &metrics;
    QList<SentenceLabel> &labels;
};

void addPaintedLabel(PaintedLayout &layout, const QString &text, bool underline, const QRect &rect)
{
    SentenceLabel label;
    label.text = text;
    label.rect = rect;
    label.clip = rect;
    label.underline = underline;
    layout.labels.append(label);
}

QSize layOutPainted(PaintedLayout &layout, ruravor::TsFunction *function, bool nested,
                    QPoint origin);

// An argument as the widget of a painted sentence shows it; see createArgumentWidget.
QSize layOutPaintedArgument(PaintedLayout &layout, ruravor::TsParam *param, QPoint origin)
{
    if (!param->has_defaultvalue() && layout.scene
        && layout.scene->libraryFunctions.contains(QLatin1String(NothingSelectedName))) {
        param->mutable_defaultvalue()->mutable_call_value()->set_functionname(NothingSelectedName);
    }
    const ruravor::TsVariant &value = param->defaultvalue();
    if (!value.has_call_value()) {
        const QString text = argumentValueText(*param);
        const QSize size = layout.metrics.labelSize(text, false);
        addPaintedLabel(layout, text, true, QRect(origin, size));
        return size;
    }
    ruravor::TsFunction *bound =
        layout.scene ? layout.scene->makeLibraryFunction(&value.call_value()) : nullptr;
    const bool known = bound != nullptr;
    const std::unique_ptr<ruravor::TsFunction> nested(
        known ? bound : unknownFunctionFor(value.call_value()));
    const QSize size = layOutPainted(layout, nested.get(), true, origin);
    // A call the library lacks stays exactly as it was stored.
    if (known) {
        std::unique_ptr<ruravor::TsCall> call(layout.scene->copyFunctionCall(nested.get()));
        ruravor::TsVariant *stored = param->mutable_defaultvalue();
        stored->clear_call_value();
        *stored->mutable_call_value() = *call;
    }
    return size;
}

// One sentence at origin, placed and sized as formatFunctionWidget places and sizes it.
QSize layOutPainted(PaintedLayout &layout, ruravor::TsFunction *function, bool nested,
                    QPoint origin)
{
    const int first = int(layout.labels.size());
    const QString name = FromStdString(function->name());
    QRect children;
    int minimumWidth = 0;
    int height = 21;
    if (!layout.scene || !layout.scene->libraryFunctions.contains(name)) {
        const QString text = unknownFunctionText(*function, nested);
        const QSize size = layout.metrics.labelSize(text, true);
        addPaintedLabel(layout, text, nested, QRect(origin, size));
        children = QRect(QPoint(), size);
        minimumWidth = size.width();
    } else if (function->group() == "ValueGetterFunction") {
        const QString text = TriggerFunctionWidget::valueGetterText(layout.scene, function);
        const QSize size = layout.metrics.labelSize(text, true);
        addPaintedLabel(layout, text, nested, QRect(origin, size));
        children = QRect(QPoint(), size);
        minimumWidth = layout.metrics.advance(text);
    } else {
        const bool junction = isJunction(name);
        int x = 0;
        int y = 0;
        for (const QString &word : sentenceWords(*function, nested)) {
            const bool argument = word.startsWith(QLatin1String("{{"));
            const int param = argument ? parameterOfWord(*function, word) : -1;
            if (argument && param < 0) {
                qWarning() << MissingPartWarning;
                continue;
            }
            const QPoint at =
                !junction ? QPoint(x, 0) : QPoint(!argument && isJoinerWord(word) ? 0 : 20, y);
            QSize size;
            if (argument) {
                size = layOutPaintedArgument(layout, function->mutable_params(param), origin + at);
            } else {
                size = layout.metrics.labelSize(word, true);
                addPaintedLabel(layout, word, nested, QRect(origin + at, size));
            }
            children |= QRect(at, size);
            if (!junction)
                x += size.width() + 5;
            else
                y += size.height();
        }
        if (junction)
            height = y;
        else
            minimumWidth = x;
    }
    const QSize size = sentenceSize(children, minimumWidth, height);
    // A widget shows nothing of its children outside itself.
    const QRect shown(origin, size);
    for (int i = first; i < layout.labels.size(); ++i)
        layout.labels[i].clip &= shown;
    return size;
}

} // namespace

PaintedSentence TriggerFunctionWidget::paintedSentence(SceneDocument *scene,
                                                       ruravor::TsFunction *function,
                                                       SentenceMetrics &metrics)
{
    PaintedSentence sentence;
    if (!function)
        return sentence;
    TriggerSources::refreshTables();
    typeCategories();
    PaintedLayout layout { scene, metrics, sentence.labels };
    sentence.size = layOutPainted(layout, function, false, QPoint());
    return sentence;
}

// ---- Function choice menu ----

void TriggerFunctionWidget::buildFunctionChoices()
{
    QMap<QString, QAction *> byText;
    const auto enter = [&byText](QAction *action) {
        QAction *&slot = byText[action->text()];
        delete slot; // a later entry of the same text is the one offered
        slot = action;
    };
    const QString functionsGroup = QStringLiteral("Functions");
    for (int i = 0; i < functionList.size(); ++i) {
        const ruravor::TsFunction *fn = functionList.at(i);
        if (!fn)
            continue;
        auto *action = new QAction(FromStdString(fn->name()), this);
        setChoiceProperties(action, i, -1, -1, functionsGroup, QString());
        action->setToolTip(FromStdString(fn->tooltiptext()));
        enter(action);
    }
    if (category == 0 && sceneDocument && sceneDocument->eventsGroup) {
        const ruravor::TsFunction *eventGetter =
            sceneDocument->libraryFunctions.value(QStringLiteral("Get Map Item (Event)"), nullptr);
        if (eventGetter && eventGetter->params_size() > 0) {
            for (int row = 0; row < sceneDocument->eventsGroup->rowCount(); ++row) {
                const QString event = sceneDocument->getEventAt(row);
                auto *copy = new ruravor::TsFunction(*eventGetter);
                copy->mutable_params(0)->mutable_defaultvalue()->set_string_value(
                    ToStdString(event));
                functionList.append(copy);
                eventFunctions.append(copy);
                auto *action = new QAction(event, this);
                setChoiceProperties(action, int(functionList.size()) - 1, -1, -1, functionsGroup,
                                    QString());
                action->setToolTip(QStringLiteral("User-specified Event: ") + event);
                enter(action);
            }
        }
    }
    for (QAction *action : std::as_const(byText)) {
        addAction(action);
        connect(action, &QAction::triggered, this, &TriggerFunctionWidget::parseArgumentValue);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &TriggerFunctionWidget::displayRootPopupMenu, Qt::UniqueConnection);
}

void TriggerFunctionWidget::displayRootPopupMenu(QPoint pos)
{
    if (destroying)
        return;
    auto *source = qobject_cast<QWidget *>(sender());
    if (!source) {
        qDebug() << "ERROR! TriggerFunctionWidget::displayRootPopupMenu caller is null!" << pos;
        return;
    }
    QPointer<QMenu> menu = new QMenu;
    menu->addAction(cutAction);
    menu->addAction(copyAction);
    menu->addAction(pasteAction);
    menu->addSeparator();
    const QList<QAction *> entries = source->actions();
    QMap<QString, QMenu *> sections;
    int sectionCount = 0;
    for (QAction *action : entries) {
        const int index = action->property("selectionIdx").toInt();
        if (index < 0 || index >= functionList.size() || !functionList.at(index)) {
            qDebug() << "ERROR: functionListIdx out of range!" << index;
            delete menu.data();
            return;
        }
        const QStringList parts = FromStdString(functionList.at(index)->group())
                                      .split(QLatin1Char('-'), Qt::KeepEmptyParts);
        const QString title = parts.size() > 1 ? parts.at(1) : QStringLiteral("System");
        QMenu *&section = sections[title];
        if (!section) {
            section = menu->addMenu(title);
            section->setToolTip(tr("Actions that operate on the %1 elements.").arg(title));
            connect(section, &QMenu::hovered, this, &TriggerFunctionWidget::on_hovered);
            ++sectionCount;
        }
        section->addAction(action);
    }
    if (sectionCount <= 1) {
        menu->clear();
        menu->addAction(cutAction);
        menu->addAction(copyAction);
        menu->addAction(pasteAction);
        menu->addSeparator();
        menu->addActions(entries);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (rowWidget && rowWidget->model)
        rowWidget->model->commitPending = true;
    menu->setFocusPolicy(Qt::StrongFocus);
    menu->setFocus(Qt::OtherFocusReason);
    // A choice stores the call and closes this editor: nothing of it is read after exec.
    menu->exec(source->mapToGlobal(pos));
    delete menu.data();
}

void TriggerFunctionWidget::on_hovered(QAction *action)
{
    if (auto *menu = qobject_cast<QWidget *>(sender()))
        menu->setToolTip(action->toolTip());
}

// ---- Argument menu ----

void TriggerFunctionWidget::displayPopupMenu(QPoint pos)
{
    if (destroying)
        return;
    auto *source = qobject_cast<QWidget *>(sender());
    if (!source)
        return;
    QPointer<TriggerFunctionWidget> self(this);
    QPointer<QMenu> menu = new QMenu;
    menu->addAction(cutAction);
    menu->addAction(copyAction);
    menu->addAction(pasteAction);
    menu->addSeparator();
    // Sub-menus by their whole path, so equal titles in different branches stay apart.
    QMap<QStringList, QMenu *> subMenus;
    const auto subMenu = [&](QMenu *parent, const QStringList &path, const QString &title) {
        QMenu *&found = subMenus[path];
        if (!found) {
            found = parent->addMenu(title);
            connect(found, &QMenu::hovered, this, &TriggerFunctionWidget::on_hovered);
        }
        return found;
    };
    const QList<QAction *> entries = source->actions();
    for (QAction *action : entries) {
        const QString group = action->property("actionGroup").toString();
        const QString subFolder = action->property("subFolder").toString();
        const int selectionIdx = action->property("selectionIdx").toInt();
        const int paramListIdx = action->property("paramListIdx").toInt();
        if (paramListIdx < 0) {
            menu->addAction(action);
            continue;
        }
        if (group == QLatin1String("Manual Value")) {
            menu->addAction(action);
            const QString type = action->property("variableType").toString();
            if (type == QLatin1String("string")) {
                action->setText(tr("Click to Enter Text"));
            } else if (type == QLatin1String("ImageFileName")) {
                action->setText(tr("Click to Select Image"));
            } else if (auto *entry = qobject_cast<VariableWidgetAction *>(action)) {
                if (entry->spinBox)
                    setManualIntValue(entry->spinBox->value(), paramListIdx, selectionIdx);
                else if (entry->doubleSpinBox)
                    setManualFloatValue(entry->doubleSpinBox->value(), paramListIdx, selectionIdx);
                entry->ownerMenu = menu.data();
            }
            continue;
        }
        QStringList path { group };
        QMenu *current = subMenu(menu, path, group);
        if (!subFolder.isEmpty()) {
            for (QString part : subFolder.split(QLatin1Char('-'), Qt::KeepEmptyParts)) {
                part.replace(QLatin1Char('~'), QLatin1Char('-'));
                path.append(part);
                current = subMenu(current, path, part);
            }
        }
        current->addAction(action);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (rowWidget && rowWidget->model)
        rowWidget->model->commitPending = true;
    menu->setFocusPolicy(Qt::StrongFocus);
    menu->setFocus(Qt::OtherFocusReason);
    QAction *chosen = menu->exec(source->mapToGlobal(pos));
    delete menu.data();
    // A choice may have closed this editor already.
    if (!self || destroying)
        return;
    if (!chosen && rowWidget)
        rowWidget->editingShouldFinish();
}

void TriggerFunctionWidget::on_manualInt_valueChanged(int newValue)
{
    if (QObject *editor = sender()) {
        setManualIntValue(newValue, editor->property("paramListIdx").toInt(),
                          editor->property("selectionIdx").toInt());
    }
}

void TriggerFunctionWidget::on_manualFloat_valueChanged(double newValue)
{
    if (QObject *editor = sender()) {
        setManualFloatValue(newValue, editor->property("paramListIdx").toInt(),
                            editor->property("selectionIdx").toInt());
    }
}

ruravor::TsParam *TriggerFunctionWidget::candidateAt(int paramListIdx, int selectionIdx) const
{
    if (paramListIdx < 0 || paramListIdx >= paramLists.size() || selectionIdx < 0
        || selectionIdx >= paramLists.at(paramListIdx).size()) {
        qDebug() << "ERROR: choice out of range!" << paramListIdx << selectionIdx;
        return nullptr;
    }
    return paramLists.at(paramListIdx).at(selectionIdx);
}

void TriggerFunctionWidget::setManualIntValue(int value, int paramListIdx, int selectionIdx)
{
    if (ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx))
        candidate->mutable_defaultvalue()->set_int_value(value);
}

void TriggerFunctionWidget::setManualFloatValue(double value, int paramListIdx, int selectionIdx)
{
    if (ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx))
        candidate->mutable_defaultvalue()->set_float_value(float(value));
}

void TriggerFunctionWidget::setManualStringValue(const QString &value, int paramListIdx,
                                                 int selectionIdx)
{
    if (ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx))
        candidate->mutable_defaultvalue()->set_string_value(ToStdString(value));
}

void TriggerFunctionWidget::computeAlphabetSplit(const QString &folder, const QStringList &names)
{
    if (names.isEmpty())
        return;
    alphabetSplits.remove(folder);
    QMap<QString, int> counts;
    for (const QString &name : names)
        ++counts[name.left(1).toUpper()];
    QStringList buckets;
    QString lower = QStringLiteral("A");
    QString upper;
    int running = 0;
    const auto close = [&buckets](const QString &from, const QString &to) {
        buckets.append(from == to ? from : from + QLatin1Char('|') + to);
    };
    bool first = true;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (first) {
            upper = it.key();
            running = it.value();
            first = false;
            continue;
        }
        if (running <= 20 || running + it.value() <= 70) {
            upper = it.key();
            running += it.value();
        } else {
            close(lower, upper);
            lower = upper = it.key();
            running = it.value();
        }
    }
    close(lower, QStringLiteral("Z"));
    alphabetSplits.insert(folder, buckets);
}

QString TriggerFunctionWidget::alphabetBucket(const QString &folder, const QString &letter)
{
    const QString upper = letter.toUpper();
    const auto found = alphabetSplits.constFind(folder);
    if (found != alphabetSplits.constEnd()) {
        QString label;
        for (const QString &bucket : *found) {
            const int bar = bucket.indexOf(QLatin1Char('|'));
            const QString bound = bar < 0 ? bucket : bucket.mid(bar + 1);
            label = bar < 0 ? bucket : bucket.left(bar) + QLatin1Char('~') + bound;
            if (!(bound < upper))
                return label;
        }
        return label;
    }
    if (upper <= QLatin1String("F"))
        return QStringLiteral("A~F");
    if (upper <= QLatin1String("M"))
        return QStringLiteral("G~M");
    if (upper <= QLatin1String("S"))
        return QStringLiteral("N~S");
    return QStringLiteral("T~Z");
}

QString TriggerFunctionWidget::alphabetSubFolder(const std::string &path)
{
    const QString text = FromStdString(path);
    const int dash = text.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return QString();
    const QString folder = text.left(dash);
    if (dash == text.size() - 1)
        return folder;
    return folder + QLatin1Char('-') + alphabetBucket(folder, text.mid(dash + 1, 1));
}

// ---- Argument reference display ----

QString TriggerFunctionWidget::formatValueGetter(const ruravor::TsFunction *getter) const
{
    return valueGetterText(sceneDocument, getter);
}

QString TriggerFunctionWidget::valueGetterText(const SceneDocument *scene,
                                               const ruravor::TsFunction *getter)
{
    const QString name = FromStdString(getter->name());
    const int getterCategory = categoryTable().value(name, 0);
    const QString notFound = QStringLiteral("ERROR: ITEM NOT FOUND:") + name;
    bool present = false;
    const QString first = stringArgument(getter, 0, &present);
    const bool hasFirst = present;
    const QString second = stringArgument(getter, 1, &present);
    const bool hasSecond = present;

    switch (getterCategory) {
    case 0:
    case 1:
        if (scene && hasFirst) {
            if (const PropInstance *actor = scene->findActorById(first))
                return QStringLiteral("%1 : %2").arg(characterNameOf(actor, true),
                                                     actor->displayName);
        }
        return notFound;
    case 7:
        if (const ruravor::TsVariant *value = argumentOf(getter, 0))
            return QStringLiteral("Player Character %1").arg(value->int_value());
        return notFound;
    case 8:
        if (scene && hasFirst) {
            if (const TriggerModel *trigger = scene->findTrigger(first))
                return trigger->name;
        }
        return notFound;
    case 9:
        return hasFirst && sceneNames.count(first) ? first : notFound;
    case 11:
        if (scene && hasFirst) {
            if (const PropInstance *prop = scene->findInteractablePropById(first))
                return prop->displayName;
        }
        return notFound;
    case 12:
    case 13:
    case 14:
        if (scene && hasFirst) {
            if (const PropInstance *actor = scene->findActorById(first))
                return characterNameOf(actor, false) + QStringLiteral(" : ") + actor->displayName;
            if (const PropInstance *prop = scene->findInteractablePropById(first))
                return prop->displayName;
        }
        return notFound;
    case 15:
    case 36:
    case 26:
    case 27:
    case 29:
        return hasFirst ? first : notFound;
    case 16: {
        QString uiName;
        if (hasFirst && TriggerSources::conversationName(first, &uiName))
            return uiName;
        return notFound;
    }
    case 17:
    case 18:
        if (scene && hasFirst) {
            const SceneRegion *region = scene->findRegion(first);
            if (region && (getterCategory == 17 || region->isCamera))
                return region->name;
        }
        return notFound;
    case 19:
        if (scene && hasFirst) {
            if (const PatrolRoute *route = scene->findPatrolRoute(first))
                return route->name;
        }
        return QStringLiteral("No Patrol Route");
    case 21:
    case 22:
        if (scene && hasFirst) {
            const QString row =
                getterCategory == 21 ? scene->hasEvent(first) : scene->hasTag(first);
            if (!row.isEmpty())
                return row;
        }
        return notFound;
    case 23:
        if (scene && hasFirst) {
            if (const ruravor::SceneGoal *goal = scene->findGoal(first))
                return FromStdString(goal->name());
        }
        return notFound;
    case 24:
    case 25:
    case 28:
        return hasSecond ? second : notFound;
    case 30:
        if (scene && hasFirst) {
            if (const ruravor::TsVariant *variable = scene->findVariable(first))
                return FromStdString(variable->variableref_value().name());
        }
        return notFound;
    case 31:
        if (const ruravor::StoryDef *story = TriggerSources::activeStory(); story && hasSecond) {
            const std::string wanted = ToStdString(second);
            for (const ruravor::TsParam &variable : story->variables()) {
                if (variable.defaultvalue().variableref_value().name() == wanted) {
                    return TriggerSources::activeProjectName() + QLatin1Char('-')
                        + FromStdString(variable.defaultvalue().variableref_value().name());
                }
            }
        }
        return notFound;
    case 32:
        if (hasFirst && hasSecond) {
            const QString activeId = TriggerSources::activeProjectId();
            const std::string wanted = ToStdString(second);
            for (const TriggerSources::PackStory &story : TriggerSources::otherStories()) {
                if (story.packId == activeId || story.packId != first)
                    continue;
                for (const ruravor::TsParam &variable : story.variables) {
                    if (variable.defaultvalue().variableref_value().name() == wanted)
                        return story.packName + QLatin1Char('-') + second;
                }
            }
        }
        return notFound;
    case 35:
        if (scene && hasFirst) {
            const ruravor::TsVariant *index = argumentOf(getter, 1);
            const ruravor::TsType type = scene->scriptTypes.value(first);
            if (index && index->int_value() >= 0 && index->int_value() < type.presets_size())
                return FromStdString(type.presets(index->int_value()).name());
        }
        return notFound;
    default:
        return notFound;
    }
}

// ---- Argument widgets ----

bool TriggerFunctionWidget::needsFillOf(const ruravor::TsVariant &value,
                                        const QStringList &types) const
{
    if (!value.has_call_value() || !sceneDocument)
        return false;
    const std::unique_ptr<ruravor::TsFunction> bound(
        sceneDocument->makeLibraryFunction(&value.call_value()));
    if (!bound)
        return false;
    for (const ruravor::TsParam &param : bound->params()) {
        if (!param.has_defaultvalue() && types.contains(FromStdString(param.typename_())))
            return true;
    }
    return false;
}

QWidget *TriggerFunctionWidget::createArgumentWidget(ruravor::TsParam *param, int functionParamIdx,
                                                     int paramListIdx, bool keepChoices)
{
    const QString typeName = FromStdString(param->typename_());
    const int argumentCategory = categoryTable().value(typeName, NoCategory);
    QList<ruravor::TsParam *> candidates;
    QList<int> sections;
    QList<QAction *> entries;

    if (interactive) {
        const ruravor::TsVariant current =
            param->has_defaultvalue() ? param->defaultvalue() : ruravor::TsVariant();
        const auto manualCandidate = [&]() {
            auto *candidate = new ruravor::TsParam;
            candidate->set_name(ManualValueName);
            candidate->set_typename_(param->typename_());
            candidates.append(candidate);
            sections.append(0);
            return candidate;
        };
        const QString manualGroup = sectionTitles.value(0);
        if (argumentCategory == 3 || argumentCategory == 4) {
            const bool isInt = argumentCategory == 3;
            ruravor::TsParam *candidate = manualCandidate();
            auto *entry = new VariableWidgetAction(nullptr);
            entry->createEditor(isInt ? 1 : 2);
            entry->setToolTip(tr("Specify a value"));
            entry->setEditorProperty("selectionIdx", 0);
            entry->setEditorProperty("paramListIdx", paramListIdx);
            entry->setEditorProperty("functionParamIdx", functionParamIdx);
            entry->setEditorProperty("actionGroup", manualGroup);
            entry->setEditorProperty("subFolder", QString());
            if (isInt) {
                candidate->mutable_defaultvalue()->set_int_value(current.int_value());
                entry->setProperty("variableType", QStringLiteral("int"));
                entry->setProperty("enteredValue", QVariant(current.int_value()));
                entry->spinBox->setValue(current.int_value());
                connect(entry->spinBox, &QSpinBox::valueChanged, this,
                        &TriggerFunctionWidget::on_manualInt_valueChanged);
            } else {
                candidate->mutable_defaultvalue()->set_float_value(current.float_value());
                entry->setProperty("variableType", QStringLiteral("float"));
                entry->setProperty("enteredValue", QVariant::fromValue(current.float_value()));
                entry->doubleSpinBox->setValue(double(current.float_value()));
                connect(entry->doubleSpinBox, &QDoubleSpinBox::valueChanged, this,
                        &TriggerFunctionWidget::on_manualFloat_valueChanged);
            }
            connect(entry, &QAction::triggered, this, &TriggerFunctionWidget::parseArgumentValue);
            entries.append(entry);
        } else if (argumentCategory == 5 || argumentCategory == 29) {
            QString currentString;
            if (current.has_call_value()) {
                const ruravor::TsCall &call = current.call_value();
                for (int i = 0; i < qMin(2, call.args_size()); ++i) {
                    if (call.args(i).has_string_value()) {
                        currentString = FromStdString(call.args(i).string_value());
                        break;
                    }
                }
            } else {
                currentString = FromStdString(current.string_value());
            }
            ruravor::TsParam *candidate = manualCandidate();
            if (!currentString.isEmpty())
                candidate->mutable_defaultvalue()->set_string_value(ToStdString(currentString));
            else
                candidate->mutable_defaultvalue();
            auto *entry = new QAction(QStringLiteral("1Click to Edit"), nullptr);
            setChoiceProperties(entry, 0, paramListIdx, functionParamIdx, manualGroup, QString());
            const bool isImage = argumentCategory == 29;
            entry->setProperty("variableType",
                               isImage ? QStringLiteral("ImageFileName")
                                       : QStringLiteral("string"));
            entry->setProperty("enteredValue", currentString);
            connect(entry, &QAction::triggered, this,
                    isImage ? &TriggerFunctionWidget::displayClickToEditImage
                            : &TriggerFunctionWidget::displayClickToEditString);
            entries.append(entry);
        }

        if (sceneDocument) {
            const auto type = sceneDocument->scriptTypes.constFind(typeName);
            if (type != sceneDocument->scriptTypes.constEnd()) {
                for (int i = 0; i < type->presets_size(); ++i) {
                    const ruravor::TsPresetValue &preset = type->presets(i);
                    const ruravor::TsVariant &value = preset.value();
                    const QString getter = value.has_int_value()
                        ? QStringLiteral("Get Preset Value (int)")
                        : value.has_float_value()  ? QStringLiteral("Get Preset Value (float)")
                        : value.has_string_value() ? QStringLiteral("Get Preset Value (string)")
                                                   : QString();
                    candidates.append(createCallCandidate(FromStdString(preset.name()), QString(),
                                                          typeName, getter, typeName, i));
                    sections.append(1);
                }
            }
        }
        addCategoryCandidates(param, argumentCategory, candidates, sections);
        if (sceneDocument) {
            for (const ruravor::TsFunction *fn : std::as_const(sceneDocument->valueFunctions)) {
                if (!fn || !fn->has_returntypename() || fn->returntypename() != param->typename_())
                    continue;
                auto *candidate = new ruravor::TsParam;
                candidate->set_name(fn->name());
                candidate->set_typename_(param->typename_());
                candidate->mutable_defaultvalue()->mutable_call_value()->set_functionname(
                    fn->name());
                candidates.append(candidate);
                sections.append(28);
            }
        }
    }

    // Types whose default is being filled here and in the calls around this one.
    QStringList filling = fillingTypes;
    if (!param->has_defaultvalue()) {
        filling.append(typeName);
        const ruravor::TsParam *chosen = nullptr;
        for (const ruravor::TsParam *candidate : std::as_const(candidates)) {
            if (!needsFillOf(candidate->defaultvalue(), filling)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen) {
            *param->mutable_defaultvalue() = chosen->defaultvalue();
        } else if (sceneDocument
                   && sceneDocument->libraryFunctions.contains(
                       QLatin1String(NothingSelectedName))) {
            param->mutable_defaultvalue()->mutable_call_value()->set_functionname(
                NothingSelectedName);
        }
    }

    QWidget *widget = nullptr;
    const ruravor::TsVariant &value = param->defaultvalue();
    if (!value.has_call_value()) {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(argumentValueText(*param));
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
        widget = label;
    } else {
        auto *nested = new TriggerFunctionWidget(this);
        nested->fillingTypes = filling;
        ruravor::TsFunction *bound =
            sceneDocument ? sceneDocument->makeLibraryFunction(&value.call_value()) : nullptr;
        const bool known = bound != nullptr;
        if (!known)
            bound = unknownFunctionFor(value.call_value());
        nested->ownedFunction.reset(bound);
        nested->setTriggerFunction(this, rowWidget, functionList, function, bound, category,
                                   functionParamIdx, interactive);
        // A call the library lacks stays exactly as it was stored.
        if (known && sceneDocument) {
            std::unique_ptr<ruravor::TsCall> call(
                sceneDocument->copyFunctionCall(nested->function));
            ruravor::TsVariant *stored = param->mutable_defaultvalue();
            stored->clear_call_value();
            *stored->mutable_call_value() = *call;
        }
        nested->adjustSize();
        widget = nested;
    }

    if (keepChoices) {
        paramLists.append(candidates);
        if (interactive) {
            for (int i = 0; i < candidates.size(); ++i) {
                const ruravor::TsParam *candidate = candidates.at(i);
                if (candidate->name() == ManualValueName)
                    continue;
                auto *entry = new QAction(FromStdString(candidate->name()), nullptr);
                setChoiceProperties(entry, i, paramListIdx, functionParamIdx,
                                    sectionTitles.value(sections.value(i)),
                                    FromStdString(candidate->hint()));
                connect(entry, &QAction::triggered, this,
                        &TriggerFunctionWidget::parseArgumentValue);
                entries.append(entry);
            }
            QList<QAction *> ordered;
            if (argumentCategory == 6) {
                ordered = entries;
            } else {
                QMap<QString, QAction *> byText;
                for (QAction *entry : std::as_const(entries)) {
                    QAction *&slot = byText[entry->text()];
                    delete slot;
                    slot = entry;
                }
                ordered = byText.values();
            }
            for (QAction *entry : std::as_const(ordered)) {
                entry->setParent(widget);
                widget->addAction(entry);
            }
            widget->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(widget, &QWidget::customContextMenuRequested, this,
                    &TriggerFunctionWidget::displayPopupMenu);
        }
    } else {
        qDeleteAll(candidates);
        qDeleteAll(entries);
    }
    return widget;
}

// ---- Argument choice sources ----

ruravor::TsParam *TriggerFunctionWidget::createCallCandidate(const QString &name,
                                                             const QString &subFolder,
                                                             const QString &typeName,
                                                             const QString &functionName,
                                                             const QString &a)
{
    auto *candidate = new ruravor::TsParam;
    candidate->set_name(ToStdString(name));
    candidate->set_hint(ToStdString(subFolder));
    candidate->set_typename_(ToStdString(typeName));
    ruravor::TsCall *call = candidate->mutable_defaultvalue()->mutable_call_value();
    call->set_functionname(ToStdString(functionName));
    call->add_args()->set_string_value(ToStdString(a));
    return candidate;
}

ruravor::TsParam *TriggerFunctionWidget::createCallCandidate(const QString &name,
                                                             const QString &subFolder,
                                                             const QString &typeName,
                                                             const QString &functionName,
                                                             const QString &a, int b)
{
    ruravor::TsParam *candidate = createCallCandidate(name, subFolder, typeName, functionName, a);
    candidate->mutable_defaultvalue()->mutable_call_value()->add_args()->set_int_value(b);
    return candidate;
}

ruravor::TsParam *TriggerFunctionWidget::createCallCandidate(const QString &name,
                                                             const QString &subFolder,
                                                             const QString &typeName,
                                                             const QString &functionName,
                                                             const QString &a, const QString &b)
{
    ruravor::TsParam *candidate = createCallCandidate(name, subFolder, typeName, functionName, a);
    candidate->mutable_defaultvalue()->mutable_call_value()->add_args()->set_string_value(
        ToStdString(b));
    return candidate;
}

void TriggerFunctionWidget::addCategoryCandidates(const ruravor::TsParam *param, int argCategory,
                                                  QList<ruravor::TsParam *> &candidates,
                                                  QList<int> &sections)
{
    SceneDocument *scene = sceneDocument;
    const QString typeName = FromStdString(param->typename_());
    const auto add = [&](ruravor::TsParam *candidate, int section) {
        candidates.append(candidate);
        sections.append(section);
    };
    const auto rows = [](const QStandardItem *group) { return group ? group->rowCount() : 0; };

    switch (argCategory) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        const WantedKinds wanted = wantedKinds(argCategory, FromStdString(param->name()), typeName);
        if (scene) {
            QList<NamedValue> pairs;
            for (int row = 0; row < rows(scene->variablesGroup); ++row) {
                const ruravor::TsVariant *variable = scene->getVariableAt(row);
                if (variable && wanted.accepts(*variable))
                    pairs.append({ FromStdString(variable->variableref_value().name()), variable });
            }
            sortByKey(pairs);
            const QString getter = QStringLiteral("Get Variable (%1)").arg(wanted.typeText);
            for (const NamedValue &pair : std::as_const(pairs))
                add(createCallCandidate(pair.key, QString(), typeName, getter, pair.key), 2);
        }
        if (const ruravor::StoryDef *story = TriggerSources::activeStory()) {
            const QString project = TriggerSources::activeProjectName();
            const QString projectId = TriggerSources::activeProjectId();
            QList<NamedValue> pairs;
            for (const ruravor::TsParam &variable : story->variables()) {
                const ruravor::TsVariant &value = variable.defaultvalue();
                if (wanted.accepts(value))
                    pairs.append({ FromStdString(value.variableref_value().name()), &value });
            }
            sortByKey(pairs);
            computeAlphabetSplit(project, keysOf(pairs));
            const QString getter = QStringLiteral("Get Story Variable (%1)").arg(wanted.typeText);
            for (const NamedValue &pair : std::as_const(pairs)) {
                const QString path = project + QLatin1Char('-') + pair.key;
                add(createCallCandidate(path, alphabetSubFolder(ToStdString(path)), typeName,
                                        getter, projectId, pair.key),
                    3);
            }
        }
        break;
    }
    case 33: {
        const WantedKinds wanted = wantedKinds(argCategory, FromStdString(param->name()), typeName);
        const QString getter =
            QStringLiteral("Get Previous Story Variable (%1)").arg(wanted.typeText);
        const QString activeId = TriggerSources::activeProjectId();
        for (const TriggerSources::PackStory &story : TriggerSources::otherStories()) {
            if (story.packId == activeId)
                continue;
            QList<NamedValue> pairs;
            for (const ruravor::TsParam &variable : story.variables) {
                const ruravor::TsVariant &value = variable.defaultvalue();
                if (wanted.accepts(value))
                    pairs.append({ FromStdString(value.variableref_value().name()), &value });
            }
            sortByKey(pairs);
            computeAlphabetSplit(story.packName, keysOf(pairs));
            if (!wanted.mask)
                continue;
            for (const NamedValue &pair : std::as_const(pairs)) {
                const QString path = story.packName + QLatin1Char('-') + pair.key;
                add(createCallCandidate(path, alphabetSubFolder(ToStdString(path)), typeName,
                                        getter, story.packId, pair.key),
                    4);
            }
        }
        break;
    }
    case 8:
        if (!scene)
            break;
        for (int row = 0; row < rows(scene->triggersGroup); ++row) {
            if (const TriggerModel *trigger = scene->getTriggerAt(row)) {
                add(createCallCandidate(trigger->name, QString(), typeName,
                                        QStringLiteral("Get Map Item (Trigger)"),
                                        trigger->objectId),
                    5);
            }
        }
        break;
    case 10:
        TriggerSources::refreshTables();
        for (const QString &name : sceneNames) {
            QString group;
            if (name.split(QLatin1Char('-'), Qt::KeepEmptyParts).size() >= 2) {
                group = name.left(name.lastIndexOf(QLatin1Char('-')));
            } else {
                const QStringList parts = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
                group = parts.size() >= 2 ? parts.first() : QStringLiteral("Generic Scenes");
            }
            add(createCallCandidate(name, group, typeName, QStringLiteral("Get Map Item (Scene)"),
                                    name),
                6);
        }
        break;
    case 0:
    case 1:
        if (!scene)
            break;
        for (int row = 0; row < rows(scene->actorsGroup); ++row) {
            const PropInstance *actor = scene->getActorAt(row);
            if (!actor || (argCategory == 0 && actor->isPlayerSpawner))
                continue;
            const QString label =
                QStringLiteral("%1 : %2").arg(characterNameOf(actor, true), actor->displayName);
            add(createCallCandidate(label, QString(), typeName,
                                    argCategory == 0
                                        ? QStringLiteral("Get Map Item (Actor)")
                                        : QStringLiteral("Get Map Item (Actor Reference)"),
                                    objectIdOf(actor)),
                7);
        }
        if (argCategory == 0) {
            for (int player = 0; player < 4; ++player) {
                auto *candidate = new ruravor::TsParam;
                candidate->set_name(ToStdString(QStringLiteral("Player Character %1").arg(player)));
                candidate->set_hint("");
                candidate->set_typename_(ToStdString(typeName));
                ruravor::TsCall *call = candidate->mutable_defaultvalue()->mutable_call_value();
                call->set_functionname("Get Map Item (Player)");
                call->add_args()->set_int_value(player);
                add(candidate, 7);
            }
        }
        break;
    case 11:
        if (!scene)
            break;
        for (const PropInstance *prop : scene->getInteractableProps()) {
            if (prop) {
                add(createCallCandidate(prop->displayName, QString(), typeName,
                                        QStringLiteral("Get Map Item (Prop)"), objectIdOf(prop)),
                    8);
            }
        }
        break;
    case 36:
        if (!scene)
            break;
        for (const ruravor::DimensionInformation *dimension : scene->dimensions) {
            if (dimension) {
                const QString name = FromStdString(dimension->dimension_name());
                add(createCallCandidate(name, QString(), typeName,
                                        QStringLiteral("Get Map Item (SceneDimension)"), name),
                    9);
            }
        }
        break;
    case 12:
    case 13:
    case 14: {
        if (!scene)
            break;
        const QString getter = QStringLiteral("Get Map Item (InteractableObject)");
        for (const PropInstance *prop : scene->getInteractableProps()) {
            if (!prop)
                continue;
            const ruravor::PropInstance *message = prop->instanceData;
            bool offered = false;
            if (argCategory == 12) {
                offered = !prop->isActor && !prop->isPlayerSpawner;
            } else if (message && message->has_interactionroot()) {
                offered = argCategory == 13 ? message->interactionroot().has_matrixnode()
                                            : message->interactionroot().has_matrixlabel();
            }
            if (offered) {
                add(createCallCandidate(prop->displayName, QString(), typeName, getter,
                                        objectIdOf(prop)),
                    argCategory == 12 ? 10 : 12);
            }
        }
        for (int row = 0; row < rows(scene->actorsGroup); ++row) {
            const PropInstance *actor = scene->getActorAt(row);
            if (!actor || !actor->instanceData || !actor->instanceData->has_interactionroot())
                continue;
            add(createCallCandidate(characterNameOf(actor, true), QString(), typeName, getter,
                                    objectIdOf(actor)),
                argCategory == 12 ? 11 : 13);
        }
        break;
    }
    case 17:
    case 18:
        if (!scene)
            break;
        for (int row = 0; row < rows(scene->regionsGroup); ++row) {
            const SceneRegion *region = scene->getRegionAt(row);
            if (!region || (argCategory == 18 && !region->isCamera))
                continue;
            add(createCallCandidate(region->name, QString(), typeName,
                                    argCategory == 17
                                        ? QStringLiteral("Get Map Item (Region)")
                                        : QStringLiteral("Get Map Item (CameraRegion)"),
                                    region->idRef),
                argCategory == 17 ? 14 : 15);
        }
        break;
    case 19:
        add(createCallCandidate(QStringLiteral("No Patrol Route"), QString(), typeName,
                                QStringLiteral("Get Map Item (PatrolRoute)"), QStringLiteral("-1")),
            16);
        if (!scene)
            break;
        for (int row = 0; row < rows(scene->pathsGroup); ++row) {
            if (const PatrolRoute *route = scene->getPatrolRouteAt(row)) {
                add(createCallCandidate(route->name, QString(), typeName,
                                        QStringLiteral("Get Map Item (PatrolRoute)"), route->idRef),
                    16);
            }
        }
        break;
    case 21:
    case 22:
    case 23: {
        if (!scene)
            break;
        const QStandardItem *group = argCategory == 21 ? scene->eventsGroup
            : argCategory == 22                        ? scene->tagsGroup
                                                       : scene->goalsGroup;
        const QString getter = argCategory == 21 ? QStringLiteral("Get Map Item (Event)")
            : argCategory == 22                  ? QStringLiteral("Get Map Item (SenseTagList)")
                                                 : QStringLiteral("Get Map Item (Goal)");
        for (int row = 0; row < rows(group); ++row) {
            QString text;
            if (argCategory == 23) {
                const ruravor::SceneGoal *goal = scene->getGoalAt(row);
                if (!goal)
                    continue;
                text = FromStdString(goal->name());
            } else {
                text = argCategory == 21 ? scene->getEventAt(row) : scene->getTagAt(row);
            }
            add(createCallCandidate(text, QString(), typeName, getter, text), argCategory - 4);
        }
        break;
    }
    case 15:
        TriggerSources::refreshTables();
        for (const QString &itemCategory : std::as_const(itemCategories)) {
            for (const ruravor::ItemDef *item : itemsByCategory.values(itemCategory)) {
                if (!item)
                    continue;
                const QString id = FromStdString(item->id());
                add(createCallCandidate(id, itemCategory, typeName,
                                        QStringLiteral("Get Map Item (Item)"), id),
                    20);
            }
        }
        break;
    case 16:
        TriggerSources::refreshTables();
        for (auto it = conversationsByName.cbegin(); it != conversationsByName.cend(); ++it) {
            const QString &name = it.key();
            const int dash = name.lastIndexOf(QLatin1Char('-'));
            const QString group =
                dash >= 0 ? name.left(dash) : QStringLiteral("Generic Conversations");
            add(createCallCandidate(name, group, typeName,
                                    QStringLiteral("Get Map Item (Conversation)"),
                                    FromStdString(it.value()->idref().id())),
                21);
        }
        break;
    case 24:
    case 25: {
        if (!scene)
            break;
        const QString getter = argCategory == 24 ? QStringLiteral("Get Map Item (Sound)")
                                                 : QStringLiteral("Get Map Item (Music)");
        const int section = argCategory == 24 ? 22 : 23;
        if (argCategory == 25) {
            add(createCallCandidate(QStringLiteral("Silence"), QString(), typeName, getter,
                                    QString(), QStringLiteral("Silence")),
                section);
        }
        const ruravor::SoundLibrary *library =
            argCategory == 24 ? scene->soundLibrary : scene->musicLibrary;
        if (!library)
            break;
        for (const ruravor::AudioBundle &bundle : library->audio_bundles()) {
            const QString id = FromStdString(bundle.id());
            for (const std::string &sound : bundle.sounds()) {
                const QString text = FromStdString(sound);
                add(createCallCandidate(text, id, typeName, getter, id, text), section);
            }
        }
        break;
    }
    case 26:
        if (!scene || !scene->animationLibrary)
            break;
        for (const ruravor::AnimationModifierEntry &entry : scene->animationLibrary->entries()) {
            add(createCallCandidate(FromStdString(entry.ui_name()), QString(), typeName,
                                    QStringLiteral("Get Map Item (AnimationModifiers)"),
                                    FromStdString(entry.ui_name()),
                                    FromStdString(entry.mod_name())),
                24);
        }
        break;
    case 27:
        if (!scene || !scene->animsManifest)
            break;
        for (const ruravor::Manifest_Entry &entry : scene->animsManifest->entries()) {
            const QString name = FromStdString(entry.name());
            const int slash = name.lastIndexOf(QLatin1Char('/'));
            add(createCallCandidate(name, slash >= 0 ? name.left(slash) : name, typeName,
                                    QStringLiteral("Get Map Item (Animation)"), name, name),
                25);
        }
        break;
    case 28:
        if (!scene || !scene->animTypesManifest)
            break;
        for (const ruravor::Manifest_Entry &entry : scene->animTypesManifest->entries()) {
            const QString name = FromStdString(entry.name());
            const QString digest = FromStdString(entry.digest());
            add(createCallCandidate(name, digest, typeName,
                                    QStringLiteral("Get Map Item (AnimationType)"), digest, name),
                26);
        }
        break;
    default:
        break;
    }
}

// ---- Applying a choice ----

void TriggerFunctionWidget::parseArgumentValue()
{
    const QObject *action = sender();
    if (!action)
        return;
    applySelection(action->property("selectionIdx").toInt(),
                   action->property("paramListIdx").toInt(),
                   action->property("functionParamIdx").toInt());
}

void TriggerFunctionWidget::displayClickToEditString()
{
    const QObject *action = sender();
    if (!action)
        return;
    const int selectionIdx = action->property("selectionIdx").toInt();
    const int paramListIdx = action->property("paramListIdx").toInt();
    const int functionParamIdx = action->property("functionParamIdx").toInt();
    const QString entered = action->property("enteredValue").toString();
    QPointer<TriggerFunctionWidget> self(this);
    const QMap<int, QString> answer = StringInputDialog::getString(
        false, false, tr("Please enter a new string:"), entered, QString(), QString(), QString());
    if (!self || destroying)
        return;
    if (!answer.contains(1) || answer.value(1).isEmpty())
        return;
    setManualStringValue(answer.value(1), paramListIdx, selectionIdx);
    applySelection(selectionIdx, paramListIdx, functionParamIdx);
}

QString TriggerFunctionWidget::imageValueName(const QString &folder, const QString &fileName)
{
    QString name = fileName;
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    QString below = folder;
    while (below.startsWith(QLatin1Char('/')))
        below.remove(0, 1);
    while (below.endsWith(QLatin1Char('/')))
        below.chop(1);
    if (below == QLatin1String("art"))
        below.clear();
    else if (below.startsWith(QLatin1String("art/")))
        below.remove(0, 4);
    return below.isEmpty() ? name : below + QLatin1Char('/') + name;
}

void TriggerFunctionWidget::displayClickToEditImage()
{
    const QObject *action = sender();
    if (!action)
        return;
    const int selectionIdx = action->property("selectionIdx").toInt();
    const int paramListIdx = action->property("paramListIdx").toInt();
    const int functionParamIdx = action->property("functionParamIdx").toInt();
    const QString entered = action->property("enteredValue").toString();
    QPointer<TriggerFunctionWidget> self(this);
    const ProjectFile file = ImageDropdownDialog::getImage(
        tr("Select Image"), QStringLiteral("/art"), QStringLiteral("*.png"), entered);
    if (!self || destroying || file.path.isEmpty())
        return;
    setManualStringValue(imageValueName(file.folder, QFileInfo(file.path).fileName()), paramListIdx,
                         selectionIdx);
    applySelection(selectionIdx, paramListIdx, functionParamIdx);
}

void TriggerFunctionWidget::applySelection(int selectionIdx, int paramListIdx, int functionParamIdx)
{
    if (!function) {
        qDebug() << "ERROR: no function to apply a choice to!";
        return;
    }
    const bool wasInteractive = interactive;
    // Gives a parameter without a value its default, as a fresh argument would get it.
    const auto fillDefaults = [this, wasInteractive](ruravor::TsFunction *target) {
        interactive = true;
        for (int i = 0; i < target->params_size(); ++i) {
            if (!target->params(i).has_defaultvalue())
                delete createArgumentWidget(target->mutable_params(i), 0, 0, false);
        }
        interactive = wasInteractive;
    };

    if (functionParamIdx < 0) {
        if (selectionIdx < 0 || selectionIdx >= functionList.size()
            || !functionList.at(selectionIdx)) {
            qDebug() << "ERROR: functionListIdx out of range!" << selectionIdx;
            return;
        }
        const ruravor::TsFunction *previous = function;
        auto *chosen = new ruravor::TsFunction(*functionList.at(selectionIdx));
        if (category != 0) {
            QList<bool> used(previous->params_size(), false);
            for (int i = 0; i < chosen->params_size(); ++i) {
                ruravor::TsParam *param = chosen->mutable_params(i);
                for (int j = 0; j < previous->params_size(); ++j) {
                    if (!used.at(j) && previous->params(j).typename_() == param->typename_()) {
                        *param->mutable_defaultvalue() = previous->params(j).defaultvalue();
                        used[j] = true;
                        break;
                    }
                }
            }
            fillDefaults(chosen);
        }
        // The row's previous function goes when the row binds the new one.
        if (ownedFunction)
            ownedFunction.reset(chosen);
        function = chosen;
    } else {
        ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx);
        if (!candidate)
            return;
        if (functionParamIdx >= function->params_size()) {
            qDebug() << "ERROR: functionParamIdx out of range!" << functionParamIdx;
            return;
        }
        ruravor::TsParam *target = function->mutable_params(functionParamIdx);
        if (candidate->defaultvalue().has_call_value() && sceneDocument) {
            std::unique_ptr<ruravor::TsFunction> completed(
                sceneDocument->makeLibraryFunction(&candidate->defaultvalue().call_value()));
            // A call the library lacks is copied as it stands.
            if (completed) {
                bool carried = false;
                if (!target->defaultvalue().has_call_value()) {
                    for (int i = 0; i < completed->params_size(); ++i) {
                        ruravor::TsParam *param = completed->mutable_params(i);
                        if (param->typename_() == target->typename_()) {
                            *param->mutable_defaultvalue() = target->defaultvalue();
                            carried = true;
                            break;
                        }
                    }
                }
                fillDefaults(completed.get());
                if (carried) {
                    std::unique_ptr<ruravor::TsCall> call(
                        sceneDocument->copyFunctionCall(completed.get()));
                    *candidate->mutable_defaultvalue()->mutable_call_value() = *call;
                }
            }
        }
        target->clear_defaultvalue();
        *target->mutable_defaultvalue() = candidate->defaultvalue();
    }

    // Fold every nested call back into the call that holds it, up to the row's call.
    TriggerFunctionWidget *current = this;
    while (current->parentFunctionWidget) {
        ruravor::TsFunction *holder = current->parentFunction;
        const int index = current->parentParamIdx;
        if (!holder || index < 0 || index >= holder->params_size() || !sceneDocument) {
            qDebug() << "ERROR: parentParamIdx out of range!" << index;
            return;
        }
        std::unique_ptr<ruravor::TsCall> call(sceneDocument->copyFunctionCall(current->function));
        ruravor::TsVariant *value = holder->mutable_params(index)->mutable_defaultvalue();
        value->clear_call_value();
        *value->mutable_call_value() = *call;
        current = current->parentFunctionWidget;
    }
    if (!rowWidget)
        return;
    rowWidget->setFocus(Qt::OtherFocusReason);
    rowWidget->storeFunction(current->function);
}

// ---- Clipboard ----

void TriggerFunctionWidget::reportTriggerEdit()
{
    TriggerListItemWidget *row = rowWidget;
    TriggerModel *model = row ? row->model : nullptr;
    if (SceneDocument *scene = SceneDocument::active())
        scene->recountReferences(true);
    SceneDataTrigger::reportChange(model);
    if (row)
        emit row->forceTriggerRefresh();
}

void TriggerFunctionWidget::copyTriggerFunction()
{
    if (!rowWidget || !rowWidget->model || !rowWidget->function)
        return;
    rowWidget->model->copyFunction(rowWidget->function, category);
}

void TriggerFunctionWidget::cutTriggerFunction()
{
    if (!rowWidget || !rowWidget->model || !rowWidget->function)
        return;
    TriggerModel *model = rowWidget->model;
    model->copyFunction(rowWidget->function, category);
    QStandardItem *categoryItem = nullptr;
    switch (category) {
    case 0:
        categoryItem = model->eventsItem;
        break;
    case 1:
        categoryItem = model->conditionsItem;
        break;
    case 2:
        categoryItem = model->actionsItem;
        break;
    case 3:
        categoryItem = model->elseActionsItem;
        break;
    default:
        return;
    }
    if (!categoryItem || !rowWidget->rowItem)
        return;
    QStandardItem *row = rowWidget->rowItem;
    rowWidget->rowItem = nullptr;
    rowWidget->function = nullptr;
    model->removeFunction(categoryItem, row);
    reportTriggerEdit();
}

void TriggerFunctionWidget::pasteTriggerFunction()
{
    if (!rowWidget || !rowWidget->model)
        return;
    TriggerModel *model = rowWidget->model;
    const int before = model->functions.size();
    model->pasteFunction(category);
    if (model->functions.size() != before)
        reportTriggerEdit();
}

QMap<QString, int> TriggerFunctionWidget::typeCategories()
{
    if (g_typeCategoriesBuilt)
        return g_typeCategories;
    g_typeCategoriesBuilt = true;

    struct Entry
    {
        int code;
        const char *type; // also the "Get Map Item (%1)" getter when getter is set
        bool getter;
    };
    static const Entry entries[] = {
        { 0, "Actor", true },
        { 2, "bool", false },
        { 3, "int", false },
        { 4, "float", false },
        { 5, "string", false },
        { 6, "Variable", false },
        { 7, "Player", true },
        { 8, "trigger", false },
        { 10, "Scene", false },
        { 11, "Prop", true },
        { 12, "InteractableObject", true },
        { 13, "MatrixNodeInteractableObject", false },
        { 14, "DummyMatrixLabel", false },
        { 15, "Item", true },
        { 16, "Conversation", true },
        { 17, "Region", true },
        { 18, "CameraRegion", true },
        { 19, "PatrolRoute", true },
        { 21, "Event", true },
        { 22, "SenseTagList", true },
        { 23, "Goal", true },
        { 24, "Sound", true },
        { 25, "Music", true },
        { 26, "AnimationModifiers", true },
        { 27, "Animation", true },
        { 28, "AnimationType", true },
        { 29, "ImageFileName", true },
        { 33, "PreviousStoryVariable", false },
        { 36, "SceneDimension", true },
    };
    const QString getter = QStringLiteral("Get Map Item (%1)");
    for (const Entry &entry : entries) {
        const QString type = QString::fromLatin1(entry.type);
        g_typeCategories.insert(type, entry.code);
        if (entry.getter)
            g_typeCategories.insert(getter.arg(type), entry.code);
    }
    g_typeCategories.insert(QStringLiteral("ActorReference"), 1);
    g_typeCategories.insert(getter.arg(QStringLiteral("Actor Reference")), 1);
    g_typeCategories.insert(getter.arg(QStringLiteral("Trigger")), 8);
    g_typeCategories.insert(getter.arg(QStringLiteral("Scene")), 9);
    const QStringList valueTypes = { QStringLiteral("bool"), QStringLiteral("int"),
                                     QStringLiteral("float"), QStringLiteral("string") };
    for (const QString &type : valueTypes) {
        g_typeCategories.insert(QStringLiteral("Get Variable (%1)").arg(type), 30);
        g_typeCategories.insert(QStringLiteral("Get Story Variable (%1)").arg(type), 31);
        g_typeCategories.insert(QStringLiteral("Get Previous Story Variable (%1)").arg(type), 32);
        g_typeCategories.insert(QStringLiteral("Get Topic Variable (%1)").arg(type), 34);
        if (type != QLatin1String("bool"))
            g_typeCategories.insert(QStringLiteral("Get Preset Value (%1)").arg(type), 35);
    }

    sectionTitles = {
        QStringLiteral("Manual Value"),
        QStringLiteral("Preset Value"),
        QStringLiteral("Scene Variables"),
        QStringLiteral("Story Variables"),
        QStringLiteral("Previous Story Variables"),
        QStringLiteral("Existing Triggers"),
        QStringLiteral("Existing Scenes"),
        QStringLiteral("Existing Actors"),
        QStringLiteral("Existing Props"),
        QStringLiteral("Existing Scene Dimensions"),
        QStringLiteral("Existing Interactable Objects"),
        QStringLiteral("Existing Interactable Actors"),
        QStringLiteral("Existing Matrix Nodes"),
        QStringLiteral("Existing Matrix Actors"),
        QStringLiteral("Existing Regions"),
        QStringLiteral("Existing Camera Regions"),
        QStringLiteral("Existing Patrol Routes"),
        QStringLiteral("Existing Events"),
        QStringLiteral("Existing Tags"),
        QStringLiteral("Existing Scene Goals"),
        QStringLiteral("Existing Items"),
        QStringLiteral("Existing Conversations"),
        QStringLiteral("Existing Sounds"),
        QStringLiteral("Existing Music"),
        QStringLiteral("Existing Anim Mods"),
        QStringLiteral("Existing Animations"),
        QStringLiteral("Existing Animation Types"),
        QStringLiteral("Existing Image Filenames"),
        QStringLiteral("Functions"),
    };
    return g_typeCategories;
}
