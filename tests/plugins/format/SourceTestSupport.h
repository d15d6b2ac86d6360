#pragma once

#include "plugins/format/QuivyxSourceCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// The error a call throws, or nothing.
inline std::optional<QuivyxSourceError> sourceError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const QuivyxSourceError& e) {
        return e;
    }
    return std::nullopt;
}

inline void PrintTo(const QuivyxSourceError& e, std::ostream* os)
{
    *os << QuivyxSourceError::caseName(e.errorCase()).toStdString() << ": " << e.description.toStdString();
}

inline QByteArray validManifest()
{
    return R"({"identifier":"com.example.demo","name":"Demo","author":"Ann","description":"Does things",)"
           R"("version":"1.0","actions":[{"title":"Run","script":"main.js"}]})";
}

inline QuivyxSourceFileMap validFiles()
{
    return {{"manifest.json", validManifest()}, {"main.js", "export function run() {}\n"}};
}
