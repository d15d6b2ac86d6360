#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct Plugin;

// Animated icon documents (JSON vector animations): loading them from a data URL or the plug-in,
// and rewriting time remaps whose expression loops into plain repeated keyframes, which the
// player understands. Documents are outside input: their size, nesting and the keyframes an
// expansion may produce are capped, and only finite numbers count.
namespace AnimatedIconDocument {

inline constexpr qsizetype maximumDocumentBytes = 4 * 1024 * 1024;
inline constexpr int maximumNestingDepth = 64;
// Keyframes one time remap may grow to; an expansion that would pass it keeps its first ones.
inline constexpr int maximumExpandedKeyframes = 2000;

std::optional<QByteArray> loadPluginLottieData(const std::shared_ptr<const Plugin>& plugin,
                                               const QString& specification);
QByteArray rewriteLoopExpressions(const QByteArray& bytes);

// A finite number from a JSON number, Boolean or a string that spells one whole.
std::optional<double> animationNumberValue(const OrderedJson& value);
std::optional<OrderedJson> expandLoopOutKeyframes(const OrderedJson& keyframes, std::optional<double> outPoint);
// The document parsed within the bounds, or none.
std::optional<OrderedJson> parseBounded(const QByteArray& bytes);

}  // namespace AnimatedIconDocument
