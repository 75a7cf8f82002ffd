/*
 * Settles an alert's default answers: without buttons, a single "OK" stands in that is also the
 * cancel button, so Escape answers "ok" there.
 */
#include "desktop/Presenter.h"

#include "platform/Localization.h"

std::vector<AlertButton> AlertRequest::effectiveButtons() const
{
    if (!buttons.empty())
        return buttons;
    return { AlertButton {
        QStringLiteral("ok"), localized("OK", "Button of an alert with one answer"), true } };
}

QString AlertRequest::cancelIdentity() const
{
    for (const AlertButton& button : effectiveButtons()) {
        if (button.cancel)
            return button.identity;
    }
    return {};
}
