// The trigger function widget's value editors: manual values, argument widgets and the
// choices offered for each argument.

#include "imagedropdowndialog.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "stringconversion.h"
#include "stringinputdialog.h"
#include "triggerdata.h"
#include "triggerfunctionwidget.h"
#include "triggerfunctionwidgetparts.h"
#include "triggerlistitemwidget.h"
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

using namespace TriggerFunctionParts;

namespace {

// Marks a candidate that carries a typed value or a bool literal instead of a call.
// makeArgumentEntries() looks for this name so that such a candidate gets an editor or a
// true/false entry and is not listed under its own name.
const char *const ManualValueName = "MANUALVALUE";

// The true and false a bool argument offers besides its functions and variables.
bool isBoolLiteral(const ruravor::TsParam &candidate)
{
    // The name alone is not enough: the int, float and string candidates built by
    // collectCandidates() carry it too. The bool value tells the two literals apart from them.
    return candidate.name() == ManualValueName && candidate.defaultvalue().has_bool_value();
}

// The value of a getter's argument i, or null when the getter has no such parameter.
const ruravor::TsVariant *argumentOf(const ruravor::TsFunction *function, int i)
{
    // Covers a null function and an index on either side of the parameter list, so callers can
    // probe argument 1 of a getter that takes only one.
    if (!function || i < 0 || i >= function->params_size())
        return nullptr;
    // The pointer refers to data inside the function, so it must not outlive it. A parameter
    // without a default still gives a non-null pointer, to an empty variant; null means that the
    // parameter itself does not exist.
    return &function->params(i).defaultvalue();
}

// Reads argument i as text. The present flag separates a missing parameter from one whose text is
// empty, since both return an empty string; an argument that holds another kind of value also
// counts as present.
QString stringArgument(const ruravor::TsFunction *function, int i, bool *present)
{
    const ruravor::TsVariant *value = argumentOf(function, i);
    *present = value != nullptr;
    return value ? FromStdString(value->string_value()) : QString();
}

// The character name of an actor: the instance's, else (when asked) its sheet's.
QString characterNameOf(const PropInstance *prop, bool useSheet)
{
    if (!prop || !prop->instanceData())
        return QString();
    const ruravor::CharacterInstance &instance = prop->instanceData()->character_instance();
    QString name = FromStdString(instance.char_name());
    // The sheet is consulted only when the instance has no name of its own, so a name set on the
    // instance overrides the one on its sheet.
    if (name.isEmpty() && useSheet && instance.has_character_sheet_id())
        name = TriggerSources::sheetCharacterName(FromStdString(instance.character_sheet_id()));
    return name;
}

// Gives the id stored as the argument of "Get Map Item" calls. It is empty for a null prop or one
// without instance data, so callers need no check of their own.
QString objectIdOf(const PropInstance *prop)
{
    return prop && prop->instanceData() ? FromStdString(prop->instanceData()->idref().id())
                                        : QString();
}

// The value kinds a variable argument asks for: bit 0 bool, 1 int, 2 float, 3 string.
struct WantedKinds
{
    int mask = 0;
    QString typeText;

    // Each bit set in the mask demands its kind, so a mask of 4 takes only values with a float,
    // and a mask with two bits set needs both kinds present. A mask of 0 demands nothing and
    // accepts every value.
    bool accepts(const ruravor::TsVariant &value) const
    {
        return (!(mask & 1) || value.has_bool_value()) && (!(mask & 2) || value.has_int_value())
            && (!(mask & 4) || value.has_float_value())
            && (!(mask & 8) || value.has_string_value());
    }
};

// Works out which variables suit an argument and which word goes into the getter name. Categories
// 2 to 5 map straight to bits 0 to 3: category 4 gives 1 << 2 = 4 and the text "float". Other
// categories are judged by the words found in the parameter name.
WantedKinds wantedKinds(int category, const QString &paramName, const QString &typeName)
{
    static const char *const words[] = { "bool", "int", "float", "string" };
    WantedKinds wanted;
    if (category >= 2 && category <= 5) {
        wanted.mask = 1 << (category - 2);
    } else {
        // The match ignores case and may set several bits: a parameter named "Int or Float" gets 2
        // | 4 = 6. A name with none of the four words leaves the mask at 0.
        for (int i = 0; i < 4; ++i) {
            if (paramName.contains(QLatin1String(words[i]), Qt::CaseInsensitive))
                wanted.mask |= 1 << i;
        }
    }
    // The type name is the fallback for a mask of 0. Otherwise the loop stops at the lowest bit
    // set, so a mask of 6 gives "int" and not "float".
    wanted.typeText = typeName;
    for (int i = 0; i < 4; ++i) {
        if (wanted.mask & (1 << i)) {
            wanted.typeText = QString::fromLatin1(words[i]);
            break;
        }
    }
    return wanted;
}

// Pairs a variable's name with a borrowed pointer to its value. The value stays owned by the scene
// or story it was read from, so a list of these must not be kept beyond the loop that uses it.
struct NamedValue
{
    QString key;
    const ruravor::TsVariant *value;
};

void sortByKey(QList<NamedValue> &pairs)
{
    // The comparison ignores case, so names that differ only in case count as equal; the stable
    // sort then keeps them in the order the scene or story lists them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const NamedValue &a, const NamedValue &b) {
        return QString::compare(a.key, b.key, Qt::CaseInsensitive) < 0;
    });
}

