#pragma once

#include <QString>

// A test that photographs widgets on a real X server runs in two parts: the parent starts
// this test binary again under xvfb-run, limited to the test, and waits for the picture; the
// child, told by `childVariable`, builds the widgets and saves the picture.
enum class XvfbPart {
    Child, // this process is the child: take the picture
    Missing, // no xvfb-run: skip
    Done, // the parent's part is over (the child ran; failures already reported)
};

// `screen` as xvfb-run's server takes it ("800x640x24"); `artefact` the picture the child must
// leave (removed first, so that an old one does not count).
XvfbPart runUnderXvfb(const char* childVariable, const QString& screen, const QString& filter,
    const QString& artefact);
