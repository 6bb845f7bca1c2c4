/*
 * Keeps an INI file in memory as an ordered list of sections and lines, with indexes by
 * case-folded name for lookup. The constructors decode and parse the bytes, the read methods fall
 * back to the caller's default, and the write methods change only the image until UpdateFile()
 * encodes it and saves it. The byte order mark found on reading decides the encoding on writing.
 * Without one the legacy encoding is used as long as it can hold the text.
 */
#include "core/configini.h"

#include "core/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

namespace {

// Only control characters and the ASCII blank count as blanks: an ideographic space that starts a
// Chinese name is part of the name.
QStringView trimBlanks(QStringView s)
{
    // The result is a view into the caller's text, so it must be copied with toString() before
    // that text goes away.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && s[end - 1].unicode() <= ' ')
        --end;
    return s.mid(begin, end - begin);
}

// For index keys only. Sections and lines keep the spelling they came with, and text() writes
// that.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// The marks are cut off before decoding and put back by encode(), which passes their length
// explicitly.
const char kBomUtf8[] = "\xEF\xBB\xBF";
const char kBomUtf16LE[] = "\xFF\xFE";
const char kBomUtf16BE[] = "\xFE\xFF";

} // namespace

ConfigIni::ConfigIni(const QString &fileName, QStringConverter::Encoding legacyEncoding)
    : m_fileName(fileName), m_legacy(legacyEncoding)
{
    load();
}

// Parses the given bytes and does not read the file; the name matters only when UpdateFile()
// saves.
ConfigIni::ConfigIni(const QString &fileName, const QByteArray &contents,
                     QStringConverter::Encoding legacyEncoding)
    : m_fileName(fileName), m_legacy(legacyEncoding)
{
    read(contents);
}

void ConfigIni::load()
{
    QFile file(m_fileName);
    // A file that is missing or cannot be opened leaves the image empty, so each read gives its
    // default. No error is reported from here.
    if (!QFileInfo(m_fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    read(file.readAll());
}

void ConfigIni::read(const QByteArray &bytes)
{
    // The legacy encoding applies only when no mark is found. m_bom remembers the mark so that a
    // save keeps the file's form.
    QStringConverter::Encoding encoding = m_legacy;
    qsizetype skip = 0;
    if (bytes.startsWith(kBomUtf8)) {
        m_bom = Bom::Utf8;
        encoding = QStringConverter::Utf8;
        skip = 3;
    } else if (bytes.startsWith(kBomUtf16LE)) {
        m_bom = Bom::Utf16LE;
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith(kBomUtf16BE)) {
        m_bom = Bom::Utf16BE;
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    }
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    parse(decoder.decode(QByteArrayView(bytes).sliced(skip)));
}

// Blank lines, lines starting with a semicolon and lines outside a section are not stored, so
// text() does not bring them back. Stored lines keep their order.
void ConfigIni::parse(const QString &text)
{
    Section *current = nullptr; // null before the first section and under a repeated header
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = trimBlanks(QStringView(text).mid(pos, end - pos));
        pos = end;
        // Takes CR, LF and CR LF each as one line end.
        if (pos < size && text[pos] == u'\r')
            ++pos;
        if (pos < size && text[pos] == u'\n')
            ++pos;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = trimBlanks(line.mid(1, line.size() - 2)).toString();
            const QString key = folded(name);
            // The first section of a name wins. Under a repeated header, also one differing only
            // in case, current stays null and its lines are skipped.
            if (m_sectionIndex.contains(key)) {
                current = nullptr;
            } else {
                m_sectionIndex.insert(key, m_sections.size());
                m_sections.append(Section{name, {}, {}});
                // Points into m_sections and would dangle after another append; it is set anew at
                // each header, before any further use.
                current = &m_sections.last();
            }
            continue;
        }
        if (!current)
            continue;

        Line entry;
        const qsizetype eq = line.indexOf(u'=');
        // A line without an equals sign is kept so that it is written back, but it is not indexed
        // and no read finds it.
        if (eq < 0) {
            entry.key = line.toString();
        } else {
            // Only the first equals sign splits: "a=b=c" has the key "a" and the value "b=c".
            entry.key = trimBlanks(line.left(eq)).toString();
            entry.value = trimBlanks(line.mid(eq + 1)).toString();
            entry.hasValue = true;
            const QString key = folded(entry.key);
            // The first of several equal keys is the one found: after "A=1" and "a=2" a read gives
            // 1. The later line still stays in the list and in the saved text.
            if (!current->keyIndex.contains(key))
                current->keyIndex.insert(key, current->lines.size());
        }
        current->lines.append(entry);
    }
}

