#include "core/matchstore.h"

#include "core/configini.h"
#include "core/match.h"

#include <QTimer>

MatchStore::MatchStore(const QString &configPath, QObject *parent)
    : QObject(parent), m_ini(std::make_unique<ConfigIni>(configPath)),
      m_results(ResultsLog::beside(configPath)), m_rallyFile(configPath), m_writer(m_rallyFile)
{
    connect(&m_writer, &RallyWriter::written, this, &MatchStore::written);
    m_retry = new QTimer(this);
    m_retry->setObjectName(QStringLiteral("retry"));
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &MatchStore::retryDue);
}

MatchStore::~MatchStore() = default;

void MatchStore::beginLoad()
{
    m_rolledForward = m_rallyFile.rollForward(*m_ini);
    m_saveSeq = m_ini->readInteger(QStringLiteral("SYS"), RallyFile::kSaveKey, 0);
}

QString MatchStore::restore(Match &match, const std::function<MatchHistory::State()> &state,
                            qint64 now)
{
    const RallyFile::Verdict restored = m_rallyFile.restore(match);
    m_ralliesWritten = state();
    if (restored.what != RallyFile::Restored::Unused)
        return {};
    // Never thrown away: kept beside for whoever needs it, and said once.
    const QString aside = m_rallyFile.keepAside(now);
    if (!aside.isEmpty())
        writeRalliesNow(match, state()); // the finished games that add up, kept at once
    return QStringLiteral("未能恢复本局记录：rallies.json ") + restored.reason +
           (aside.isEmpty() ? QString() : QStringLiteral("，已另存为 ") + aside);
}

void MatchStore::finishLoad()
{
    if (m_rolledForward && !m_ini->UpdateFile()) {
        m_iniSaved = false;
        scheduleRetry();
    }
}

QByteArray MatchStore::image(const Match &match, bool quit) const
{
    return RallyFile::image(match, quit, m_saveSeq, m_ini->entries(QStringLiteral("SYS")));
}

void MatchStore::writeRallies(const Match &match, const MatchHistory::State &state)
{
    if (!m_iniSaved) {
        emit retryDue(); // config.ini first: it writes the rallies with it
        return;
    }
    if (state == m_ralliesWritten)
        return;
    m_writer.write(image(match, false));
    m_ralliesWritten = state;
}

bool MatchStore::writeRalliesNow(const Match &match, const MatchHistory::State &state)
{
    m_writer.wait(); // nothing older lands after it
    QString error;
    const bool ok = m_rallyFile.write(image(match, false), &error);
    m_ralliesError = ok ? QString() : error;
    if (ok)
        m_ralliesWritten = state;
    else
        m_ralliesWritten.reset();
    scheduleRetry();
    return ok;
}

void MatchStore::written(bool ok, const QString &error)
{
    const bool failing = !m_ralliesError.isEmpty();
    if (!ok) {
        // Said like a refused config.ini (the game in play would not survive a crash), and
        // tried again at the next change.
        m_ralliesError = error;
        m_ralliesWritten.reset();
        scheduleRetry();
        emit saved(false);
        return;
    }
    m_ralliesError.clear();
    if (failing)
        emit saved(m_iniSaved);
}

void MatchStore::quit(const Match &match, const MatchHistory::State &state)
{
    m_writer.wait(); // nothing waiting is written over the mark
    m_rallyFile.write(image(match, true));
    m_ralliesWritten = state; // nor anything after it
}

MatchStore::Saved MatchStore::save(const Match &match, const MatchHistory::State &state,
                                   bool matchSave)
{
    // The result first: a crash between the writes must never leave a decided match in the
    // files whose result is nowhere.
    Saved s;
    const bool logged = m_results.write(&s.logged);
    if (matchSave)
        m_ini->writeInteger(QStringLiteral("SYS"), RallyFile::kSaveKey, ++m_saveSeq);
    const bool rallies = writeRalliesNow(match, state);
    const bool ok = m_ini->UpdateFile();
    m_iniSaved = ok && logged;
    scheduleRetry();
    s.ok = m_iniSaved;
    s.done = m_iniSaved && rallies;
    return s;
}

bool MatchStore::owed() const
{
    return !m_iniSaved || !m_ralliesError.isEmpty() || m_results.waiting();
}

void MatchStore::scheduleRetry()
{
    if (m_iniSaved && m_ralliesError.isEmpty())
        m_retry->stop();
    else if (!m_retry->isActive())
        m_retry->start();
}

QString MatchStore::fileName() const
{
    return m_ini->fileName();
}

QString MatchStore::fileError() const
{
    if (m_results.waiting())
        return m_results.errorString();
    return ralliesRefused() ? m_ralliesError : m_ini->errorString();
}

QString MatchStore::failedFile() const
{
    if (m_results.waiting())
        return m_results.fileName();
    return ralliesRefused() ? m_rallyFile.fileName() : m_ini->fileName();
}
