#include "platform/x11/SelectionLog.h"

Q_LOGGING_CATEGORY(lcSelection, "quivyx.platform.selection", QtInfoMsg)