// Duplicates are kept, so that computeAlphabetSplit() counts every entry that will end up in a
// submenu.
QStringList keysOf(const QList<NamedValue> &pairs)
{
    QStringList keys;
    keys.reserve(pairs.size());
    for (const NamedValue &pair : pairs)
        keys.append(pair.key);
    return keys;
}

} // namespace

// Connected to the spin box in makeArgumentEntries(). The box's dynamic properties say which
// candidate it edits, and the new number goes into that candidate, not directly into the argument.
// Called other than through a signal, sender() is null and nothing happens.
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

// Finds one choice: the first index selects an argument's list in paramLists, the second the
// candidate within it. The list of an argument whose choices are deferred stays empty until
// makeArgumentEntries() fills it, so until then every selection index for it is logged and returns
// null.
ruravor::TsParam *TriggerFunctionWidget::candidateAt(int paramListIdx, int selectionIdx) const
{
    // The outer index is tested first because the size check on the inner list reads
    // paramLists.at(paramListIdx), which needs a valid index.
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
    // The spin box works in double but the message stores a float, so the value is rounded to the
    // nearest float here.
    if (ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx))
        candidate->mutable_defaultvalue()->set_float_value(float(value));
}

// Stores the text even when it is empty, so string_value then counts as set. collectCandidates()
// differs: it leaves string_value unset when there is no text to start from.
void TriggerFunctionWidget::setManualStringValue(const QString &value, int paramListIdx,
                                                 int selectionIdx)
{
    if (ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx))
        candidate->mutable_defaultvalue()->set_string_value(ToStdString(value));
}

// Divides a folder's names into letter ranges of workable size, for alphabetBucket() to look up.
// Letters join the current range while it holds at most 20 names, or while the sum stays within
// 70. With 15 names under A, 40 under B and 30 under C, B joins A because 15 <= 20, making 55; C
// would make 85, so the ranges become "A|B" and "C|Z". One very full letter can still push a range
// past 70.
void TriggerFunctionWidget::computeAlphabetSplit(const QString &folder, const QStringList &names)
{
    // With no names the method returns before the removal below, so ranges computed earlier for
    // this folder stay in place.
    if (names.isEmpty())
        return;
    alphabetSplits.remove(folder);
    // QMap iterates in key order, and the merging below depends on that: it joins neighbouring
    // letters, so the counts must arrive sorted whatever order the names came in.
    QMap<QString, int> counts;
    for (const QString &name : names)
        ++counts[name.left(1).toUpper()];
    QStringList buckets;
    // The first range starts at "A" even if the first name begins with a later letter, and the
    // last one is closed with "Z" after the loop, so the ranges span the whole alphabet and not
    // just the letters in use.
    QString lower = QStringLiteral("A");
    QString upper;
    int running = 0;
    // A range of one letter is stored without a bar, as "C" and not "C|C"; alphabetBucket() relies
    // on the missing bar to recognise it.
    const auto close = [&buckets](const QString &from, const QString &to) {
        buckets.append(from == to ? from : from + QLatin1Char('|') + to);
    };
    bool first = true;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The first letter only seeds the running count and the upper end. There is no earlier
        // range yet to compare it with or to close.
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

// Returns the label of the range a letter falls into. It takes the first range whose upper end is
// not below the letter: with "A|B" and "C|Z", the letter "c" becomes "C", passes over the end "B"
// and stops at "Z", giving "C~Z". Lower ends are not tested, so a digit, which sorts before "A",
// lands in the first range.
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
        // Reached when the letter sorts after every upper end, as an accented capital does after
        // "Z"; it then shares the last range.
        return label;
    }
    // Fixed ranges for a folder that has no computed split. The tests run in ascending order, so
    // each one only needs its upper limit; whatever sorts after "S" ends in "T~Z".
    if (upper <= QLatin1String("F"))
        return QStringLiteral("A~F");
    if (upper <= QLatin1String("M"))
        return QStringLiteral("G~M");
    if (upper <= QLatin1String("S"))
        return QStringLiteral("N~S");
    return QStringLiteral("T~Z");
}

// Turns a path such as "MyPack-score" into its submenu name: the folder "MyPack" plus the range
// for "s", so "MyPack-N~S" when no split is stored. The cut is made at the last dash, so a
// variable name with a dash of its own adds to the folder part, and the split is looked up under
// that longer text.
QString TriggerFunctionWidget::alphabetSubFolder(const std::string &path)
{
    const QString text = FromStdString(path);
    const int dash = text.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return QString();
    const QString folder = text.left(dash);
    // A trailing dash leaves no letter to sort by, so the folder is returned without a range.
    if (dash == text.size() - 1)
        return folder;
    return folder + QLatin1Char('-') + alphabetBucket(folder, text.mid(dash + 1, 1));
}

// ---- Argument reference display ----

QString TriggerFunctionWidget::formatValueGetter(const ruravor::TsFunction *getter) const
{
    return valueGetterText(sceneDocument, getter);
}

