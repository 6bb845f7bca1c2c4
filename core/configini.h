#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringConverter>

#include <utility>

// In-memory image of config.ini. The whole file is read once; reads never touch the disk again and
// writes change only the image until UpdateFile() puts all of it back.
//
// Section and key names match without regard to case. Comments (";") and empty lines are dropped,
// keys before the first section and under a repeated section header are ignored, and lines without
// "=" are kept and written back as they stand.
class ConfigIni
{
public:
    enum class Bom { None, Utf8, Utf16LE, Utf16BE };

    // legacyEncoding is what a file without a byte-order mark is read and written in.
    explicit ConfigIni(const QString &fileName,
                       QStringConverter::Encoding legacyEncoding = QStringConverter::System);
    // An image of the given bytes as if read from fileName, which UpdateFile() writes.
    ConfigIni(const QString &fileName, const QByteArray &contents,
              QStringConverter::Encoding legacyEncoding = QStringConverter::System);

    Bom bom() const { return m_bom; }

    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    QString readString(const QString &section, const QString &key, const QString &def) const;

    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeString(const QString &section, const QString &key, const QString &value);

    // Writes the whole image atomically. On failure the old file stays as it was, one warning goes
    // to stderr, errorString() says why and the image is kept for the next try.
    bool UpdateFile();
    QString errorString() const { return m_error; }
    QString fileName() const { return m_fileName; }

    QStringList sections() const;
    // Names of the key lines of a section, in stored order (lines without "=" left out).
    QStringList keys(const QString &section) const;
    // A section's key lines as pairs, in stored order; and the section's key lines replaced by
    // such pairs (lines without "=" stay as they are).
    using Entries = QList<std::pair<QString, QString>>;
    Entries entries(const QString &section) const;
    void replaceEntries(const QString &section, const Entries &entries);
    QString text() const;
    // The bytes UpdateFile() writes for the image as it stands.
    QByteArray encodedText();

    // Signed decimal, or "0x" with one to eight hex digits read as a 32-bit pattern.
    static bool parseInteger(QStringView text, int *value);

private:
    struct Line
    {
        QString key; // the whole text for a line without "="
        QString value;
        bool hasValue = false;
    };
    struct Section
    {
        QString name;
        QList<Line> lines;
        QHash<QString, qsizetype> keyIndex; // case-folded key -> first line holding it
    };

    void load();
    void read(const QByteArray &bytes);
    void parse(const QString &text);
    const Line *find(const QString &section, const QString &key) const;
    Section &sectionFor(const QString &name);
    QByteArray encode(const QString &text);

    QString m_fileName;
    QString m_error;
    QStringConverter::Encoding m_legacy;
    Bom m_bom = Bom::None;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex;
};
