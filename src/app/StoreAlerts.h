#pragma once

#include "desktop/Presenter.h"
#include "platform/Time.h"
#include "store/SaveStatus.h"
#include "store/StoreNotice.h"

#include <QString>

// The texts of what the user is told about the store and the settings: a store restored (or
// not) at start-up, a store opened read-only, and saves that fail. One home for them, so that
// every caller says the same thing the same way.
namespace StoreAlerts {
// The answers of the read-only question (StoreNotice::isReadOnly()).
inline const QString openReadOnly = QStringLiteral("openReadOnly");
inline const QString quit = QStringLiteral("quit");

// The alert for `notice`: what happened, which file was set aside and where, which copy was
// restored and from when; for a read-only store, that the program will not change the file,
// with the buttons "Open Read-Only" (the default, also Escape) and "Quit".
AlertRequest alertFor(const StoreNotice& notice);

// The alert for a store that can neither be opened nor mended: which file, why, and that
// Velmora quits without changing it (one button, "Quit").
AlertRequest cannotOpenAlert(const QString& storePath, const QString& reason);

// The alert of the first failure of a series of saves (SaveStatus): what could not be saved
// and why, and that the changes are kept and the next save tries again.
AlertRequest saveFailureAlert(SaveStatus::Part part, const QString& reason);

// The main window's title: `name`, marked while the store is read-only and while saves fail.
QString windowTitle(const QString& name, bool readOnly, bool unsaved);

// The local date and time of `date` as the alerts write it.
QString dateText(Date date);
} // namespace StoreAlerts
