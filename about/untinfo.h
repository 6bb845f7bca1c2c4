#pragma once

#include <QWidget>

// The about window: title, a short operating guide and the contact row.
class Tfrm_info : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_info(QWidget *parent = nullptr);
};