// Resolves a getter call to the text shown for it. The getter's name gives its category, which
// decides how the arguments are read; most cases look up an id in the scene, so the text follows a
// renamed item. The getter must not be null, while the scene may be: cases that need it then give
// the error text.
QString TriggerFunctionWidget::valueGetterText(const SceneDocument *scene,
                                               const ruravor::TsFunction *getter)
{
    const QString name = FromStdString(getter->name());
    // A name the table lacks gets category 0 and is therefore looked up as an actor, ending in the
    // error text if its first argument matches none.
    const int getterCategory = categoryTable().value(name, 0);
    // Shown in place of the value when the referenced item cannot be found. It names the getter,
    // so the user can see what sort of item is missing.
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
            // The two-argument form of arg() fills both places in one pass, so a character name
            // that itself contains "%2" is not substituted again.
            if (const PropInstance *actor = scene->actors().findActorById(first))
                return QStringLiteral("%1 : %2").arg(characterNameOf(actor, true),
                                                     actor->displayName());
        }
        return notFound;
    case 7:
        if (const ruravor::TsVariant *value = argumentOf(getter, 0))
            return QStringLiteral("Player Character %1").arg(value->int_value());
        return notFound;
    case 8:
        if (scene && hasFirst) {
            if (const TriggerData *trigger = scene->sceneModel()->findTrigger(first))
                return trigger->name();
        }
        return notFound;
    case 9:
        return hasFirst && sceneNames.count(first) ? first : notFound;
    case 11:
        if (scene && hasFirst) {
            if (const PropInstance *prop = scene->actors().findInteractablePropById(first))
                return prop->displayName();
        }
        return notFound;
    case 12:
    case 13:
    case 14:
        if (scene && hasFirst) {
            // Actors are tried before props. The name comes from the instance alone here, because
            // characterNameOf() is told not to fall back on the sheet.
            if (const PropInstance *actor = scene->actors().findActorById(first))
                return characterNameOf(actor, false) + QStringLiteral(" : ") + actor->displayName();
            if (const PropInstance *prop = scene->actors().findInteractablePropById(first))
                return prop->displayName();
        }
        return notFound;
    case 15:
    case 36:
    case 26:
    case 27:
    case 29:
        // For these categories the first argument already is the readable text, so it is shown
        // without checking that the item still exists.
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
            const RegionData *region = scene->mapObjects().findRegion(first);
            // Category 17 accepts any region; category 18 only one marked as a camera, the same
            // condition that addCategoryCandidates() applies when it offers them.
            if (region && (getterCategory == 17 || region->isCamera))
                return region->name;
        }
        return notFound;
    case 19:
        if (scene && hasFirst) {
            if (const RouteData *route = scene->mapObjects().findPatrolRoute(first))
                return route->name;
        }
        // No error here: the candidate for having no route stores the id "-1", and an id that
        // matches no route is displayed in the same way.
        return QStringLiteral("No Patrol Route");
    case 21:
    case 22:
        if (scene && hasFirst) {
            // Despite their names, hasEvent() and hasTag() return text, not a bool; an empty
            // result means there is no such entry.
            const QString row = getterCategory == 21 ? scene->names().hasEvent(first)
                                                     : scene->names().hasTag(first);
            if (!row.isEmpty())
                return row;
        }
        return notFound;
    case 23:
        if (scene && hasFirst) {
            if (const ruravor::SceneGoal *goal = scene->names().findGoal(first))
                return FromStdString(goal->name());
        }
        return notFound;
    case 24:
    case 25:
    case 28:
        // Candidates for sounds, music and animation types store a bundle id or digest first and
        // the readable name second, so the second argument is the one to show.
        return hasSecond ? second : notFound;
    case 30:
        if (scene && hasFirst) {
            if (const ruravor::TsVariant *variable = scene->names().findVariable(first))
                return FromStdString(variable->variableref_value().name());
        }
        return notFound;
    case 31:
        // The match is on the variable's name in the second argument. The project id in the first
        // is not compared, because the search covers just the active story.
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
                // The first argument is the pack id and must match exactly. The active project is
                // passed over even if it appears among the stories, as it is when the choices are
                // offered.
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
            // The second argument is a position in the type's preset list, as stored by
            // collectCandidates(). A changed order of presets therefore changes what an existing
            // call refers to, and a shortened list is caught by the range check below.
            const ruravor::TsType type = scene->editorLibraries()->scriptTypes().value(first);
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
        sceneDocument->scripts().makeLibraryFunction(&value.call_value()));
    // A function the library does not know has no parameters to examine, so it does not count as
    // needing a fill.
    if (!bound)
        return false;
    for (const ruravor::TsParam &param : bound->params()) {
        if (!param.has_defaultvalue() && types.contains(FromStdString(param.typename_())))
            return true;
    }
    return false;
}

