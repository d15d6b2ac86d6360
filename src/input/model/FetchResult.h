#pragma once

#include <QString>

#include <optional>

#include "input/model/TextContent.h"

// The outcome of the first stage of reading a selection.
struct FetchResult {
    enum class Kind { text, menuBarActionAvailable, fileSelection, commandCFallbackAvailable, noSelection };

    Kind kind = Kind::noSelection;
    std::optional<TextContent> content;  // set for text only

    static FetchResult makeText(TextContent content);
    static FetchResult menuBarActionAvailable() { return FetchResult{Kind::menuBarActionAvailable, std::nullopt}; }
    static FetchResult fileSelection() { return FetchResult{Kind::fileSelection, std::nullopt}; }
    static FetchResult commandCFallbackAvailable()
    {
        return FetchResult{Kind::commandCFallbackAvailable, std::nullopt};
    }
    static FetchResult noSelection() { return FetchResult{Kind::noSelection, std::nullopt}; }

    bool isText() const { return kind == Kind::text; }
    bool operator==(const FetchResult& other) const;

    QString caseName() const;
    // "text(" + the content's diagnostic description + ")", or the case name.
    QString logDescription() const;
};
