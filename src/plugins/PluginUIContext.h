#pragma once

#include <QVariantMap>

#include "actions/ActionContext.h"

// What a plug-in page gets as its context: the selected text and files, the source application,
// the locale and the screen position.
QVariantMap pluginUIContext(const ActionContext& context);
