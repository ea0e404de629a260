// The compare window shown modally by the code under test, driven by the test once it is up.
#pragma once
#include "integrations/compare/ui/diff_form.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace mainwin {

// Runs action once on the compare window when it is shown modally, and counts the times it was.
class TCompareWindowScript {
public:
    explicit TCompareWindowScript(std::function<void(TDiffForm&)> action) : action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* diff = qobject_cast<TDiffForm*>(QApplication::activeModalWidget());
            if (!diff || diff == seen_ || !diff->isVisible())
                return;
            seen_ = diff;
            ++Shown;
            action_(*diff);
        });
        timer_.start(10);
    }
    int Shown = 0;

private:
    std::function<void(TDiffForm&)> action_;
    QTimer timer_;
    TDiffForm* seen_ = nullptr;
};

} // namespace mainwin
