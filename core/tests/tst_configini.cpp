/*
 * Pins down how ConfigIni reads, changes and rewrites an INI file, down to the exact bytes on
 * disk. Each case writes a file into a fresh temporary folder, loads it into an in-memory image,
 * and checks either the values read from that image or the file after UpdateFile(). The write
 * calls change the image alone, so nothing reaches the disk until UpdateFile() succeeds, and a
 * failed one must leave both the image and the old file as they were. A second ConfigIni on the
 * same path stands for the next start of the program.
 */
#include "core/configini.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString SYS = QStringLiteral("SYS");

// Gives empty bytes when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY here marks the test as failed but returns from this helper only, so the caller
// still runs on. The QFile closes on return, which flushes the bytes before anything reads them
// back.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestConfigIni : public QObject
{
    Q_OBJECT

private slots:
    // Each case gets a folder of its own.
    void init()
    {
        // init() runs before each test function and each data row. Replacing the pointer destroys
        // the previous QTemporaryDir, which removes its folder, so no config.ini carries over.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void read_rules_data();
    void read_rules();
    void integer_parsing_data();
    void integer_parsing();
    void bool_parsing_data();
    void bool_parsing();
    void missingFile_emptyImage_noFileCreated();
    void write_appendsKeysAndSections_crlfAndBlankLine();
    void write_keepsLinesWithoutEquals_dropsComments();
    void write_replacesExistingKeyWhateverItsCase();
    void roundTrip_encodings_data();
    void roundTrip_encodings();
    void legacyEncoding_cannotHoldChinese_switchesToUtf8Bom();
    void legacyEncoding_representable_staysWithoutBom();
    void update_createsMissingFolder();
    void update_directoryInPlace_failsAndKeepsImage();
    void update_folderIsAFile_fails();
    void update_readOnlyFile_survivesByteForByte();

private:
    // Builds the name only; the file need not exist, and several cases depend on its being absent.
    QString path(const QString &name = QStringLiteral("config.ini")) const
    {
        return m_dir->filePath(name);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConfigIni::read_rules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<none>" for the default

    QTest::newRow("plain") << QByteArray("[SYS]\r\nname1=Li\r\n") << "SYS"
                           << "name1"
                           << "Li";
    QTest::newRow("section and key case") << QByteArray("[sys]\nFQQAT1=0\n") << "SYS"
                                          << "fqqat1"
                                          << "0";
    QTest::newRow("blanks trimmed") << QByteArray("  [SYS]  \n  name1  =   Li Na  \n") << "SYS"
                                    << "name1"
                                    << "Li Na";
    QTest::newRow("tab trimmed") << QByteArray("[SYS]\n\tname1\t=\tX\t\n") << "SYS"
                                 << "name1"
                                 << "X";
    // Only the first '=' separates: \"a=b=c\" is key \"a\" with value \"b=c\", so a value may
    // itself hold '='.
    QTest::newRow("split at first equals") << QByteArray("[SYS]\na=b=c\n") << "SYS"
                                           << "a"
                                           << "b=c";
    // An empty value is still a value: the result is an empty string, not the default.
    QTest::newRow("empty value") << QByteArray("[SYS]\na=\n") << "SYS"
                                 << "a"
                                 << "";
    // Asks for \";a\", the key this line would have if it were stored as an ordinary one.
    QTest::newRow("comment skipped") << QByteArray("[SYS]\n;a=1\n") << "SYS"
                                     << ";a"
                                     << "<none>";
    QTest::newRow("key before first section") << QByteArray("a=1\n[SYS]\nb=2\n") << "SYS"
                                              << "a"
                                              << "<none>";
    // The second [sys] matches the first whatever its case and is dropped whole: its a=2 does not
    // override a=1, and the next row shows that its new keys are not merged in either.
    QTest::newRow("repeated section ignored")
        << QByteArray("[SYS]\na=1\n[Other]\nx=1\n[sys]\na=2\nb=3\n") << "SYS"
        << "a"
        << "1";
    QTest::newRow("key under repeated section gone")
        << QByteArray("[SYS]\na=1\n[Other]\n[SYS]\nb=3\n") << "SYS"
        << "b"
        << "<none>";
    QTest::newRow("first of duplicate keys") << QByteArray("[SYS]\na=1\nA=2\n") << "SYS"
                                             << "a"
                                             << "1";
    // The line stays in the image and is written back, as
    // write_keepsLinesWithoutEquals_dropsComments shows, but reading it as a key gives the
    // default.
    QTest::newRow("line without equals has no value") << QByteArray("[SYS]\nname1\n") << "SYS"
                                                      << "name1"
                                                      << "<none>";
    QTest::newRow("lone CR line ends") << QByteArray("[SYS]\ra=1\rb=2") << "SYS"
                                       << "b"
                                       << "2";
    QTest::newRow("other section") << QByteArray("[A]\nk=1\n[B]\nk=2\n") << "b"
                                   << "K"
                                   << "2";
    // Trimming takes the ASCII blank at the end but not the ideographic space at the front, so a
    // general Unicode trim such as QString::trimmed() would break this row.
    QTest::newRow("ideographic space kept")
        << QByteArray("\xEF\xBB\xBF[SYS]\nname1=\xE3\x80\x80\xE6\x9D\x8E \n") << "SYS"
        << "name1" << QString::fromUtf8("\xE3\x80\x80\xE6\x9D\x8E");
}

void TestConfigIni::read_rules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeAll(path(), file);
    const ConfigIni ini(path(), QStringConverter::Utf8);
    // The default is a text that no row holds as a value, so \"not found\" can be told from an
    // empty value.
    QCOMPARE(ini.readString(section, key, QStringLiteral("<none>")), expected);
}

void TestConfigIni::integer_parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 777 is the default

    QTest::newRow("decimal") << "12" << 12;
    QTest::newRow("negative") << "-16777216" << -16777216;
    QTest::newRow("plus sign") << "+3" << 3;
    QTest::newRow("blanks") << " \t-7 " << -7;
    // The cast keeps the type int. 2147483648 does not fit an int, so the plain negative literal
    // would have a wider type and not match the column.
    QTest::newRow("int min") << "-2147483648" << int(0x80000000);
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // One past either end gives the default; the value neither wraps round nor stops at the limit.
    QTest::newRow("above int max") << "2147483648" << 777;
    QTest::newRow("below int min") << "-2147483649" << 777;
    QTest::newRow("huge") << "99999999999999999999999" << 777;
    // Hex is read as 32 bits and taken as signed: 0xFF87CEEB is 4287090411, less 4294967296 gives
    // -7876885. Colours with a high alpha byte therefore come out negative.
    QTest::newRow("hex colour") << "0xFF87CEEB" << -7876885;
    QTest::newRow("hex upper X") << "0X1f" << 31;
    QTest::newRow("hex one digit") << "0x0" << 0;
    QTest::newRow("hex no digits") << "0x" << 777;
    // Nine digits need more than 32 bits, so the default is returned and the top digit is not
    // silently dropped.
    QTest::newRow("hex nine digits") << "0x1FFFFFFFF" << 777;
    QTest::newRow("hex bad digit") << "0xFG" << 777;
    QTest::newRow("letters") << "abc" << 777;
    QTest::newRow("trailing letters") << "12a" << 777;
    QTest::newRow("inner blank") << "1 2" << 777;
    QTest::newRow("sign only") << "-" << 777;
    QTest::newRow("empty") << "" << 777;
    // Only ASCII digits count, although QChar would class this character as a digit as well.
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\xEF\xBC\x91") << 777;
    QTest::newRow("decimal point") << "1.5" << 777;
}

