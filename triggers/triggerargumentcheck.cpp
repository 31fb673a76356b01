/*
 * Walks every call in the scene's triggers and collects a line for each argument left without a
 * value. Each stored call is first turned into a library function, whose parameters checkCall()
 * inspects, descending into arguments that are calls themselves. Lines therefore come out depth
 * first, in parameter order.
 */
#include "triggerargumentcheck.h"

#include "ruravor.pb.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "triggerdata.h"
#include "triggerfunctionwidgetparts.h"

#include <memory>

#include <QCoreApplication>

namespace {

// Whether the value leaves its argument without anything the game could read.
bool isUnset(const ruravor::TsVariant &value)
{
    // A call counts as unset only when it is the "nothing selected" function; gaps inside other
    // calls are found by checkCall(). For plain values presence decides, so a stored 0 or false is
    // a value.
    if (value.has_call_value())
        return value.call_value().functionname() == TriggerFunctionParts::NothingSelectedName;
    return !value.has_int_value() && !value.has_bool_value() && !value.has_float_value()
        && !value.has_string_value() && !value.has_variableref_value();
}

// The trigger's own calls have depth 0; depth 64 is still checked and 65 returns without a line.
void checkCall(const SceneDocument &scene, const QString &trigger,
               const ruravor::TsFunction &function, int depth, QStringList *lines)
{
    // Stored calls nest only so deep; a budget keeps a malformed file from going on.
    if (depth > 64)
        return;
    for (const ruravor::TsParam &param : function.params()) {
        if (SceneScriptBinding::isExtraArgument(param))
            continue;
        if (!param.has_defaultvalue() || isUnset(param.defaultvalue())) {
            // The three texts go into one arg() call, so a "%2" within a trigger's name is not
            // replaced in turn.
            lines->append(
                QCoreApplication::translate("TriggerArgumentCheck",
                                            "Trigger \"%1\": \"%2\" has no value for "
                                            "\"%3\".")
                    .arg(trigger, FromStdString(function.name()), FromStdString(param.name())));
            continue;
        }
        if (!param.defaultvalue().has_call_value())
            continue;
        // The function is made for this check alone and freed after its nested arguments are done.
        const std::unique_ptr<ruravor::TsFunction> nested(
            scene.scripts().makeLibraryFunction(&param.defaultvalue().call_value()));
        if (nested)
            checkCall(scene, trigger, *nested, depth + 1, lines);
    }
}

} // namespace

QStringList UnsetTriggerArguments(SceneDocument &scene)
{
    QStringList lines;
    for (const TriggerData *data : scene.sceneModel()->triggers()) {
        for (const ruravor::TsBlock *block : data->blocks()) {
            for (const ruravor::TsCall &call : block->ops()) {
                // A call the library lacks is kept as stored, with nothing to check it against.
                const std::unique_ptr<ruravor::TsFunction> function(
                    scene.scripts().makeLibraryFunction(&call));
                if (function)
                    checkCall(scene, data->name(), *function, 0, &lines);
            }
        }
    }
    return lines;
}
