#pragma once

#include "app/scoreboardapp.h"
#include "core/configini.h"
#include "core/matchsession.h"
#include "freeport.h"
#include "windows/untmain.h"
#include "windows/unttimer.h"
#include "windows/widgets/shapes.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The program on a config.ini of its own in a fresh temporary folder; window is its board.
struct BoardFixture
{
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<ScoreboardApp> app;
    Tfrmmain *window = nullptr;

    QString path() const { return dir->filePath(QStringLiteral("config.ini")); }

    Tfrmmain &open(const QByteArray &ini = {})
    {
        if (!ini.isEmpty()) {
            QFile f(path());
            if (f.open(QIODevice::WriteOnly))
                f.write(ini);
        }
        window = nullptr;
        app = std::make_unique<ScoreboardApp>(path());
        window = app->board();
        return *window;
    }

    // The program ends, as at a restart.
    void close()
    {
        window = nullptr;
        app.reset();
    }

    Tfrmmain &openShown(const QByteArray &ini = {})
    {
        open(ini);
        app->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("board not exposed");
        QCoreApplication::processEvents();
        return *window;
    }

    template <class T> T *get(const QString &name) const
    {
        // The board's, else the console's: the program's two windows.
        T *child = window->findChild<T *>(name);
        if (!child && app && app->console())
            child = app->console()->findChild<T *>(name);
        if (!child)
            qFatal("no child %s", qPrintable(name));
        return child;
    }
    Label *label(const QString &name) const { return get<Label>(name); }
    QString text(const QString &name) const { return label(name)->text(); }
    QAction *action(const QString &name) const { return get<QAction>(name); }
    bool shown(const QString &name) const { return !get<QWidget>(name)->isHidden(); }

    void trigger(const QString &name, int times = 1) const
    {
        for (int i = 0; i < times; ++i)
            action(name)->trigger();
    }

    ConfigIni reread() const { return ConfigIni(path()); }

    // The board's open confirmation (quit, reset), if one is showing.
    QMessageBox *question() const
    {
        for (QMessageBox *box : all<QMessageBox>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Every child of this kind of the board and of the console.
    template <class T> QList<T *> all() const
    {
        QList<T *> found = window->findChildren<T *>();
        if (app && app->console())
            found += app->console()->findChildren<T *>();
        return found;
    }
    // Answers it, 确定 or 取消; false when none was showing.
    bool answer(bool ok) const
    {
        QMessageBox *box = question();
        if (box)
            box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        return box != nullptr;
    }

    // What the countdown shows: nothing, or its letter and number.
    Tfrm_timer *countdown() const { return window->findChild<Tfrm_timer *>(); }
    bool countdownShown() const { return countdown() && countdown()->isVisible(); }
    QString countdownLetter() const { return countdown()->findChild<Label *>("lbl_rest")->text(); }
    QString countdownNumber() const { return countdown()->findChild<Label *>("timer")->text(); }
    void endCountdown() const
    {
        if (countdownShown())
            countdown()->timerClick();
    }
};