void TestConfigIni::integer_parsing()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    writeAll(path(), "[SYS]\nv=" + text.toUtf8() + "\n");
    const ConfigIni ini(path(), QStringConverter::Utf8);
    // 777 is not the expected value of any valid row, so a refused text can't pass for a parsed
    // one.
    QCOMPARE(ini.readInteger(SYS, QStringLiteral("v"), 777), expected);
}

void TestConfigIni::bool_parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");

    // In the rows with a number the default is the opposite of the expected result, so falling
    // back to it would fail the row.
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("any non-zero") << "-5" << false << true;
    QTest::newRow("hex zero") << "0x0" << true << false;
    // Booleans are read as integers, so the word \"true\" is not a number and the default, false,
    // comes back.
    QTest::newRow("word true gives default") << "true" << false << false;
    QTest::newRow("empty gives default") << "" << true << true;
}

void TestConfigIni::bool_parsing()
{
    QFETCH(QString, text);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    writeAll(path(), "[SYS]\nv=" + text.toUtf8() + "\n");
    const ConfigIni ini(path(), QStringConverter::Utf8);
    QCOMPARE(ini.readBool(SYS, QStringLiteral("v"), def), expected);
    QCOMPARE(ini.readBool(SYS, QStringLiteral("missing"), def), def);
}

