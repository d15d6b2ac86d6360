#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace QuivyxCore {

// An image handed to or produced by an action: its encoded bytes and their type.
struct ActionImage {
    QByteArray data;
    QString typeIdentifier;
    std::optional<QString> suggestedFilename;

    friend bool operator==(const ActionImage&, const ActionImage&) = default;
};

}  // namespace QuivyxCore
