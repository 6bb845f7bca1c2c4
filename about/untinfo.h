/*
 * Declares a window with two click handlers and pointers to the widgets it shows. The pointers
 * start null, so an unset one can be told apart. Widget classes are only forward-declared: code
 * using their members includes their headers.
 */
#pragma once

#include <QWidget>

class GridPanel;
class Label;
class QLabel;
class QToolButton;

// The about window: title, a short operating guide and the contact row.
class Tfrm_info : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_info(QWidget *parent = nullptr);

    static const QString Guide;

    void Button1Click();
    void lbl_telClick();

private:
    void FormCreate();
    QLabel *label(const QString &name, const QString &text);

    GridPanel *GridPanelLayout1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lbl_Pname = nullptr;
    GridPanel *g_Homepage = nullptr;
    QLabel *Label2 = nullptr, *lbl_url = nullptr, *Label4 = nullptr;
    Label *lbl_tel = nullptr;
    QLabel *Text1 = nullptr;
    QToolButton *Button1 = nullptr;
};
