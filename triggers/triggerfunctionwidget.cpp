// The trigger function widget itself: the function shown as a sentence of labels and values.
#include "triggerfunctionwidget.h"

#include "imagedropdowndialog.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenescripttypes.h"
#include "stringconversion.h"
#include "stringinputdialog.h"
#include "triggerfunctionwidgetparts.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggersources.h"
#include "variablewidgetaction.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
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

// Whether the section titles were filled.
bool g_typeCategoriesBuilt = false;

// Logged by both the widget layout and the painted one when a {{name}} word matches no parameter
// of the call; the word is then left out and takes no room.
const char *const MissingPartWarning =
    "TriggerFunctionWidget::formatFunctionWidget(): subWidget should not be null.";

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
    // Empty parts are kept, so two spaces in a row give an empty word, which becomes an empty
    // label about one character wide. An empty grammar text gives one empty word, not none.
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
    // The marker must stand alone between spaces: "{{a}}" finds parameter a, but "{{a}}," looks
    // for a parameter named "a," and "({{a}}" counts as a plain word.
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

// A sentence on one row is as tall as its tallest part (a text of several lines), and at least
// one line of the row.
int rowHeightFor(int tallestPart)
{
    return qMax(21, tallestPart);
}

// The size a widget of the sentence ends with: a new child widget's size, given the minimum
// size and the maximum height (equal to the minimum height), then sized to its children.
QSize sentenceSize(const QRect &children, int minimumWidth, int height)
{
    // 100 by 30 is the size Qt gives a new child widget. It survives in the width when there are
    // no children: with minimum width 0 and height 21 the result is 100 by 21.
    QSize size(100, 30);
    size = size.expandedTo(QSize(minimumWidth, height));
    size.setHeight(height);
    if (!children.isNull()) {
        // QWidget::adjustSize adds the children's left and top offsets on both sides. Children
        // that start at x 20 and are 100 wide, as in a junction without a joining word, give 140.
        const QSize fitted = children.size() + QSize(2 * children.x(), 2 * children.y());
        size = QSize(qMax(fitted.width(), minimumWidth), height);
    }
    return size;
}

} // namespace

namespace TriggerFunctionParts {

const QMap<QString, int> &categoryTable()
{
    // The call is made for its side effect of filling sectionTitles; the table itself comes from
    // ScriptTypeCategories.
    if (!g_typeCategoriesBuilt)
        TriggerFunctionWidget::typeCategories();
    return ScriptTypeCategories();
}

// Builds a stand-alone function from a call that has no library entry, so its arguments can still
// be reached as parameters: two arguments become arg1 and arg2, with empty type names. The
// arguments are copied, the call is left as it is, and the caller owns the result.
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

QString argumentValueText(const ruravor::TsParam &param)
{
    const ruravor::TsVariant &value = param.defaultvalue();
    QString text;
    // Presence is tested, not the value: a stored 0 shows as "(0)" and a stored empty string as
    // "()", while an unset argument shows its parameter's name. Six significant digits hide the
    // noise of widening a float, so 0.1f reads 0.1, but 1234567 reads 1.23457e+06.
    if (value.has_float_value())
        text = QString::number(double(value.float_value()), 'g', 6);
    else if (value.has_int_value())
        text = QString::number(value.int_value());
    else if (value.has_bool_value())
        text = value.bool_value() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.has_string_value())
        text = FromStdString(value.string_value());
    else
        text = FromStdString(param.name());
    // A sentence shows the start of a long text: laying out all of it, at every repaint of the
    // row, would hold the window. The text itself is edited whole.
    constexpr qsizetype MostShown = 200;
    if (text.size() > MostShown) {
        // A character outside the basic plane takes two units. If unit 199 is the first half of
        // such a pair, the cut moves one back so that no lone half is left; a text of exactly 200
        // units is shown whole.
        text.truncate(text.at(MostShown - 1).isHighSurrogate() ? MostShown - 1 : MostShown);
        text += QChar(0x2026);
    }
    return QLatin1Char('(') + text + QLatin1Char(')');
}

