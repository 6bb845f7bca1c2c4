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
    Tfrm_info(const QString &title, const QString &homepage, const QString &contact,
              QWidget *parent = nullptr);

    static const QString Guide;

    void Button1Click();
    void lbl_telClick();

signals:
    void closed(); // hidden by its button or Esc

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate(const QString &title);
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
