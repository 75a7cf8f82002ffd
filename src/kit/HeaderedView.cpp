/*
 * Builds the widget frame of a view with a header bar and enlarges fonts for titles.
 */
#include "kit/HeaderedView.h"

#include <QBoxLayout>
#include <QFont>
#include <QWidget>

HeaderedView HeaderedView::make(const QString& rootName, const QMargins& headerMargins)
{
    HeaderedView view;
    view.root = new QWidget;
    view.root->setObjectName(rootName);
    view.layout = new QVBoxLayout(view.root);
    view.layout->setContentsMargins(0, 0, 0, 0);
    view.layout->setSpacing(0);

    // Being a child of the root already, the header is deleted with it even if no layout ever
    // takes it.
    view.header = new QWidget(view.root);
    view.header->setObjectName(QStringLiteral("header"));
    view.headerLayout = new QHBoxLayout(view.header);
    view.headerLayout->setContentsMargins(headerMargins);
    view.headerLayout->setSpacing(12);
    return view;
}

void setTitleFont(QWidget* widget, double scale)
{
    QFont font = widget->font();
    font.setBold(true);
    // Scales the present size, so 10 points at 1.5 become 15 and a second call makes them 22.5.
    font.setPointSizeF(font.pointSizeF() * scale);
    widget->setFont(font);
}
