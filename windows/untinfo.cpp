/*
 * Lays out the about window once, in the constructor, as grids inside grids, then fills in its
 * texts and centres it on the primary screen. After that it only reacts to input. The arrow button
 * and Esc share one path that hides the window and emits closed, so the owner can take the
 * keyboard back and show the same object again later. A click on the contact text copies it to the
 * clipboard and confirms with a message box.
 */
#include "windows/untinfo.h"

#include "windows/picture.h"
#include "windows/widgets/percentgrid.h"
#include "windows/widgets/shapes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

// Lines are joined with "\n", the line break Qt's labels draw.
const QString Tfrm_info::Guide = QStringLiteral("主要操作(点击)：\n"
                                                "\u3000\u3000局分数：+1分\n"
                                                "\u3000\u3000两侧－：-1分\n"
                                                "发球权圆圈：切换发球权\n"
                                                "\u3000 →/比局1：进入下一局\n"
                                                "\u3000 ↻/比局2：重置\n"
                                                "\u3000 ┇/选手1：设置\n"
                                                "\u3000\u3000 选手2：关于");

Tfrm_info::Tfrm_info(const QString &title, const QString &homepage, const QString &contact,
                     QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frm_info"));
    setWindowTitle(QStringLiteral("关于"));
    resize(719, 480);

    GridPanelLayout1 = new GridPanel(QStringLiteral("GridPanelLayout1"), this);
    (new PercentGrid(this))->addWidget(GridPanelLayout1, 0, 0);
    PercentGrid *grid = GridPanelLayout1->grid();
    // Both lists are percentages that add up to 100. Cells are addressed column first, then row,
    // so the contact row below, at 0, 1 with a span of 3, runs across the full width.
    grid->setColumns({15.92, 57.40, 26.68});
    grid->setRows({18.75, 15.21, 66.04});

    Image1 = label(QStringLiteral("Image1"), {});
    Image1->setPixmap(programPicture().pixmap(64, 64));
    grid->addWidget(Image1, 0, 0);
    lbl_Pname = label(QStringLiteral("lbl_Pname"), {});
    QFont heading = lbl_Pname->font();
    heading.setPixelSize(22);
    heading.setBold(true);
    lbl_Pname->setFont(heading);
    grid->addWidget(lbl_Pname, 1, 0);

    g_Homepage = new GridPanel(QStringLiteral("g_Homepage"));
    g_Homepage->grid()->setColumns({15, 35, 15, 35});
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("主页："));
    lbl_url = label(QStringLiteral("lbl_url"), homepage);
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("微信/Tel:"));
    // Made directly rather than through label(), because it needs the clicked signal that a plain
    // QLabel lacks.
    lbl_tel = new Label(QStringLiteral("lbl_tel"), 0);
    lbl_tel->setText(contact);
    lbl_tel->setCursor(Qt::PointingHandCursor);
    int column = 0;
    // The order of the list is the order on screen, columns 0 to 3. The element type is spelled
    // out because lbl_tel is a Label and the others are QLabels, so it could not be deduced.
    for (QLabel *l : std::initializer_list<QLabel *>{Label2, lbl_url, Label4, lbl_tel})
        g_Homepage->grid()->addWidget(l, column++, 0);
    grid->addWidget(g_Homepage, 0, 1, 3);

    Text1 = label(QStringLiteral("Text1"), {});
    Text1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Text1, 1, 2);

    Button1 = new QToolButton;
    Button1->setObjectName(QStringLiteral("Button1"));
    // A drawn glyph: a themed icon would cost a search through the icon themes at every start.
    Button1->setText(QStringLiteral("◀"));
    QFont arrow = Button1->font();
    arrow.setPixelSize(24);
    Button1->setFont(arrow);
    Button1->setAutoRaise(true);
    auto *buttonCell = new GridPanel(QStringLiteral("Button1Cell"));
    buttonCell->grid()->setRows({1, PercentGrid::Auto});
    buttonCell->grid()->addCentred(Button1, 0, 1, QSizeF(48, 48));
    grid->addWidget(buttonCell, 2, 2);

    connect(Button1, &QToolButton::clicked, this, &Tfrm_info::Button1Click);
    connect(lbl_tel, &Label::clicked, this, &Tfrm_info::lbl_telClick);
    // Comes after the labels exist, since it writes into them, and after resize, since it fixes
    // whatever size the window has by then.
    FormCreate(title);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// The label is returned without a parent, so the caller has to place it in a grid.
QLabel *Tfrm_info::label(const QString &name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void Tfrm_info::FormCreate(const QString &title)
{
    setFixedSize(size()); // single border: not resizable
    lbl_Pname->setText(title);
    Text1->setText(Guide);
}

void Tfrm_info::Button1Click()
{
    // Hidden before the signal goes out, so a receiver that activates another window finds this
    // one already gone.
    hide();
    emit closed();
}

void Tfrm_info::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        Button1Click(); // as in every dialog
    else
        QWidget::keyPressEvent(event);
}

void Tfrm_info::lbl_telClick()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(lbl_tel->text());
    // open() returns at once instead of waiting for the answer, so the box must live on the heap
    // and delete itself when closed.
    auto *box = new QMessageBox(QMessageBox::Information, windowTitle(), QStringLiteral("已复制"),
                                QMessageBox::Ok, this);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
