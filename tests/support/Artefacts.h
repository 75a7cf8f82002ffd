#pragma once

#include <QString>

// Where a test keeps what a person should look at afterwards (pictures, mostly): artefacts/ in
// the build folder that ctest names, or, for a test binary started by hand, a folder of its own
// under the system's temporary folder. Never the current folder nor one outside those two.
// The folder is made when missing.
QString artefactsFolder();

// The file `name` in artefactsFolder().
QString artefactPath(const QString& name);
