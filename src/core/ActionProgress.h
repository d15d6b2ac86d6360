#pragma once

#include "core/ActionResult.h"

#include <optional>

namespace QuivyxCore {

// An event of a run: queued, running (optional fraction and message) or completed with its result.
class ActionProgress {
public:
    enum class Case { running, completed, queued };

    static ActionProgress queued() { return ActionProgress(Case::queued); }
    static ActionProgress running(std::optional<double> fractionCompleted = std::nullopt,
                                  std::optional<QString> message = std::nullopt)
    {
        ActionProgress p(Case::running);
        p.m_fraction = fractionCompleted;
        p.m_message = std::move(message);
        return p;
    }
    static ActionProgress completed(ActionResult result)
    {
        ActionProgress p(Case::completed);
        p.m_result = std::move(result);
        return p;
    }

    Case kind() const { return m_case; }
    const std::optional<double>& fractionCompleted() const { return m_fraction; }
    const std::optional<QString>& message() const { return m_message; }
    // Present only for `completed`.
    const std::optional<ActionResult>& result() const { return m_result; }

    // Fractions compare numerically (a NaN fraction equals nothing); absent equals only absent.
    friend bool operator==(const ActionProgress& a, const ActionProgress& b)
    {
        if (a.m_case != b.m_case) return false;
        switch (a.m_case) {
        case Case::queued: return true;
        case Case::completed: return a.m_result == b.m_result;
        case Case::running:
            if (a.m_fraction.has_value() != b.m_fraction.has_value()) return false;
            if (a.m_fraction && !(*a.m_fraction == *b.m_fraction)) return false;
            return a.m_message == b.m_message;
        }
        return false;
    }

private:
    explicit ActionProgress(Case c) : m_case(c) {}
    Case m_case;
    std::optional<double> m_fraction;
    std::optional<QString> m_message;
    std::optional<ActionResult> m_result;
};

}  // namespace QuivyxCore