void setChoiceProperties(QObject *target, int selectionIdx, int paramListIdx, int functionParamIdx,
                         const QString &group, const QString &subFolder)
{
    // The indexes come in the order applySelection takes them. Dynamic properties are found by
    // spelling: reading a misspelt key gives an invalid QVariant, which converts to 0 and so looks
    // like a valid index.
    target->setProperty("selectionIdx", selectionIdx);
    target->setProperty("paramListIdx", paramListIdx);
    target->setProperty("functionParamIdx", functionParamIdx);
    target->setProperty("actionGroup", group);
    target->setProperty("subFolder", subFolder);
}

} // namespace TriggerFunctionParts

using namespace TriggerFunctionParts;

TriggerFunctionWidget::TriggerFunctionWidget(SceneDocument *scene, QWidget *parent)
    : QWidget(parent)
    , sceneDocument(scene)
{
    // The three actions are children of the widget and are not put in its actions() list here.
    // clearFunctionWidget deletes what is in that list, so an action added there lasts no longer
    // than the next layout.
    cutAction = new QAction(tr("Cut"), this);
    copyAction = new QAction(tr("Copy"), this);
    pasteAction = new QAction(tr("Paste"), this);
    connect(cutAction, &QAction::triggered, this, &TriggerFunctionWidget::cutTriggerFunction);
    connect(copyAction, &QAction::triggered, this, &TriggerFunctionWidget::copyTriggerFunction);
    connect(pasteAction, &QAction::triggered, this, &TriggerFunctionWidget::pasteTriggerFunction);
    // The shared lookup tables and section titles have to be ready before a sentence is laid out.
    // paintedSentence makes the same two calls, since it runs without an instance.
    TriggerSources::refreshTables();
    typeCategories();
}

TriggerFunctionWidget::~TriggerFunctionWidget()
{
    destroying = true;
    disconnect(this, &QWidget::customContextMenuRequested, this,
               &TriggerFunctionWidget::displayRootPopupMenu);
    // Qt's parent ownership would delete the child widgets, but not the candidates in paramLists
    // or the copies in eventFunctions, which are plain pointers freed here.
    clearFunctionWidget();
}

void TriggerFunctionWidget::clearFunctionWidget()
{
    for (int i = subWidgets.size() - 1; i >= 0; --i) {
        QWidget *part = subWidgets.at(i);
        disconnect(part, &QWidget::customContextMenuRequested, this,
                   &TriggerFunctionWidget::displayPopupMenu);
        // actions() returns a list of its own. Deleting a QAction takes it off the widget, so the
        // loop runs over this copy instead of a list that shrinks under it.
        const QList<QAction *> partActions = part->actions();
        for (int j = partActions.size() - 1; j >= 0; --j)
            delete partActions.at(j);
        // Parts are deleted at once, not through deleteLater, so pointers to them are dead when
        // this method returns. pendingArgumentMenus uses those pointers as keys and is emptied for
        // the same reason.
        delete part;
    }
    subWidgets.clear();
    pendingArgumentMenus.clear();
    pendingFunctionEntries = false;
    offeredEvents.clear();
    const QList<QAction *> ownActions = actions();
    for (int j = ownActions.size() - 1; j >= 0; --j)
        delete ownActions.at(j);
    // The event copies leave the function list with their actions.
    for (ruravor::TsFunction *copy : std::as_const(eventFunctions))
        functionList.removeAll(copy);
    // Of the entries of functionList, just these copies are freed here; the rest came in through
    // setTriggerFunction and are left alone.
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
    // The binding is by plain pointer: the function and the row have to outlive it, and changes to
    // arguments go straight into the bound function.
    parentFunctionWidget = parentWidget;
    rowWidget = row;
    functionList = functions;
    parentFunction = parentFn;
    category = rowCategory;
    parentParamIdx = paramIdx;
    interactive = isInteractive;
    if (!fn && !functionList.isEmpty() && functionList.first()) {
        // A copy is bound, so filling in arguments does not alter the list's first entry. With an
        // empty list the function stays null and the widget collapses to no size.
        ownedFunction.reset(new ruravor::TsFunction(*functionList.first()));
        fn = ownedFunction.get();
    } else if (fn != ownedFunction.get()) {
        ownedFunction.reset();
    }
    function = fn;
    formatFunctionWidget();
}