void TestConfigIni::missingFile_emptyImage_noFileCreated()
{
    // Built without an encoding. A file that isn't there is no error: the image is empty and reads
    // return their defaults.
    const ConfigIni ini(path());
    QVERIFY(ini.sections().isEmpty());
    QCOMPARE(ini.readInteger(SYS, QStringLiteral("cur_Game"), 1), 1);
    QCOMPARE(ini.readString(SYS, QStringLiteral("name1"), QStringLiteral("x")),
             QStringLiteral("x"));
    // Constructing and reading must leave the disk alone; only UpdateFile() creates the file.
    QVERIFY(!QFile::exists(path()));
}

void TestConfigIni::write_appendsKeysAndSections_crlfAndBlankLine()
{
    writeAll(path(), "[SYS]\nb=2\n[Other]\nz=9\n");
    ConfigIni ini(path(), QStringConverter::Utf8);
    // New keys go to the end of their own section, before [Other], in the order written. \"sys\"
    // finds [SYS] and does not start a second section, while \"New\" is added at the end of the
    // file.
    ini.writeInteger(SYS, QStringLiteral("a"), -1);
    ini.writeBool(QStringLiteral("sys"), QStringLiteral("flag"), true);
    ini.writeString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(ini.UpdateFile());
    // The LF input comes back with CRLF throughout, and a blank line closes each section, the last
    // one included.
    QCOMPARE(readAll(path()),
             QByteArray("[SYS]\r\nb=2\r\na=-1\r\nflag=1\r\n\r\n[Other]\r\nz=9\r\n\r\n"
                        "[New]\r\nk=v\r\n\r\n"));
}

void TestConfigIni::write_keepsLinesWithoutEquals_dropsComments()
{
    writeAll(path(), "; header comment\n\n[SYS]\n  stray text  \n;note\na = 1\n");
    ConfigIni ini(path(), QStringConverter::Utf8);
    // Nothing was changed, yet the file is still rewritten from the image. That is where the
    // comments and the blanks around '=' are lost, while the stray line survives, trimmed.
    QVERIFY(ini.UpdateFile());
    QCOMPARE(readAll(path()), QByteArray("[SYS]\r\nstray text\r\na=1\r\n\r\n"));
}

void TestConfigIni::write_replacesExistingKeyWhateverItsCase()
{
    writeAll(path(), "[sys]\nFQQAT1=1\nname1= Li\n");
    ConfigIni ini(path(), QStringConverter::Utf8);
    // The value is replaced in place and the file's own spelling of section and key stays: [sys]
    // and FQQAT1, not SYS and fqqat1.
    ini.writeBool(SYS, QStringLiteral("fqqat1"), false);
    ini.writeString(SYS, QStringLiteral("NAME1"), QStringLiteral(" Wang"));
    QVERIFY(ini.UpdateFile());
    // Stored as typed, with its leading blank; the next start reads it without.
    QCOMPARE(readAll(path()), QByteArray("[sys]\r\nFQQAT1=0\r\nname1= Wang\r\n\r\n"));
    const ConfigIni again(path(), QStringConverter::Utf8);
    QCOMPARE(again.readString(SYS, QStringLiteral("name1"), {}), QStringLiteral("Wang"));
    QCOMPARE(again.readBool(SYS, QStringLiteral("FqqAt1"), true), false);
}

