#pragma once

#include <QUrl>
#include <functional>

// The AirDrop action's file-access dependency: run a piece of work for a file URL with folder access.
class AirDropFileAccessProviding {
public:
    virtual ~AirDropFileAccessProviding() = default;
    virtual void runWithFolderAccess(const QUrl& fileURL, const std::function<void(const QUrl&)>& work) = 0;
};
