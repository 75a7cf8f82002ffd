#include "app/MainViewController.h"

#include "app/ExpandedTaskTableCellView.h"

MainViewController::MainViewController(QObject* parent)
    : ViewController(parent)
{
}

MainViewController::~MainViewController() = default;

TaskTableCellView* MainViewController::makeCell()
{
    return new ExpandedTaskTableCellView;
}

QString MainViewController::cellIdentifier() const
{
    return QStringLiteral("ExpandedTaskCell");
}

void MainViewController::connectCell(TaskTableCellView* cell)
{
    ViewController::connectCell(cell);
    auto* expanded = qobject_cast<ExpandedTaskTableCellView*>(cell);
    if (!expanded)
        return;
    connect(expanded, &ExpandedTaskTableCellView::menuItemChosen, this,
        &ViewController::popupButtonAction);
    connect(expanded, &ExpandedTaskTableCellView::subtractMinuteClicked, this,
        &ViewController::subtractMinuteAction);
    connect(expanded, &ExpandedTaskTableCellView::addMinuteClicked, this,
        &ViewController::addMinuteAction);
}
