#pragma once

// Helpers the trigger function widget's source files share.

#include <QMap>
#include <QString>

class QObject;

namespace ruravor {
class TsCall;
class TsFunction;
class TsParam;
} // namespace ruravor

namespace TriggerFunctionParts {

const char *const NothingSelectedName = "Nothing Selected";

// The category table as built, read without copying it.
const QMap<QString, int> &categoryTable();

// A stand-in for a call whose function the library lacks: its name and its arguments as they
// are, so that writing it back gives the call unchanged.
ruravor::TsFunction *unknownFunctionFor(const ruravor::TsCall &call);

// The text of an argument whose value is not a call.
QString argumentValueText(const ruravor::TsParam &param);

void setChoiceProperties(QObject *target, int selectionIdx, int paramListIdx, int functionParamIdx,
                         const QString &group, const QString &subFolder);

} // namespace TriggerFunctionParts
