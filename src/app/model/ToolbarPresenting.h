#pragma once

#include "input/model/TextContent.h"

// The floating toolbar as the shell's routes reach it. The toolbar registers its presenter when it
// starts; until then every route takes its no-toolbar branch.
class ToolbarPresenting {
public:
    virtual ~ToolbarPresenting() = default;

    // Shows the toolbar for the content. directSource: a route that read the selection itself
    // (no further confirmation by the toolbar).
    virtual void show(const TextContent& content, bool directSource) = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // The quick paste actions at a click, for the application in front.
    virtual void showQuickPasteActions(QPointF point, const std::optional<QString>& bundleID)
    {
        (void)point;
        (void)bundleID;
    }

    // The registered presenter; none until the toolbar registers.
    static ToolbarPresenting* registered();
    // nullptr unregisters.
    static void registerPresenter(ToolbarPresenting* presenter);
};
