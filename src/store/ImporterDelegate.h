#pragma once

#include "store/Importer.h"

// How an importer reports its outcome, on the main thread, once per import.
class ImporterDelegate {
public:
    virtual ~ImporterDelegate() = default;
    // The import context was saved into the view context.
    virtual void importerDidFinish(Importer& importer) = 0;
    // Nothing of the file was kept.
    virtual void importerDidFail(Importer& importer, const Importer::ImportError& error) = 0;
};
