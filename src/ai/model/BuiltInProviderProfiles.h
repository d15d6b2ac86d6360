#pragma once

#include "ai/model/PluginAIProviderProfile.h"

#include <QList>

// The twenty built-in provider profiles, in registry order.
const QList<PluginAIProviderProfile>& builtInPluginAIProviderProfiles();
