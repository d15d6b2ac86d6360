#include "input/model/FetchResult.h"

FetchResult FetchResult::makeText(TextContent content)
{
    return FetchResult{Kind::text, std::move(content)};
}

bool FetchResult::operator==(const FetchResult& other) const
{
    if (kind != other.kind) return false;
    if (kind != Kind::text) return true;
    return content == other.content;
}

QString FetchResult::caseName() const
{
    switch (kind) {
    case Kind::text: return QStringLiteral("text");
    case Kind::menuBarActionAvailable: return QStringLiteral("menuBarActionAvailable");
    case Kind::fileSelection: return QStringLiteral("fileSelection");
    case Kind::commandCFallbackAvailable: return QStringLiteral("commandCFallbackAvailable");
    case Kind::noSelection: return QStringLiteral("noSelection");
    }
    return QString();
}

QString FetchResult::logDescription() const
{
    if (kind == Kind::text)
        return QStringLiteral("text(") + (content ? content->diagnosticDescription() : QString()) + QLatin1Char(')');
    return caseName();
}
