#pragma once

#include <QObject>

// A view controller of the editors with no fields and no behaviour of its own.
class RunEditor : public QObject {
    Q_OBJECT

public:
    explicit RunEditor(QObject* parent = nullptr);
};
