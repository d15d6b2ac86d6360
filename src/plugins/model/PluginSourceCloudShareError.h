#pragma once

#include <QString>

#include "foundation/QuivyxError.h"

// Failures of sharing a plug-in source by link.
class PluginSourceCloudShareError : public QuivyxError {
public:
    enum class Case {
        sourceTooLarge,
        cloudKitUnavailable,
        accountUnavailable,
        missingShareURL,
        missingRootRecord,
        invalidSharedRecord
    };
    explicit PluginSourceCloudShareError(Case errorCase, qint64 maximumBytes = 0);
    Case errorCase;
    qint64 maximumBytes;
};
