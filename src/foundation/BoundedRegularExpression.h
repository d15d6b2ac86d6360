#pragma once

#include <QRegularExpression>
#include <QString>

// A pattern that comes from outside (a plug-in's manifest) runs with a bound on backtracking:
// QRegularExpression offers no match limit, so PCRE2's in-pattern limits are put in front. A
// search that reaches the bound ends as "no match".
inline constexpr int boundedRegexMatchLimit = 1000000;
inline constexpr int boundedRegexDepthLimit = 10000;

QRegularExpression boundedRegularExpression(
    const QString& pattern, QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