QWidget *TriggerFunctionWidget::makeLabel(const QString &text, bool underline, bool atLeastAdvance)
{
    auto *label = new QLabel(this);
    // Sentences show content text; markup in it must stay text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    SentenceMetrics &metrics = labelMetrics(label);
    if (underline)
        label->setFont(metrics.font(true));
    // Sized from the measure the painted rows share: opening a row measures nothing anew.
    const QSize size = metrics.labelSize(text, atLeastAdvance);
    // The label gets its final size now, without waiting for a layout pass, because callers read
    // its width and height right away to place the next part. The minimum size keeps it from being
    // made smaller.
    label->setMinimumSize(size);
    label->resize(size);
    return label;
}

SentenceMetrics &TriggerFunctionWidget::labelMetrics(QWidget *label)
{
    // A row's measure comes first, so that the editor and the painted sentence agree. Without one,
    // the first label's font sets the measure for the whole widget, and later labels reuse it.
    if (rowWidget && rowWidget->sentenceMetrics)
        return *rowWidget->sentenceMetrics;
    if (!ownMetrics) {
        // Measured in the font the labels take here.
        label->ensurePolished();
        QFont font = label->font();
        font.setUnderline(false);
        ownMetrics = SentenceMetrics::forFont(font);
    }
    return *ownMetrics;
}

void TriggerFunctionWidget::layOutUnknownFunction()
{
    const bool nested = parentParamIdx >= 0;
    QWidget *label = makeLabel(unknownFunctionText(*function, nested), nested);
    const int width = label->width();
    subWidgets.append(label);
    label->move(0, 0);
    label->show();
    // The height is 21 here even if the text would be taller. layOutPainted does the same by
    // leaving its starting height of 21 untouched for an unknown function.
    setMinimumSize(width, 21);
    setMaximumHeight(21);
    adjustSize();
    setToolTip(FromStdString(function->tooltiptext()));
}

// Tears the sentence down and builds it anew from the bound function. layOutPainted repeats the
// same placing without widgets, so a change to gaps, indents, heights or skipped words has to be
// made in both, or a row will shift when it switches between painted and live.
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
    // Without a scene there is no library to look in, so every function then counts as unknown. An
    // unknown root call still gets the function choices when interactive.
    if (!sceneDocument || !sceneDocument->editorLibraries()->libraryFunctions().contains(name)) {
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
    // The grammar text is not used for these calls: one label names what the call refers to.
    if (function->group() == "ValueGetterFunction") {
        const QString text = formatValueGetter(function);
        QWidget *label = makeLabel(text, nested);
        const int textWidth = labelMetrics(label).advance(text);
        subWidgets.append(label);
        // This lowers the label's minimum width from the larger of bounds and advance to the
        // advance alone. The label keeps its size, and adjustSize below still widens the sentence
        // to hold it.
        label->setMinimumSize(textWidth, label->height());
        label->move(0, 0);
        label->show();
        sentenceWidth = textWidth;
        sentenceHeight = rowHeightFor(label->height());
    } else {
        int x = 0;
        int y = 0;
        int tallest = 0;
        // Counts argument words in the order of the sentence, while i is the position in the call.
        // For parameters a and b and the text "{{b}} before {{a}}", b has ordinal 0 and index 1. A
        // skipped word uses up no ordinal.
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
            // Labels come sized; a nested sentence takes the size of its parts.
            if (!qobject_cast<QLabel *>(part))
                part->adjustSize();
            subWidgets.append(part);
            part->setMinimumSize(part->width(), part->height());
            if (!junction) {
                part->move(x, 0);
                // The gap of 5 also follows the last part: parts 30 and 40 wide stand at 0 and 35,
                // and the sentence is 80 wide, not 75.
                x += part->width() + 5;
                tallest = qMax(tallest, part->height());
            } else {
                auto *label = qobject_cast<QLabel *>(part);
                const bool joiner = label && isJoinerWord(label->text());
                // Parts of a junction go below each other. For "{{a}} and {{b}}" with heights 21,
                // 16 and 21, a stands at (20, 0), the word at (0, 21) and b at (20, 37), giving a
                // height of 58.
                part->move(joiner ? 0 : 20, y);
                y += part->height();
            }
            part->show();
        }
        if (!junction) {
            sentenceWidth = x;
            sentenceHeight = rowHeightFor(tallest);
        } else {
            // With no minimum width, adjustSize takes the width from the children, indent
            // included.
            sentenceWidth = 0;
            sentenceHeight = y;
        }
    }
    // Equal minimum and maximum heights pin the height before adjustSize runs, which leaves it
    // just the width to settle. sentenceSize computes the same outcome for painted sentences.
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
    // The metrics are made from the plain font, and the sizes they give serve underlined texts
    // too.
    underlined.setUnderline(true);
}

