#pragma once

#include <QString>
#include <optional>

// An action that shows a hint of its own as the toolbar tooltip (the clipboard history's paste
// items). None: nothing to preview.
class ToolbarHintProviding {
public:
    virtual ~ToolbarHintProviding() = default;
    virtual std::optional<QString> toolbarHint() const = 0;
};
