/*
 * Sets info as the category's lowest enabled level by default.
 */
#include "hiringlog.h"

Q_LOGGING_CATEGORY(lcHiring, "duskwirel.hiring", QtInfoMsg)
