#pragma once

#include "core/ActionInput.h"
#include "core/ActionOutput.h"
#include "core/ExecutionContext.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace QuivyxCore {

// What a built-in transform produces.
struct BuiltInTransformResult {
    ActionOutput output;
    QMap<QString, QString> metadata;
};

// The synchronous work of the nine built-in utilities. Each takes outside text: empty, very
// long or malformed input ends in the result or ActionError the utility defines, never a crash.
namespace BuiltInTransforms {

using Transform = BuiltInTransformResult (*)(const ActionInput&, const ExecutionContext&);

// Shared input readers.
QString textContent(const ActionInput& input);  // throws unsupportedInput for an image
QStringList textParts(const ActionInput& input);
QUrl urlOf(const ActionInput& input);  // throws invalidInput / unsupportedInput

BuiltInTransformResult cleanText(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult namingStyle(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult countText(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult formatJSON(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult base64(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult cleanURL(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult qrCode(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult combineCopy(const ActionInput& input, const ExecutionContext& context);
BuiltInTransformResult inspectContent(const ActionInput& input, const ExecutionContext& context);

// True when the locale identifier, lower-cased, begins with "zh".
bool isChineseLocale(const QString& localeIdentifier);

}  // namespace BuiltInTransforms
}  // namespace QuivyxCore
