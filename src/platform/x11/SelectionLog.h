#pragma once

#include <QLoggingCategory>

// The steps of the selection worker: reads of other owners' data and their end. Off by default;
// QT_LOGGING_RULES="quivyx.platform.selection.debug=true" shows them.
Q_DECLARE_LOGGING_CATEGORY(lcSelection)
