#pragma once

#include <QtGlobal>

// Bounds of a plug-in source document and of the package it carries. A limit is exceeded only when
// the measured value is strictly greater. Every caller passes `standard`.
struct QuivyxSourceLimits {
    qint64 maximumSourceBytes = 201326592;  // 192 MiB
    qint64 maximumHeaderBytes = 1048576;    // 1 MiB
    qint64 maximumEntryCount = 512;
    qint64 maximumPathBytes = 1024;
    qint64 maximumEntryBytes = 67108864;          // 64 MiB
    qint64 maximumTotalDecodedBytes = 134217728;  // 128 MiB

    static const QuivyxSourceLimits standard;

    bool operator==(const QuivyxSourceLimits&) const = default;
};

inline const QuivyxSourceLimits QuivyxSourceLimits::standard{};