void TestConfigIni::roundTrip_encodings_data()
{
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("expectedBom");

    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") << int(QStringConverter::Utf8)
                               << int(ConfigIni::Bom::Utf8);
    QTest::newRow("utf-16 le") << QByteArray("\xFF\xFE") << int(QStringConverter::Utf16LE)
                               << int(ConfigIni::Bom::Utf16LE);
    QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF") << int(QStringConverter::Utf16BE)
                               << int(ConfigIni::Bom::Utf16BE);
}

void TestConfigIni::roundTrip_encodings()
{
    QFETCH(QByteArray, bom);
    QFETCH(int, encoding);
    QFETCH(int, expectedBom);
    const QString name = QString::fromUtf8("\xE6\x9E\x97\xE4\xB8\xB9"); // 林丹
    const QString original = QStringLiteral("[SYS]\r\nname1=") + name + QStringLiteral("\r\n");
    // A QStringEncoder adds no byte order mark by default, so the mark is put in front by hand
    // below.
    QStringEncoder enc{QStringConverter::Encoding(encoding)};
    writeAll(path(), bom + QByteArray(enc.encode(original)));

    // Latin-1 is the wrong encoding on purpose: the mark in the file must win over the one passed
    // in, or the name would come out garbled.
    ConfigIni ini(path(), QStringConverter::Latin1);
    QCOMPARE(int(ini.bom()), expectedBom);
    QCOMPARE(ini.readString(SYS, QStringLiteral("name1"), {}), name);
    const QString second = QString::fromUtf8("\xE8\xB0\x8C\xE5\xB3\xB0"); // 谌峰
    ini.writeString(SYS, QStringLiteral("name2"), second);
    QVERIFY(ini.UpdateFile());

    const QByteArray bytes = readAll(path());
    QVERIFY(bytes.startsWith(bom));
    // What the file must hold, spelled out rather than taken from the writer.
    const QString expected =
        QStringLiteral("[SYS]\r\nname1=%1\r\nname2=%2\r\n\r\n").arg(name, second);
    // The rest is compared byte for byte after the mark, so text written in another encoding under
    // the right mark would fail too.
    QCOMPARE(bytes.mid(bom.size()),
             QByteArray(QStringEncoder{QStringConverter::Encoding(encoding)}.encode(expected)));
    const ConfigIni again(path(), QStringConverter::Latin1);
    QCOMPARE(again.readString(SYS, QStringLiteral("name1"), {}), name);
    QCOMPARE(again.readString(SYS, QStringLiteral("name2"), {}), second);
}

void TestConfigIni::legacyEncoding_cannotHoldChinese_switchesToUtf8Bom()
{
    // Latin-1 stands in for a Western-language Windows code page.
    writeAll(path(), "[SYS]\nname1=Jos\xE9\n");
    ConfigIni ini(path(), QStringConverter::Latin1);
    // The lone byte E9 is not valid UTF-8, so getting the accented letter back shows that the
    // encoding passed in was used for a file without a mark.
    QCOMPARE(ini.readString(SYS, QStringLiteral("name1"), {}), QString::fromUtf8("Jos\xC3\xA9"));
    const QString chinese = QString::fromUtf8("\xE6\x9D\x8E\xE5\xAE\x97\xE4\xBC\x9F");
    ini.writeString(SYS, QStringLiteral("name2"), chinese);
    QVERIFY(ini.UpdateFile());

    // The mark is what makes the switch work: the next start still passes Latin-1 and would
    // misread the UTF-8 text without it. The older name1 must be converted along with the new
    // value.
    QVERIFY(readAll(path()).startsWith("\xEF\xBB\xBF"));
    const ConfigIni again(path(), QStringConverter::Latin1);
    QCOMPARE(again.readString(SYS, QStringLiteral("name1"), {}), QString::fromUtf8("Jos\xC3\xA9"));
    QCOMPARE(again.readString(SYS, QStringLiteral("name2"), {}), chinese);
}

