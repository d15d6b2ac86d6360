#pragma once

#include <QPointF>
#include <QString>

#include <optional>

namespace QuivyxCore {

// The older description of a selection that hosts may still hand to actions.
struct ActionContext {
    QString selectedText;
    std::optional<QString> sourceAppBundleID;
    std::optional<QPointF> screenPosition;
    bool canCut = false;
    bool canPaste = false;
};

}  // namespace QuivyxCore