std::shared_ptr<SentenceMetrics> SentenceMetrics::forFont(const QFont &font)
{
    // Held weakly: the measure goes with the last tree or row that uses it.
    static QHash<QString, std::weak_ptr<SentenceMetrics>> shared;
    // An entry whose measure has gone stays in the table with an expired pointer; lock() then
    // returns null and a new measure takes its place.
    std::weak_ptr<SentenceMetrics> &entry = shared[font.key()];
    std::shared_ptr<SentenceMetrics> metrics = entry.lock();
    if (!metrics) {
        metrics = std::make_shared<SentenceMetrics>(font);
        entry = metrics;
    }
    return metrics;
}

std::shared_ptr<SentenceMetrics> SentenceMetrics::forStyleSheet(const QString &styleSheet)
{
    static QHash<QString, std::weak_ptr<SentenceMetrics>> shared;
    // This reference stays valid across the forFont call below because forFont keeps a table of
    // its own; inserting into this one meanwhile could move the entry.
    std::weak_ptr<SentenceMetrics> &entry = shared[styleSheet];
    std::shared_ptr<SentenceMetrics> metrics = entry.lock();
    if (!metrics) {
        // The font a plain-text label takes under the sheet.
        QWidget host;
        host.setStyleSheet(styleSheet);
        // The probe is a child of the styled host, so rules written for a QLabel inside a row
        // apply to it. Neither widget is shown. Two sheets that lead to the same font end up
        // sharing one measure through forFont.
        QLabel probe(&host);
        probe.setTextFormat(Qt::PlainText);
        probe.ensurePolished();
        metrics = forFont(probe.font());
        entry = metrics;
    }
    // The rows' measure outlives the trees that show them: a trigger shown again, or another
    // one of the same words, measures nothing anew. It goes with the application.
    static std::shared_ptr<SentenceMetrics> kept;
    // Null until the first measure is kept, so the cleanup is registered once. It runs while the
    // application object is being destroyed, which frees the fonts before the static itself would
    // be.
    if (!kept)
        qAddPostRoutine([] { kept.reset(); });
    // One measure is held this way, the one asked for last; an earlier one lives on as long as a
    // tree or row still holds it.
    kept = metrics;
    return metrics;
}

// Returns a reference into the cache. A later call may insert or empty the table, so the callers
// copy what they need at once and hold no reference across another measurement.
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
    // With bounds 38 wide and an advance of 40, a word label becomes 40 wide and an argument's
    // value label, which passes false, 38. The height comes from the bounds in both cases, so a
    // text of several lines makes a taller label.
    return atLeastAdvance ? QSize(qMax(size.bounds.width(), size.advance), size.bounds.height())
                          : size.bounds;
}

int SentenceMetrics::advance(const QString &text)
{
    return measure(text).advance;
}

namespace {

// Carried through the recursion of one paintedSentence call: labels from every depth go into the
// same list, in the order they are laid out. The scene may be null.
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
    // The clip starts as the whole label; each sentence around it then cuts it down in
    // layOutPainted.
    label.clip = rect;
    label.underline = underline;
    layout.labels.append(label);
}

// Declared ahead because sentences and arguments call each other: an argument that holds a call is
// laid out as a sentence again.
QSize layOutPainted(PaintedLayout &layout, ruravor::TsFunction *function, bool nested,
                    QPoint origin);