// Gathers everything an argument can be set to. The candidates and sections lists run in parallel:
// sections[i] is the heading index for candidates[i]. For int, float, string and image arguments
// the typed value must come first, because makeArgumentEntries() ties its editors to index 0. The
// candidates are allocated here and pass to the caller, who either stores them in paramLists or
// deletes them.
void TriggerFunctionWidget::collectCandidates(const ruravor::TsParam &param, int argumentCategory,
                                              QList<ruravor::TsParam *> &candidates,
                                              QList<int> &sections, ArgumentMenu &menu)
{
    const QString typeName = FromStdString(param.typename_());
    const ruravor::TsVariant current =
        param.has_defaultvalue() ? param.defaultvalue() : ruravor::TsVariant();
    // Adds an empty typed-value candidate under heading 0 and returns it for the caller to fill
    // in. The list keeps the pointer, so the value can be set afterwards.
    const auto manualCandidate = [&]() {
        auto *candidate = new ruravor::TsParam;
        candidate->set_name(ManualValueName);
        candidate->set_typename_(param.typename_());
        candidates.append(candidate);
        sections.append(0);
        return candidate;
    };
    if (argumentCategory == 3 || argumentCategory == 4) {
        ruravor::TsParam *candidate = manualCandidate();
        menu.currentInt = current.int_value();
        menu.currentFloat = current.float_value();
        if (argumentCategory == 3)
            candidate->mutable_defaultvalue()->set_int_value(menu.currentInt);
        else
            candidate->mutable_defaultvalue()->set_float_value(menu.currentFloat);
    } else if (argumentCategory == 5 || argumentCategory == 29) {
        QString currentString;
        if (current.has_call_value()) {
            const ruravor::TsCall &call = current.call_value();
            // When the argument currently holds a call, the editor starts from the first string
            // among its first two arguments: (3, "Door") gives "Door", and ("id", "Door") gives
            // "id".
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
        // With no text, mutable_defaultvalue() alone makes the default present while
        // has_string_value() stays false.
        if (!currentString.isEmpty())
            candidate->mutable_defaultvalue()->set_string_value(ToStdString(currentString));
        else
            candidate->mutable_defaultvalue();
        menu.currentString = currentString;
    }

    if (sceneDocument) {
        const auto type = sceneDocument->editorLibraries()->scriptTypes().constFind(typeName);
        if (type != sceneDocument->editorLibraries()->scriptTypes().constEnd()) {
            for (int i = 0; i < type->presets_size(); ++i) {
                const ruravor::TsPresetValue &preset = type->presets(i);
                const ruravor::TsVariant &value = preset.value();
                const QString getter = value.has_int_value()
                    ? QStringLiteral("Get Preset Value (int)")
                    : value.has_float_value()  ? QStringLiteral("Get Preset Value (float)")
                    : value.has_string_value() ? QStringLiteral("Get Preset Value (string)")
                                               : QString();
                // Stores the type name and the preset's index rather than its value, so the call
                // follows later edits to the preset. The index is an int, which selects the
                // overload that adds an int as the second argument.
                candidates.append(createCallCandidate(FromStdString(preset.name()), QString(),
                                                      typeName, getter, typeName, i));
                sections.append(1);
            }
        }
    }
    addCategoryCandidates(&param, argumentCategory, candidates, sections);
    if (sceneDocument) {
        for (const ruravor::TsFunction *fn :
             std::as_const(sceneDocument->editorLibraries()->valueFunctions())) {
            // Offers library functions whose return type is exactly the argument's type; a
            // function that declares no return type is passed over.
            if (!fn || !fn->has_returntypename() || fn->returntypename() != param.typename_())
                continue;
            auto *candidate = new ruravor::TsParam;
            candidate->set_name(fn->name());
            candidate->set_typename_(param.typename_());
            // Only the function name is stored. Its arguments are worked out when
            // createArgumentWidget() builds the library function for the call.
            candidate->mutable_defaultvalue()->mutable_call_value()->set_functionname(fn->name());
            candidates.append(candidate);
            sections.append(28);
        }
    }
    // A bool takes true or false as well; last, so that an unset bool's default stays
    // what the library and the scene offer first.
    if (argumentCategory == 2) {
        for (const bool literal : { true, false })
            manualCandidate()->mutable_defaultvalue()->set_bool_value(literal);
    }
}

// Builds the widget for one argument and may change param on the way: an unset value can receive a
// default, and a known call is rewritten with the arguments its nested widget settled on. With
// keepChoices the candidates are stored for the menu; without it they serve the fill and are then
// deleted. The caller must pass the index at which this call appends to paramLists as
// paramListIdx, because the menu entries use it to find their candidate.
QWidget *TriggerFunctionWidget::createArgumentWidget(ruravor::TsParam *param, int functionParamIdx,
                                                     int paramListIdx, bool keepChoices)
{
    const QString typeName = FromStdString(param->typename_());
    const int argumentCategory = categoryTable().value(typeName, NoCategory);
    QList<ruravor::TsParam *> candidates;
    QList<int> sections;
    ArgumentMenu menu;

    // Choices for a value already set are made when its menu is first asked for: a large
    // scene offers thousands, and opening a row would make them all.
    const bool deferChoices = interactive && keepChoices && param->has_defaultvalue();
    // When the widget is not interactive the list stays empty, so the fill below finds nothing to
    // copy and an unset argument remains unset.
    if (interactive && !deferChoices)
        collectCandidates(*param, argumentCategory, candidates, sections, menu);

    // Types whose default is being filled here and in the calls around this one. Only a
    // function just chosen gets defaults (applySelection, and the calls it fills in turn): a
    // row that is merely shown leaves an unset argument unset, and so does a fill that finds
    // nothing to offer.
    QStringList filling = fillingTypes;
    const bool fill = !keepChoices || !fillingTypes.isEmpty();
    if (fill && !param->has_defaultvalue()) {
        // The argument's own type goes in before the candidates are tested, so that a function
        // needing this same type is already rejected at the outermost level.
        filling.append(typeName);
        for (const ruravor::TsParam *candidate : std::as_const(candidates)) {
            // The literals never become the default. A bool with no other suitable candidate
            // therefore stays unset.
            if (isBoolLiteral(*candidate))
                continue;
            // The first candidate that passes wins. A typed value holds no call and passes at
            // once, so an int, float or string argument takes its typed value, which comes first
            // in the list.
            if (!needsFillOf(candidate->defaultvalue(), filling)) {
                *param->mutable_defaultvalue() = candidate->defaultvalue();
                break;
            }
        }
    }

    QWidget *widget = nullptr;
    const ruravor::TsVariant &value = param->defaultvalue();
    if (!value.has_call_value()) {
        widget = makeLabel(argumentValueText(*param), true, false);
    } else {
        auto *nested = new TriggerFunctionWidget(sceneDocument, this);
        // Handed over before setTriggerFunction(), so that arguments built during that call
        // already know which types are being filled around them.
        nested->fillingTypes = filling;
        ruravor::TsFunction *bound = sceneDocument
            ? sceneDocument->scripts().makeLibraryFunction(&value.call_value())
            : nullptr;
        const bool known = bound != nullptr;
        if (!known)
            bound = unknownFunctionFor(value.call_value());
        // The nested widget takes ownership of the function before using it, so the function lives
        // as long as the widget that shows it.
        nested->ownedFunction.reset(bound);
        nested->setTriggerFunction(this, rowWidget, functionList, function, bound, category,
                                   functionParamIdx, interactive);
        // A call the library lacks stays exactly as it was stored.
        if (known && sceneDocument) {
            // The nested function may have gained defaults while its widget was set up. Converting
            // it back to a call and storing that in param keeps the saved data in step with what
            // is displayed.
            std::unique_ptr<ruravor::TsCall> call(
                sceneDocument->scripts().copyFunctionCall(nested->function));
            ruravor::TsVariant *stored = param->mutable_defaultvalue();
            // The reference named value points into this same variant, so it must not be read for
            // its call after this line. The new call was built beforehand for that reason.
            stored->clear_call_value();
            *stored->mutable_call_value() = *call;
        }
        nested->adjustSize();
        widget = nested;
    }

    if (keepChoices) {
        menu.listIndex = int(paramLists.size());
        // Appended even when the list is empty, as it is for deferred choices, so that positions
        // in paramLists keep matching the arguments.
        paramLists.append(candidates);
        if (interactive) {
            menu.category = argumentCategory;
            menu.paramListIdx = paramListIdx;
            menu.functionParamIdx = functionParamIdx;
            menu.sections = sections;
            // A snapshot taken after the default and the call have been settled. The choices can
            // then be built later from it without depending on the original param still existing.
            if (deferChoices)
                menu.deferredParam = std::make_shared<const ruravor::TsParam>(*param);
            // Filed under the widget itself, which is how makeArgumentEntries() finds the details
            // once the menu is wanted.
            pendingArgumentMenus.insert(widget, menu);
            widget->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(widget, &QWidget::customContextMenuRequested, this,
                    &TriggerFunctionWidget::displayPopupMenu);
            // A click opens the menu too (see mousePressEvent); the pointer says so.
            widget->setCursor(Qt::PointingHandCursor);
            const QString hint = tr("Click to change this value.");
            widget->setToolTip(
                widget->toolTip().isEmpty() ? hint : widget->toolTip() + QLatin1Char('\n') + hint);
        }
    } else {
        // Nothing else holds these candidates, as they were not added to paramLists. The chosen
        // default was copied into param, so deleting them leaves it intact.
        qDeleteAll(candidates);
    }
    return widget;
}

// Turns an argument's stored candidates into menu actions, the first time they are wanted. The
// pending record is removed as it is used, so a second call returns at once and does not add the
// entries again.
void TriggerFunctionWidget::makeArgumentEntries(QWidget *argument)
{
    const auto pending = pendingArgumentMenus.constFind(argument);
    if (pending == pendingArgumentMenus.constEnd())
        return;
    // Copied before the erase below, which makes the iterator and the record it points to invalid.
    ArgumentMenu menu = *pending;
    pendingArgumentMenus.erase(pending);
    if (menu.deferredParam && menu.listIndex >= 0 && menu.listIndex < paramLists.size()) {
        QList<ruravor::TsParam *> made;
        menu.sections.clear();
        collectCandidates(*menu.deferredParam, menu.category, made, menu.sections, menu);
        // Replaces the empty list that createArgumentWidget() put in as a placeholder. From here
        // on candidateAt() can resolve the choices of this argument. The call above has also
        // filled in the current value that the editors below start from.
        paramLists[menu.listIndex] = made;
    }
    const QList<ruravor::TsParam *> candidates = paramLists.value(menu.listIndex);
    const int paramListIdx = menu.paramListIdx;
    const int functionParamIdx = menu.functionParamIdx;
    // The typed values and literals first, in their own order; then the rest by text.
    QList<QAction *> manualEntries;
    QList<QAction *> entries;

    const QString manualGroup = sectionTitles.value(0);
    if (menu.category == 3 || menu.category == 4) {
        const bool isInt = menu.category == 3;
        auto *entry = new VariableWidgetAction(nullptr);
        // The kind 1 gives the entry the int spin box and 2 the double one, the members that are
        // used accordingly further down.
        entry->createEditor(isInt ? 1 : 2);
        entry->setToolTip(tr("Specify a value"));
        // Index 0 is the typed-value candidate, which collectCandidates() puts first for these
        // categories. The value-changed slots read this property to find the candidate to update.
        entry->setEditorProperty("selectionIdx", 0);
        entry->setEditorProperty("paramListIdx", paramListIdx);
        entry->setEditorProperty("functionParamIdx", functionParamIdx);
        entry->setEditorProperty("actionGroup", manualGroup);
        entry->setEditorProperty("subFolder", QString());
        if (isInt) {
            entry->setProperty("variableType", QStringLiteral("int"));
            entry->setProperty("enteredValue", QVariant(menu.currentInt));
            // Set before the signal is connected, so that showing the current value does not run
            // the slot as if the user had typed it.
            entry->spinBox->setValue(menu.currentInt);
            connect(entry->spinBox, &QSpinBox::valueChanged, this,
                    &TriggerFunctionWidget::on_manualInt_valueChanged);
        } else {
            entry->setProperty("variableType", QStringLiteral("float"));
            entry->setProperty("enteredValue", QVariant::fromValue(menu.currentFloat));
            // The same order as for the int box: the starting value first, then the connection.
            entry->doubleSpinBox->setValue(double(menu.currentFloat));
            connect(entry->doubleSpinBox, &QDoubleSpinBox::valueChanged, this,
                    &TriggerFunctionWidget::on_manualFloat_valueChanged);
        }
        connect(entry, &QAction::triggered, this, &TriggerFunctionWidget::parseArgumentValue);
        manualEntries.append(entry);
        // The same value typed into a box of its own, which takes only numbers.
        auto *typed = new QAction(tr("Enter a Value..."), nullptr);
        // Uses index 0 as well, so the typed box and the spin box above both refer to the same
        // candidate.
        setChoiceProperties(typed, 0, paramListIdx, functionParamIdx, manualGroup, QString());
        typed->setProperty("variableType", isInt ? QStringLiteral("int") : QStringLiteral("float"));
        connect(typed, &QAction::triggered, this, &TriggerFunctionWidget::displayEnterValue);
        manualEntries.append(typed);
    } else if (menu.category == 5 || menu.category == 29) {
        auto *entry = new QAction(QStringLiteral("1Click to Edit"), nullptr);
        setChoiceProperties(entry, 0, paramListIdx, functionParamIdx, manualGroup, QString());
        const bool isImage = menu.category == 29;
        entry->setProperty("variableType",
                           isImage ? QStringLiteral("ImageFileName") : QStringLiteral("string"));
        // The current text travels with the entry under the same property name that the number
        // entries use for their starting value.
        entry->setProperty("enteredValue", menu.currentString);
        connect(entry, &QAction::triggered, this,
                isImage ? &TriggerFunctionWidget::displayClickToEditImage
                        : &TriggerFunctionWidget::displayClickToEditString);
        manualEntries.append(entry);
    }

    // The loop counter is the selection index stored in each entry, so skipped candidates must not
    // shift it. With a typed value at 0 followed by two functions, the functions carry 1 and 2.
    for (int i = 0; i < candidates.size(); ++i) {
        const ruravor::TsParam *candidate = candidates.at(i);
        // The literals come last in the candidate list but join the manual entries, which puts
        // them at the top of the menu. Their index stays that of the full list.
        if (isBoolLiteral(*candidate)) {
            auto *entry =
                new QAction(candidate->defaultvalue().bool_value() ? QStringLiteral("true")
                                                                   : QStringLiteral("false"),
                            nullptr);
            setChoiceProperties(entry, i, paramListIdx, functionParamIdx, manualGroup, QString());
            connect(entry, &QAction::triggered, this, &TriggerFunctionWidget::parseArgumentValue);
            manualEntries.append(entry);
            continue;
        }
        // The typed value already has its editor entry from above, so it is not listed a second
        // time.
        if (candidate->name() == ManualValueName)
            continue;
        auto *entry = new QAction(FromStdString(candidate->name()), nullptr);
        // The heading comes from the parallel sections list, and the candidate's hint serves as
        // its submenu name.
        setChoiceProperties(entry, i, paramListIdx, functionParamIdx,
                            sectionTitles.value(menu.sections.value(i)),
                            FromStdString(candidate->hint()));
        connect(entry, &QAction::triggered, this, &TriggerFunctionWidget::parseArgumentValue);
        entries.append(entry);
    }
    QList<QAction *> ordered = manualEntries;
    // Category 6 keeps the order in which the choices were gathered: presets, scene variables,
    // story variables, then functions. The other categories are sorted by text below.
    if (menu.category == 6) {
        ordered += entries;
    } else {
        QMap<QString, QAction *> byText;
        for (QAction *entry : std::as_const(entries)) {
            // Entries with the same text share one slot, so each text appears once and the later
            // entry replaces the earlier, which is deleted. A new slot starts as null, and
            // deleting null does nothing. The order is case-sensitive: "Zebra" comes before
            // "apple".
            QAction *&slot = byText[entry->text()];
            delete slot;
            slot = entry;
        }
        ordered += byText.values();
    }
    for (QAction *entry : std::as_const(ordered)) {
        // The actions were created without a parent. The argument widget becomes their owner here
        // and deletes them when it goes; addAction() alone would not transfer ownership.
        entry->setParent(argument);
        argument->addAction(entry);
    }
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

// Adds an int as the second argument, used for the index of a preset. Argument order matters,
// because valueGetterText() reads the arguments by position.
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

// Adds a string as the second argument, for calls that need two texts, such as a project id and a
// variable name.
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

// Adds the choices that come from the scene, the stories and the libraries, according to the
// argument's category. For each choice the label is what the user sees and the call arguments are
// what gets stored; where the two differ, valueGetterText() has to be able to find the way back.
// The getter names and argument order used here must therefore stay in step with that method.
void TriggerFunctionWidget::addCategoryCandidates(const ruravor::TsParam *param, int argCategory,
                                                  QList<ruravor::TsParam *> &candidates,
                                                  QList<int> &sections)
{
    SceneDocument *scene = sceneDocument;
    const QString typeName = FromStdString(param->typename_());
    // Appends to both lists together, which keeps each heading at the same index as its candidate.
    const auto add = [&](ruravor::TsParam *candidate, int section) {
        candidates.append(candidate);
        sections.append(section);
    };

    switch (argCategory) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        // For category 6 the kinds come from the parameter name. If it mentions none, every
        // variable is offered and the getter carries the type name instead of a kind.
        const WantedKinds wanted = wantedKinds(argCategory, FromStdString(param->name()), typeName);
        if (scene) {
            QList<NamedValue> pairs;
            for (const ruravor::TsVariant *variable : scene->names().variables()) {
                if (wanted.accepts(*variable))
                    pairs.append({ FromStdString(variable->variableref_value().name()), variable });
            }
            sortByKey(pairs);
            const QString getter = QStringLiteral("Get Variable (%1)").arg(wanted.typeText);
            for (const NamedValue &pair : std::as_const(pairs))
                add(createCallCandidate(pair.key, QString(), typeName, getter, pair.key), 2);
        }
        // Placed outside the scene check, so story variables are offered even when there is no
        // scene.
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
            // Must run before the loop below, because alphabetSubFolder() looks up the ranges
            // stored under this project name; without them it would use the fixed ones.
            computeAlphabetSplit(project, keysOf(pairs));
            const QString getter = QStringLiteral("Get Story Variable (%1)").arg(wanted.typeText);
            for (const NamedValue &pair : std::as_const(pairs)) {
                const QString path = project + QLatin1Char('-') + pair.key;
                // The label shows the project's name, while the call stores its id and the plain
                // variable name.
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
            // Unlike category 6, a parameter name that mentions no kind offers nothing here.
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
        // The trigger's id is stored and its name only shown, so a renamed trigger is still found
        // by valueGetterText().
        for (const TriggerData *trigger : scene->sceneModel()->triggers())
            add(createCallCandidate(trigger->name(), QString(), typeName,
                                    QStringLiteral("Get Map Item (Trigger)"), trigger->objectId()),
                5);
        break;
    case 10:
        // Called before sceneNames is read, so that the list offered reflects the refreshed
        // tables.
        TriggerSources::refreshTables();
        for (const QString &name : sceneNames) {
            QString group;
            // Picks the submenu from the name: "Town-Inn-Night" goes under "Town-Inn", "cave_01"
            // under "cave", and "Lobby" under "Generic Scenes". A dash takes precedence over an
            // underscore.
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
        for (int row = 0; row < scene->actors().actorCount(); ++row) {
            const PropInstance *actor = scene->actors().getActorAt(row);
            // Category 0 leaves out player spawners and adds the numbered player characters below
            // instead. Category 1 keeps the spawners and has no numbered entries.
            if (!actor || (argCategory == 0 && actor->isPlayerSpawner()))
                continue;
            const QString label =
                QStringLiteral("%1 : %2").arg(characterNameOf(actor, true), actor->displayName());
            add(createCallCandidate(label, QString(), typeName,
                                    argCategory == 0
                                        ? QStringLiteral("Get Map Item (Actor)")
                                        : QStringLiteral("Get Map Item (Actor Reference)"),
                                    objectIdOf(actor)),
                7);
        }
        if (argCategory == 0) {
            for (int player = 0; player < 4; ++player) {
                // Built by hand because the player number, 0 to 3, must be the first argument and
                // an int, whereas createCallCandidate() puts a string first.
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
        for (const PropInstance *prop : scene->actors().getInteractableProps()) {
            if (prop) {
                add(createCallCandidate(prop->displayName(), QString(), typeName,
                                        QStringLiteral("Get Map Item (Prop)"), objectIdOf(prop)),
                    8);
            }
        }
        break;
    case 36:
        if (!scene)
            break;
        for (const ruravor::DimensionInformation *dimension : scene->names().getFactionList()) {
            const QString name = FromStdString(dimension->dimension_name());
            add(createCallCandidate(name, QString(), typeName,
                                    QStringLiteral("Get Map Item (SceneDimension)"), name),
                9);
        }
        break;
    case 12:
    case 13:
    case 14: {
        if (!scene)
            break;
        const QString getter = QStringLiteral("Get Map Item (InteractableObject)");
        for (const PropInstance *prop : scene->actors().getInteractableProps()) {
            if (!prop)
                continue;
            const ruravor::PropInstance *message = prop->instanceData();
            bool offered = false;
            if (argCategory == 12) {
                // Category 12 takes any prop that is neither an actor nor a player spawner, with
                // or without an interaction root. Categories 13 and 14 need a root that holds a
                // matrix node or a matrix label respectively.
                offered = !prop->isActor() && !prop->isPlayerSpawner();
            } else if (message && message->has_interactionroot()) {
                offered = argCategory == 13 ? message->interactionroot().has_matrixnode()
                                            : message->interactionroot().has_matrixlabel();
            }
            if (offered) {
                add(createCallCandidate(prop->displayName(), QString(), typeName, getter,
                                        objectIdOf(prop)),
                    argCategory == 12 ? 10 : 12);
            }
        }
        for (int row = 0; row < scene->actors().actorCount(); ++row) {
            const PropInstance *actor = scene->actors().getActorAt(row);
            // Actors need only an interaction root, whichever of the three categories is asked
            // for; the kind of root is not examined as it is for props.
            if (!actor || !actor->instanceData() || !actor->instanceData()->has_interactionroot())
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
        for (int row = 0; row < scene->mapObjects().regionCount(); ++row) {
            const RegionData *region = scene->mapObjects().getRegionAt(row);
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
        // Added before the scene check, so this choice exists even without a scene. Coming ahead
        // of the real routes, it also precedes them when an unset argument takes its first
        // suitable candidate.
        add(createCallCandidate(QStringLiteral("No Patrol Route"), QString(), typeName,
                                QStringLiteral("Get Map Item (PatrolRoute)"), QStringLiteral("-1")),
            16);
        if (!scene)
            break;
        for (int row = 0; row < scene->mapObjects().patrolRouteCount(); ++row) {
            if (const RouteData *route = scene->mapObjects().getPatrolRouteAt(row)) {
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
        const QString getter = argCategory == 21 ? QStringLiteral("Get Map Item (Event)")
            : argCategory == 22                  ? QStringLiteral("Get Map Item (SenseTagList)")
                                                 : QStringLiteral("Get Map Item (Goal)");
        QStringList texts;
        if (argCategory == 23) {
            for (const ruravor::SceneGoal *goal : scene->names().goals())
                texts.append(FromStdString(goal->name()));
        } else if (argCategory == 21) {
            texts = scene->names().events();
        } else {
            texts = scene->names().tags();
        }
        for (const QString &text : std::as_const(texts))
            add(createCallCandidate(text, QString(), typeName, getter, text), argCategory - 4);
        break;
    }
    case 15:
        TriggerSources::refreshTables();
        for (const QString &itemCategory : std::as_const(itemCategories)) {
            // An item category can hold several items, so all values under the key are listed; the
            // category name becomes the submenu.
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
            // "Inn-Keeper-Hello" goes under "Inn-Keeper", and a name without a dash under the
            // generic group. What is stored is the conversation's file, which valueGetterText()
            // turns back into a name.
            const QString group =
                dash >= 0 ? name.left(dash) : QStringLiteral("Generic Conversations");
            add(createCallCandidate(name, group, typeName,
                                    QStringLiteral("Get Map Item (Conversation)"),
                                    TriggerSources::conversationFile(it.value())),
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
            // Offered ahead of the library check, so music can be set to silence even when no
            // library is loaded.
            add(createCallCandidate(QStringLiteral("Silence"), QString(), typeName, getter,
                                    QString(), QStringLiteral("Silence")),
                section);
        }
        const ruravor::SoundLibrary *library = argCategory == 24
            ? scene->editorLibraries()->soundLibrary()
            : scene->editorLibraries()->musicLibrary();
        if (!library)
            break;
        for (const ruravor::AudioBundle &bundle : library->audio_bundles()) {
            const QString id = FromStdString(bundle.id());
            for (const std::string &sound : bundle.sounds()) {
                const QString text = FromStdString(sound);
                // The bundle id is both the submenu and the first argument, since the sound's name
                // alone does not say which bundle it belongs to.
                add(createCallCandidate(text, id, typeName, getter, id, text), section);
            }
        }
        break;
    }
    case 26:
        if (!scene || !scene->editorLibraries()->animationLibrary())
            break;
        for (const ruravor::AnimationModifierEntry &entry :
             scene->editorLibraries()->animationLibrary()->entries()) {
            add(createCallCandidate(FromStdString(entry.ui_name()), QString(), typeName,
                                    QStringLiteral("Get Map Item (AnimationModifiers)"),
                                    FromStdString(entry.ui_name()),
                                    FromStdString(entry.mod_name())),
                24);
        }
        break;
    case 27:
        if (!scene || !scene->editorLibraries()->animsManifest())
            break;
        for (const ruravor::Manifest_Entry &entry :
             scene->editorLibraries()->animsManifest()->entries()) {
            const QString name = FromStdString(entry.name());
            const int slash = name.lastIndexOf(QLatin1Char('/'));
            // The submenu is the path up to the last slash: "human/idle/wave" goes under
            // "human/idle". A name without a slash becomes its own submenu.
            add(createCallCandidate(name, slash >= 0 ? name.left(slash) : name, typeName,
                                    QStringLiteral("Get Map Item (Animation)"), name, name),
                25);
        }
        break;
    case 28:
        if (!scene || !scene->editorLibraries()->animTypesManifest())
            break;
        for (const ruravor::Manifest_Entry &entry :
             scene->editorLibraries()->animTypesManifest()->entries()) {
            const QString name = FromStdString(entry.name());
            const QString digest = FromStdString(entry.digest());
            // The digest is stored first and the name second, the order that valueGetterText()
            // expects when it shows the second argument.
            add(createCallCandidate(name, digest, typeName,
                                    QStringLiteral("Get Map Item (AnimationType)"), digest, name),
                26);
        }
        break;
    default:
        // Categories without a case, such as 29, get nothing from here; their choices are the
        // typed value, presets and functions that collectCandidates() adds itself.
        break;
    }
}
