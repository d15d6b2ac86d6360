#include "files/SandboxFileAccessLease.h"

#include "files/SandboxFileAccessManager.h"

SandboxFileAccessLease::SandboxFileAccessLease(QUrl f, std::optional<QUrl> s, bool accessing)
    : fileURL(std::move(f)), scopedDirectoryURL(std::move(s)), isAccessing(accessing)
{}

SandboxFileAccessLease::~SandboxFileAccessLease()
{
    if (isAccessing && scopedDirectoryURL)
        SandboxFileAccessManager::stopAccessingSecurityScopedResource(*scopedDirectoryURL);
}
