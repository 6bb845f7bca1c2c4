/*
 * Builds a titled window that stays top-level even with a parent.
 */
#include "about/untinfo.h"

Tfrm_info::Tfrm_info(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frm_info"));
    setWindowTitle(QStringLiteral("关于"));
}
