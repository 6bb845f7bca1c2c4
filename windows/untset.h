#pragma once

#include "core/boardsettings.h"

#include <QDialog>

class ColorPicker;
class GridPanel;
class QButtonGroup;
class QComboBox;
class QFormLayout;
class QKeySequence;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The settings dialog. Its inputs are filled once, at creation; afterwards they keep whatever the
// operator left in them, cancelled edits included, and take only what the board changed itself. OK
// hands the edited settings over by confirmed(); whoever owns them writes and applies them. Enter
// is OK, Esc is Cancel.
template <class Input, class Value> struct Binding;

class Tfrm_set : public QDialog
{
    Q_OBJECT
public:
    Tfrm_set(const BoardSettings &values, QWidget *parent = nullptr);

    // What the inputs hold now.
    BoardSettings settings() const;
    // The format of the match in play: shown beside the choice whenever the two differ, as a
    // chosen format waits for the next reset.
    void setMatchPoints(int points);
    // The settings in force changed from before to after by something other than these inputs
    // (the desk's match accepted, or that undone): the inputs take what changed, and keep the
    // operator's own edits elsewhere, so OK never writes back names the board no longer shows.
    void takeChanges(const BoardSettings &before, const BoardSettings &after);
    // The board's own keys: a clicker's key may be none of them.
    void setBoardKeys(const QList<QKeySequence> &keys) { m_boardKeys = keys; }
    // A key as the clicker's settings hold it: its first key alone, or nothing.
    static QKeySequence clickerKey(const QString &text);
    static QKeySequence clickerKey(const QKeySequence &keys);

    void btn_okClick();
    void btn_backClick();

signals:
    void confirmed(const BoardSettings &values);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The screens as they are now, the choice kept; a screen asked for but gone stays listed.
    void listScreens(int chosen);
    static const Binding<QLineEdit, QString> kTexts[];
    static const Binding<QSpinBox, int> kNumbers[];
    static const Binding<ColorPicker, int> kColours[];
    static const Binding<QKeySequenceEdit, QString> kKeys[];

    void buildGrid();
    // The hall's broker: a small window of its own, opened from the button row, its inputs
    // confirmed with the rest by OK.
    void buildHall();
    // A small window of the dialog's own, opened by its button: its form, a note under the
    // inputs and 关闭 (addClose).
    QFormLayout *smallWindow(QDialog *&window, const char *name, const QString &title);
    void addClose(QDialog *window, QFormLayout *form, const QString &note, const char *closeName,
                  QPushButton *opener);
    void showMatchPoints();
    // A port the board cannot open is refused here, with the reason.
    bool portAcceptable();
    // The clicker's keys: a small window of its own, like the hall's. A key the board uses, or
    // one given twice, is refused on OK with the reason.
    void buildClicker();
    bool clickerAcceptable();
    void refuse(const QString &text, QWidget *input);
    void FormCreate(const BoardSettings &values);
    QLabel *caption(const QString &name, const QString &text, int column, int row);
    // Each input sits in the column after its caption.
    struct Caption
    {
        const char *name;
        const char *text; // UTF-8
    };
    QLineEdit *textBox(const Caption &label, const char *name, int column, int row);
    QSpinBox *numberBox(const Caption &label, const char *name, int maximum, int column, int row);
    ColorPicker *colourBox(const Caption &label, const char *name, const char *designColour,
                           int column, int row);

    GridPanel *GridPanelLayout1 = nullptr;

    QComboBox *cbb_mode = nullptr;
    QComboBox *cbb_points = nullptr;
    QComboBox *cbb_screen = nullptr; // the board's screen
    QLabel *lbl_matchPoints = nullptr;
    int m_matchPoints = 21;
    QWidget *rbg_fqq = nullptr;
    QButtonGroup *rbg_fqqGroup = nullptr;
    QLineEdit *term1 = nullptr, *term2 = nullptr, *name1 = nullptr, *name2 = nullptr,
              *MatchName = nullptr;
    QSpinBox *nb_pause = nullptr, *nb_rest = nullptr, *Size_Timer = nullptr;
    ColorPicker *Color_Font = nullptr, *color_back = nullptr, *Color_B_J = nullptr,
                *Color_win = nullptr, *Color_Line = nullptr, *Color_BJ = nullptr,
                *Color_Score = nullptr, *Color_Person = nullptr, *Color_Term = nullptr,
                *Color_fqq = nullptr, *Color_L = nullptr;
    QSpinBox *Size_Term = nullptr, *Size_person = nullptr, *Size_BJ = nullptr,
             *Size_Score = nullptr, *Size_Bottom = nullptr, *percent1 = nullptr,
             *percent2 = nullptr, *percent3 = nullptr, *percent4 = nullptr, *Size_T = nullptr;
    QSpinBox *nb_port = nullptr;
    QDialog *frm_hall = nullptr;
    QLineEdit *ed_court = nullptr, *ed_brokerHost = nullptr, *ed_brokerUser = nullptr;
    QSpinBox *nb_brokerPort = nullptr;
    GridPanel *g_btns = nullptr;
    QPushButton *btn_ok = nullptr, *btn_back = nullptr, *btn_hall = nullptr;
    QPushButton *btn_clicker = nullptr;
    QDialog *frm_clicker = nullptr;
    QKeySequenceEdit *ked_clickerA = nullptr, *ked_clickerB = nullptr, *ked_clickerUndo = nullptr;
    QList<QKeySequence> m_boardKeys;
};
