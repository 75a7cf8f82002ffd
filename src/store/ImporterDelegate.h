#pragma once

#include "store/Importer.h"

// How an importer reports its outcome, on the main thread, once per import (and its progress
// while it runs).
class ImporterDelegate {
public:
    virtual ~ImporterDelegate() = default;
    // The import context was saved into the view context.
    virtual void importerDidFinish(Importer& importer) = 0;
    // Nothing of the file was kept.
    virtual void importerDidFail(Importer& importer, const Importer::ImportError& error) = 0;
    // After each slice of a running import: how much of the file has been read, 0 to 1.
    virtual void importerDidProgress(Importer& importer, double fraction)
    {
        (void)importer;
        (void)fraction;
    }
    // The import was cancelled: nothing of the file was kept.
    virtual void importerDidCancel(Importer& importer) { (void)importer; }
};