// An argument as the widget of a painted sentence shows it; see createArgumentWidget.
QSize layOutPaintedArgument(PaintedLayout &layout, ruravor::TsParam *param, QPoint origin)
{
    const ruravor::TsVariant &value = param->defaultvalue();
    if (!value.has_call_value()) {
        const QString text = argumentValueText(*param);
        const QSize size = layout.metrics.labelSize(text, false);
        addPaintedLabel(layout, text, true, QRect(origin, size));
        return size;
    }
    // Binding can fail for want of a scene or of a library function; a stand-alone function then
    // takes its place. Either way the unique_ptr below owns the result, which lives no longer than
    // this layout.
    ruravor::TsFunction *bound =
        layout.scene ? layout.scene->scripts().makeLibraryFunction(&value.call_value()) : nullptr;
    const bool known = bound != nullptr;
    const std::unique_ptr<ruravor::TsFunction> nested(
        known ? bound : unknownFunctionFor(value.call_value()));
    // Laid out before the call is copied back: deeper arguments write their own bound calls into
    // this function on the way, and the copy below has to include them.
    const QSize size = layOutPainted(layout, nested.get(), true, origin);
    // A call the library lacks stays exactly as it was stored.
    if (known) {
        // The new call is complete before the old one is cleared, and it is taken from the bound
        // function, not from the stored value that is about to be emptied.
        std::unique_ptr<ruravor::TsCall> call(
            layout.scene->scripts().copyFunctionCall(nested.get()));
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
    // Labels from this index on belong to this sentence or to one nested in it; the clipping at
    // the end relies on that.
    const int first = int(layout.labels.size());
    const QString name = FromStdString(function->name());
    // Kept in the sentence's own coordinates, starting at (0, 0), as a widget's childrenRect would
    // be. The labels' rectangles are in the root's coordinates, hence the added origin.
    QRect children;
    int minimumWidth = 0;
    int height = 21;
    if (!layout.scene || !layout.scene->editorLibraries()->libraryFunctions().contains(name)) {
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
        height = rowHeightFor(size.height());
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
            // Joining words of a junction stand at the left edge; its arguments and any other
            // words are indented by 20.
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
        if (junction) {
            height = y;
        } else {
            minimumWidth = x;
            // QRect::bottom() is the last row inside the rectangle, so a part 34 high at the top
            // has bottom 33 and one is added back. A tallest part of 16 still gives a row of 21.
            height = rowHeightFor(children.isNull() ? 0 : children.bottom() + 1);
        }
    }
    const QSize size = sentenceSize(children, minimumWidth, height);
    // A widget shows nothing of its children outside itself.
    const QRect shown(origin, size);
    // Nested sentences have already cut their labels to their own area, so after this loop a label
    // shows just where all the sentences around it overlap.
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
    // A null function gives no labels and a default QSize, which is invalid (-1 by -1) rather than
    // zero.
    if (!function)
        return sentence;
    TriggerSources::refreshTables();
    typeCategories();
    PaintedLayout layout { scene, metrics, sentence.labels };
    // The root is laid out as not nested, so its words get neither underline nor brackets.
    sentence.size = layOutPainted(layout, function, false, QPoint());
    return sentence;
}

// ---- Clipboard ----

void TriggerFunctionWidget::reportTriggerEdit()
{
    TriggerListItemWidget *row = rowWidget;
    TriggerModel *model = row ? row->model : nullptr;
    // The edit is stored first: the recount reads the stored triggers.
    SceneDataTrigger::reportChange(model);
    if (SceneDocument *scene = sceneDocument)
        scene->names().recountReferences(true);
    // The refresh comes last, so whatever listens to it finds the edit stored and the references
    // recounted. It goes through the local pointer and uses nothing of this widget.
    if (row)
        emit row->forceTriggerRefresh();
}

void TriggerFunctionWidget::copyTriggerFunction()
{
    if (!rowWidget || !rowWidget->model || !rowWidget->function)
        return;
    // Copies the row's call, not this widget's function, which may be a copy the widget made for
    // itself.
    rowWidget->model->copyFunction(rowWidget->function, category);
}

void TriggerFunctionWidget::cutTriggerFunction()
{
    if (!rowWidget || !rowWidget->model || !rowWidget->function)
        return;
    TriggerModel *model = rowWidget->model;
    // The copy is taken while the call is still in the model, before removeFunction takes it out.
    // A category outside 0 to 3 leaves the method after this step, with the call copied and still
    // in place.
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
    // The row lets go of its item and call before the model removes them, so nothing that runs
    // during the removal can reach them through the row. The local pointer carries the item into
    // the call.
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
    // The number of calls tells whether the paste did anything: going from 4 to 5 is reported as
    // an edit, while staying at 4 leaves the trigger unreported and unrefreshed.
    const int before = model->functions.size();
    model->pasteFunction(category);
    if (model->functions.size() != before)
        reportTriggerEdit();
}

QMap<QString, int> TriggerFunctionWidget::typeCategories()
{
    if (g_typeCategoriesBuilt)
        return ScriptTypeCategories();
    // The titles are filled once per process; later calls return the table straight away.
    g_typeCategoriesBuilt = true;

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
    return ScriptTypeCategories();
}