void TestConfigIni::legacyEncoding_representable_staysWithoutBom()
{
    ConfigIni ini(path(), QStringConverter::Latin1);
    ini.writeString(SYS, QStringLiteral("name1"), QString::fromUtf8("Jos\xC3\xA9"));
    QVERIFY(ini.UpdateFile());
    // The accented letter is the single byte E9 and no mark is added: the switch to UTF-8 happens
    // only when a value needs it.
    QCOMPARE(readAll(path()), QByteArray("[SYS]\r\nname1=Jos\xE9\r\n\r\n"));
}

void TestConfigIni::update_createsMissingFolder()
{
    // Neither Documents nor sub exists yet, so UpdateFile() has to create two levels before it can
    // write.
    const QString file = path(QStringLiteral("Documents/sub/config.ini"));
    ConfigIni ini(file);
    ini.writeInteger(SYS, QStringLiteral("cur_Game"), 2);
    QVERIFY(ini.UpdateFile());
    QCOMPARE(readAll(file), QByteArray("[SYS]\r\ncur_Game=2\r\n\r\n"));
}

void TestConfigIni::update_directoryInPlace_failsAndKeepsImage()
{
    // A folder of the same name makes the path impossible to write, even for root, unlike the
    // read-only case further down.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("config.ini")));
    ConfigIni ini(path());
    QVERIFY(ini.sections().isEmpty());
    ini.writeInteger(SYS, QStringLiteral("cur_Game"), 3);
    // Must come before the call that warns. The test also fails if the warning never appears, so
    // this checks that the failure is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write .*config.ini"));
    QVERIFY(!ini.UpdateFile());
    // The 3 is still in the image after the failed write, so a later UpdateFile() could save it.
    QCOMPARE(ini.readInteger(SYS, QStringLiteral("cur_Game"), 1), 3);
    QVERIFY(QFileInfo(path()).isDir());
}

void TestConfigIni::update_folderIsAFile_fails()
{
    // A plain file named Documents stands where the folder should be, so the folder can't be
    // created. The last line checks that it was not removed to make way.
    writeAll(path(QStringLiteral("Documents")), "not a folder");
    ConfigIni ini(path(QStringLiteral("Documents/config.ini")));
    ini.writeInteger(SYS, QStringLiteral("cur_Game"), 2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
    QVERIFY(!ini.UpdateFile());
    QCOMPARE(readAll(path(QStringLiteral("Documents"))), QByteArray("not a folder"));
}

void TestConfigIni::update_readOnlyFile_survivesByteForByte()
{
    const QByteArray old("[SYS]\r\ncur_Game=2\r\nScore_Game1A=21\r\n\r\n");
    writeAll(path(), old);
    // Only the file is made read-only; its folder stays writable, so the refusal has to come from
    // the file's own permissions.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadUser);
    // Root may write regardless of the permission bits, so the failure expected below would not
    // happen.
    if (QFileInfo(path()).isWritable())
        QSKIP("the file stays writable for this user (root)");

    ConfigIni ini(path(), QStringConverter::Utf8);
    ini.writeInteger(SYS, QStringLiteral("cur_Game"), 3);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
    QVERIFY(!ini.UpdateFile());
    QCOMPARE(readAll(path()), old);
    QCOMPARE(ini.readInteger(SYS, QStringLiteral("cur_Game"), 1), 3);

    // Once the operator makes it writable again the next flush goes through.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    // The same object is used with no new write call, so the 3 that reaches the disk comes from
    // the image kept through the failure.
    QVERIFY(ini.UpdateFile());
    const ConfigIni again(path(), QStringConverter::Utf8);
    QCOMPARE(again.readInteger(SYS, QStringLiteral("cur_Game"), 1), 3);
}

QTEST_GUILESS_MAIN(TestConfigIni)
#include "tst_configini.moc"
