/*
 * Shows the operator how to reach the remote page and draws the QR code for it. Data comes in
 * through showServer, which refreshes the labels on each call but redraws the picture only when
 * the encoded text changes. Requests go out as signals: one when a new PIN is asked for, one when
 * the window is dismissed. Dismissal has two paths, the window's own close event and close_, and
 * each emits closed itself.
 */
#include "windows/untremote.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <qrencode.h>

QImage qrCode(const QString &text, int scale)
{
    // Version 0 lets the library pick the smallest code that fits, and the final 1 keeps upper and
    // lower case apart. Null comes back when encoding fails, for instance on text too long, and
    // the caller then gets a null image.
    QRcode *code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    const int quiet = 4; // the white border readers expect
    // A code 21 modules wide at scale 5 gives (21 + 8) * 5 = 145 pixels a side.
    const int side = (code->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_Mono);
    // Everything starts as index 1, white, so the border and the light modules need no drawing
    // below.
    image.fill(1);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of each byte says whether the module is dark.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel((x + quiet) * scale + dx, (y + quiet) * scale + dy, 0);
        }
    }
    QRcode_free(code);
    return image;
}

Tfrm_remote::Tfrm_remote(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frm_remote"));
    setWindowTitle(QStringLiteral("远程控制"));
    auto *grid = new QGridLayout(this);
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lbl_status = label("lbl_status");
    lbl_address = label("lbl_address");
    lbl_pin = label("lbl_pin");
    QFont big = lbl_pin->font();
    big.setPixelSize(32);
    big.setBold(true);
    lbl_pin->setFont(big);
    img_qr = label("img_qr");
    img_qr->setAlignment(Qt::AlignCenter);
    lbl_clients = label("lbl_clients");
    btn_newPin = new QPushButton(QStringLiteral("更换PIN"), this);
    btn_newPin->setObjectName(QStringLiteral("btn_newPin"));
    btn_close = new QPushButton(QStringLiteral("关闭"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setDefault(true);
    grid->addWidget(lbl_status, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("地址："), this), 1, 0);
    grid->addWidget(lbl_address, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("PIN："), this), 2, 0);
    grid->addWidget(lbl_pin, 2, 1);
    grid->addWidget(img_qr, 3, 0, 1, 2);
    grid->addWidget(lbl_clients, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_newPin);
    buttons->addStretch();
    buttons->addWidget(btn_close);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(btn_newPin, &QPushButton::clicked, this, &Tfrm_remote::newPinRequested);
    connect(btn_close, &QPushButton::clicked, this, &Tfrm_remote::close_);
}

void Tfrm_remote::showServer(const RemoteFacts &facts)
{
    const QString &address = facts.address;
    const QString &pin = facts.pin;
    const bool on = !address.isEmpty();
    lbl_status->setText(facts.status);
    lbl_address->setText(on ? address : QStringLiteral("—"));
    lbl_pin->setText(on ? pin : QStringLiteral("—"));
    // The code opens the remote page with the PIN in the address's fragment; drawn again only
    // when that changes, not at every count.
    const QString code = on ? address + QStringLiteral("#pin=") + pin : QString();
    // m_code starts empty, the same as for a server that is off, so a first call in that state
    // leaves the picture untouched.
    if (code != m_code) {
        m_code = code;
        img_qr->setPixmap(on ? QPixmap::fromImage(qrCode(code, 5)) : QPixmap());
    }
    QString clients =
        QStringLiteral("观看：%1　控制：%2").arg(facts.viewers).arg(facts.controllers);
    if (facts.refused > 0) // someone filling the places: the operator should know
        clients += QStringLiteral("　已拒绝连接：%1").arg(facts.refused);
    lbl_clients->setText(clients);
    btn_newPin->setEnabled(on);
}

void Tfrm_remote::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close_();
    else
        QWidget::keyPressEvent(event);
}

// Here closed goes out before Qt hides the window; in close_ the window is hidden already.
void Tfrm_remote::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

// hide() sends no close event, so the signal has to be emitted here as well.
void Tfrm_remote::close_()
{
    hide();
    emit closed();
}
