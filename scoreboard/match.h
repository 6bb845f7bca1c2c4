#pragma once

#include <array>

class ConfigIni;

// One best-of-three match: the points of the game in play, the recorded games and the rules that
// decide them. No widgets here; the main window draws what these operations change.
class Match
{
public:
    enum class Side { A = 1, B = 2 };
    enum class AddResult { Refused, Added, TechPause };

    static constexpr int Game_Points = 21;
    static constexpr int kCap = 30;
    static constexpr int kLead = 2;
    static constexpr int kTechPausePoint = 11;
    static constexpr int kSlots = 7; // game slots in the file, although a match uses three

    int max_Game = 3;
    int cur_Game = 1;
    int S_A = 0;
    int S_B = 0;
    // scores[1][g] and scores[2][g]: final points of side A and B in game g = 1..7.
    std::array<std::array<int, kSlots + 1>, 3> scores{};
    int BJ_A = 0;
    int BJ_B = 0;

    int winsNeeded() const { return (max_Game + 1) / 2; }
    // The one rule of a finished game, for the game in play and for recorded games alike.
    static bool gameWon(int a, int b);
    bool gameComplete() const;
    bool matchDecided() const;
    bool PlayStopped() const;
    // Games won, from the recorded games; every operation that changes them runs it itself.
    void CountGames();

    int points(Side side) const { return side == Side::A ? S_A : S_B; }
    AddResult addPoint(Side side);
    bool removePoint(Side side);
    // Records the finished game in play and moves to the next; false when it is not finished.
    bool recordGame();
    void reset();

    // A saved game number outside 1 .. max_Game + 1 is brought inside it.
    void setCurrentGame(int game);
    void loadCurrentGame(const ConfigIni &ini);
    void save(ConfigIni &ini) const;
    // Everything but cur_Game, which comes with the settings. Negative points read as 0; points in
    // play that no rally can reach are brought back into a game that can go on (see load()).
    void load(const ConfigIni &ini);
    // The two time-out flags a reset writes; nothing reads them.
    static void clearPauseFlags(ConfigIni &ini);

private:
    int &pointsRef(Side side) { return side == Side::A ? S_A : S_B; }
};
