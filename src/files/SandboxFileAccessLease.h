#pragma once

#include <QUrl>
#include <optional>

// Keeps folder access open for work that outlives one call; access ends with the last reference.
class SandboxFileAccessLease {
public:
    SandboxFileAccessLease(QUrl fileURL, std::optional<QUrl> scopedDirectoryURL, bool isAccessing);
    ~SandboxFileAccessLease();
    SandboxFileAccessLease(const SandboxFileAccessLease&) = delete;
    SandboxFileAccessLease& operator=(const SandboxFileAccessLease&) = delete;

    const QUrl fileURL;
    const std::optional<QUrl> scopedDirectoryURL;
    const bool isAccessing;
};
