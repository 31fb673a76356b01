#pragma once

#include <QLoggingCategory>

// The hiring panels' trace of level look-ups and skipped runners: one line per runner, so it
// is off unless asked for ("duskwirel.hiring.debug=true" in QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(lcHiring)
