#pragma once

#include "files/SandboxFileAccessManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A clean stored list, a temporary folder tree and a count of change notifications.
class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
        UserDefaults::standard().remove(SandboxFileAccessManager::undecodableBackupKey);
        SandboxFileAccessManager::setAccessCheckForTesting(nullptr);
        token = NotificationCenter::defaultCenter().addObserver(SandboxFileAccessManager::didChangeNotification,
                                                                [this](const Notification&) { ++notifications; });
        root = QDir(tmp.path()).canonicalPath();
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(token);
        SandboxFileAccessManager::setAccessCheckForTesting(nullptr);
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
    }
    QString mk(const QString& rel)
    {
        const QString p = root + QLatin1Char('/') + rel;
        QDir().mkpath(p);
        return p;
    }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }
    SandboxFileAccessManager& manager = SandboxFileAccessManager::shared();
    QTemporaryDir tmp;
    QString root;
    int notifications = 0;
    NotificationCenter::Token token = 0;
};