// Null when the section or the key is absent. The pointer leads into the stored lists, so use it
// before the image is changed.
const ConfigIni::Line *ConfigIni::find(const QString &section, const QString &key) const
{
    const auto s = m_sectionIndex.constFind(folded(section));
    if (s == m_sectionIndex.cend())
        return nullptr;
    const Section &sec = m_sections.at(*s);
    const auto k = sec.keyIndex.constFind(folded(key));
    return k == sec.keyIndex.cend() ? nullptr : &sec.lines.at(*k);
}

// Creates the section at the end if it is absent. The reference is good only until another section
// is added.
ConfigIni::Section &ConfigIni::sectionFor(const QString &name)
{
    const QString key = folded(name);
    auto it = m_sectionIndex.constFind(key);
    if (it == m_sectionIndex.cend()) {
        // The size before the append is the index the new section will get, so the insert has to
        // come first.
        it = m_sectionIndex.insert(key, m_sections.size());
        m_sections.append(Section{name, {}, {}});
    }
    return m_sections[*it];
}

// Accepts a signed decimal or up to eight hex digits after 0x, with blanks around it. *value is
// set only when the result is true.
bool ConfigIni::parseInteger(QStringView text, int *value)
{
    const QStringView s = trimBlanks(text);
    // A bare "0x" is too short for this branch and fails below at the x.
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        const QStringView digits = s.mid(2);
        if (digits.size() > 8)
            return false;
        quint32 pattern = 0;
        for (const QChar ch : digits) {
            const char16_t c = ch.unicode();
            // Setting bit 0x20 turns an ASCII capital into its small letter, so one range test
            // covers both cases.
            const char16_t lower = c | 0x20;
            int d = -1;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (lower >= u'a' && lower <= u'f')
                d = lower - u'a' + 10;
            if (d < 0)
                return false;
            // The eight digits fill all 32 bits and are then read as signed: 0xFF00FFFF becomes
            // -16711681, the form in which colours are held.
            pattern = pattern << 4 | quint32(d);
        }
        *value = qint32(pattern);
        return true;
    }

    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size())
        return false;
    qint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        // Tested after each digit, so even a very long number cannot overflow the 64-bit sum. The
        // limit is 2^31 and not one less, because -2147483648 is valid; the same number without
        // the minus is refused below.
        if (magnitude > qint64(1) << 31)
            return false;
    }
    const qint64 result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<qint32>::max())
        return false;
    *value = int(result);
    return true;
}

int ConfigIni::readInteger(const QString &section, const QString &key, int def) const
{
    const Line *line = find(section, key);
    int value;
    // value is uninitialised until parseInteger() succeeds, and the && makes sure it is read only
    // then.
    return line && parseInteger(line->value, &value) ? value : def;
}

bool ConfigIni::readBool(const QString &section, const QString &key, bool def) const
{
    const Line *line = find(section, key);
    int value;
    // Any number other than 0 is true. A word such as "true" is not a number and gives the
    // default.
    return line && parseInteger(line->value, &value) ? value != 0 : def;
}

QString ConfigIni::readString(const QString &section, const QString &key, const QString &def) const
{
    const Line *line = find(section, key);
    // A key with nothing after the equals sign returns an empty string, not the default.
    return line ? line->value : def;
}

void ConfigIni::writeString(const QString &section, const QString &key, const QString &value)
{
    Section &sec = sectionFor(section);
    const QString k = folded(key);
    const auto it = sec.keyIndex.constFind(k);
    // An existing line keeps its place and the spelling of its key; only the value changes. With
    // repeated keys it is the first line, the one the reads use.
    if (it != sec.keyIndex.cend()) {
        sec.lines[*it].value = value;
        return;
    }
    // The index must be taken before the append, while the size still equals the new line's
    // position.
    sec.keyIndex.insert(k, sec.lines.size());
    sec.lines.append(Line{key, value, true});
}

