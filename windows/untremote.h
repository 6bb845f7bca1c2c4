#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// What the remote window shows of the server: address empty while it is off, status says why.
struct RemoteFacts
{
    QString address;
    QString pin;
    int viewers = 0;
    int controllers = 0;
    int refused = 0; // connections turned away for want of room
    QString status = QStringLiteral("远程控制未开启：在设置中填写远程端口。");
};

// "远程控制": the remote page's address on this machine's LAN address, the PIN, a QR code that
// opens the page with both, how many viewers and controllers are connected, and 更换PIN. For the
// operator only: it never shows on the spectators' board.
class Tfrm_remote : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_remote(QWidget *parent = nullptr);

    void showServer(const RemoteFacts &facts);
    // Hides the window, as 关闭 does.
    void close_();

signals:
    void newPinRequested();
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *lbl_status = nullptr;
    QLabel *lbl_address = nullptr;
    QLabel *lbl_pin = nullptr;
    QLabel *img_qr = nullptr;
    QLabel *lbl_clients = nullptr;
    QPushButton *btn_newPin = nullptr;
    QPushButton *btn_close = nullptr;
    QString m_code; // what the QR code shows
};

// A QR code of text as a picture of black modules on white, each module scale pixels wide.
QImage qrCode(const QString &text, int scale);
