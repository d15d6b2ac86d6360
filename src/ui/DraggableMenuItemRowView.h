#pragma once

#include <QString>
#include <functional>
#include <optional>

// A menu panel row that takes part in reordering by dragging: the owning panel hands it a
// callback that starts the drag, and reads each row's item identifier after the drop.
class DraggableMenuItemRowView {
public:
    virtual ~DraggableMenuItemRowView() = default;
    virtual std::optional<QString> itemIdentifier() const = 0;
    virtual std::function<void()> onDragStarted() const = 0;
    virtual void setOnDragStarted(std::function<void()> callback) = 0;
};