void ConfigIni::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void ConfigIni::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList ConfigIni::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}

QStringList ConfigIni::keys(const QString &section) const
{
    QStringList names;
    for (const auto &[key, value] : entries(section))
        names.append(key);
    return names;
}

// Gives the lines in file order, repeated keys included, and leaves out those without an equals
// sign. An unknown section gives an empty list.
ConfigIni::Entries ConfigIni::entries(const QString &section) const
{
    Entries out;
    const auto s = m_sectionIndex.constFind(folded(section));
    if (s == m_sectionIndex.cend())
        return out;
    for (const Line &line : m_sections.at(*s).lines) {
        if (line.hasValue)
            out.append({line.key, line.value});
    }
    return out;
}

// Lines without an equals sign survive and end up ahead of the new entries.
void ConfigIni::replaceEntries(const QString &section, const Entries &entries)
{
    Section &sec = sectionFor(section);
    QList<Line> kept;
    for (const Line &line : std::as_const(sec.lines)) {
        if (!line.hasValue)
            kept.append(line);
    }
    sec.lines = kept;
    // The old positions no longer fit the shortened list, so the index is emptied before
    // writeString() uses it again. Equal keys in entries collapse into one line with the last
    // value.
    sec.keyIndex.clear();
    for (const auto &[key, value] : entries)
        writeString(section, key, value);
}

// Each section is followed by an empty line and every line ends in CR LF, whatever the file that
// was read used.
QString ConfigIni::text() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += u'[';
        out += s.name;
        out += QLatin1String("]\r\n");
        for (const Line &line : s.lines) {
            out += line.key;
            if (line.hasValue) {
                out += u'=';
                out += line.value;
            }
            out += QLatin1String("\r\n");
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

// Not const, because encode() may switch the file to UTF-8.
QByteArray ConfigIni::encodedText()
{
    return encode(text());
}

QByteArray ConfigIni::encode(const QString &text)
{
    if (m_bom == Bom::None) {
        QStringEncoder encoder(m_legacy, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(text);
        QStringDecoder decoder(m_legacy, QStringConverter::Flag::Stateless);
        // The text must pass both tests: no encoder error, and decoding gives back exactly the
        // same text. The second catches characters that were replaced by similar ones without an
        // error.
        if (!encoder.hasError() && QString(decoder.decode(bytes)) == text)
            return bytes;
        // The legacy code page would turn what was typed into question marks: switch the file to
        // UTF-8, marked so that the next start reads it as such.
        m_bom = Bom::Utf8;
    }
    // Once m_bom is Utf8 it stays so for later saves, even if the text would fit the legacy
    // encoding again. The default branch is the UTF-8 case.
    switch (m_bom) {
    case Bom::Utf16LE:
        return QByteArray(kBomUtf16LE, 2) + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case Bom::Utf16BE:
        return QByteArray(kBomUtf16BE, 2) + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    default:
        return QByteArray(kBomUtf8, 3) + text.toUtf8();
    }
}

// On failure the image is unchanged apart from a possible switch of m_bom, the reason is kept in
// m_error and logged, and the call can be repeated. A success clears the earlier error.
bool ConfigIni::UpdateFile()
{
    const QFileInfo info(m_fileName);
    QString error;
    // A file that does not exist yet passes this test and is left to DurableFile::save(), as is a
    // symbolic link.
    if (info.exists() && !info.isSymLink() && (!info.isFile() || !info.isWritable())) {
        // QSaveFile would rename over a read-only file; the owner made it read-only for a reason.
        error = QStringLiteral("文件不可写入"); // shown on the Chinese board: "not writable"
    } else if (DurableFile::save(m_fileName, encode(text()), &error)) {
        m_error.clear();
        return true;
    }
    m_error = error;
    qWarning("Cannot write %s: %s", qUtf8Printable(QDir::toNativeSeparators(m_fileName)),
             qUtf8Printable(error));
    return false;
}
