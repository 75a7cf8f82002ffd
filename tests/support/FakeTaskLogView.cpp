/*
 * Records each call by name; close() also sets the flag by which FakeAppDelegate leaves the view
 * out.
 */
#include "FakeTaskLogView.h"

void FakeTaskLogView::updateTaskHeader()
{
    calls << QStringLiteral("updateTaskHeader");
}

void FakeTaskLogView::reloadRuns()
{
    calls << QStringLiteral("reloadRuns");
}

void FakeTaskLogView::close()
{
    calls << QStringLiteral("close");
    closed = true;
}
